#include "core/rules/BillStore.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/Formats.h"
#include "core/rules/MovementJournal.h"
#include "core/rules/Numbering.h"
#include "core/rules/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/PackedRows.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace bills {

namespace {

QString upper(const QString &column)
{
    return column.trimmed().toUpper();
}

// Columns the store writes itself; a document's own values for them are ignored.
bool isBookkeeping(const QString &column)
{
    static const QSet<QString> cols = {QStringLiteral("BILLCODE"), QStringLiteral("BILLTYPE"),
                                       QStringLiteral("OPERMAN"),  QStringLiteral("LASTDATE"),
                                       QStringLiteral("INPUTDATE"), QStringLiteral("ISSH"),
                                       QStringLiteral("SHMAN"),    QStringLiteral("ISPRINT")};
    return cols.contains(column);
}

QString insertSql(const QString &table, const ColumnValues &v)
{
    QStringList cols, params;
    for (size_t i = 0; i < v.size(); ++i) {
        cols << CheckedIdentifier(v[i].first);
        params << QStringLiteral(":P%1").arg(i);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(CheckedIdentifier(table), cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

void bindAll(db::Query &q, const ColumnValues &v, int first = 0)
{
    for (size_t i = size_t(first); i < v.size(); ++i)
        q.setParam(QStringLiteral("P%1").arg(i), v[i].second);
}

bool listed(const QStringList &columns, const QString &column)
{
    return columns.contains(column, Qt::CaseInsensitive);
}

// The head columns a save writes: the document's own, the kind's store rules, then the
// bookkeeping.
ColumnValues headColumns(const BillKind &k, const BillDocument &doc, const QString &operatorName,
                         bool insert)
{
    const StoreRules &rules = k.store;
    ColumnValues v;
    for (const auto &c : doc.head) {
        const QString col = upper(c.first);
        if (!isBookkeeping(col) && !listed(rules.headPosted, col))
            SetColumnValue(v, col, c.second);
    }
    if (insert)
        for (const QString &c : rules.headPosted)
            SetColumnValue(v, c, db::Decimal4());
    for (const auto &c : rules.headEverySave)
        SetColumnValue(v, c.first, c.second);
    const QString amount = QStringLiteral("BILLMONEY"), discount = QStringLiteral("YHMONEY");
    if (rules.dueIsAmountLessDiscount && !ColumnValue(doc.head, amount).isNull()) {
        const db::Decimal4 off = ColumnValue(v, discount).asDecimal();
        SetColumnValue(v, discount, off);
        SetColumnValue(v, QStringLiteral("YSMONEY"), ColumnValue(v, amount).asDecimal() - off);
    }
    const QString now = fmt::NowStamp();
    v.emplace_back(QStringLiteral("OPERMAN"), operatorName.trimmed());
    v.emplace_back(QStringLiteral("LASTDATE"), now);
    if (k.hasAuditState)
        v.emplace_back(QStringLiteral("ISSH"), false);
    if (k.hasBillType())
        v.emplace_back(QStringLiteral("BILLTYPE"), k.billType);
    if (insert) {
        v.emplace_back(QStringLiteral("INPUTDATE"), now);
        if (k.hasAuditState)
            v.emplace_back(QStringLiteral("SHMAN"), QString());
        if (k.hasPrintFlag)
            v.emplace_back(QStringLiteral("ISPRINT"), false);
    }
    return v;
}

// BILLCODE, SH, then the line's own columns. The kind's posted line columns start at 0 on a new
// line and are left out for a stored one.
ColumnValues lineColumns(const BillKind &k, const QString &code, const BillLine &l, bool newLine)
{
    ColumnValues v;
    v.emplace_back(QStringLiteral("BILLCODE"), code);
    v.emplace_back(QStringLiteral("SH"), l.sh);
    for (const auto &c : l.values) {
        const QString col = upper(c.first);
        if (col != QLatin1String("BILLCODE") && col != QLatin1String("SH") && !listed(k.store.linePosted, col))
            SetColumnValue(v, col, c.second);
    }
    if (newLine)
        for (const QString &c : k.store.linePosted)
            SetColumnValue(v, c, db::Decimal4());
    return v;
}

void checkLineNumbers(const BillDocument &doc)
{
    if (!KindOf(doc.kind).hasLines() && !doc.lines.empty())
        throw std::invalid_argument(QStringLiteral("这种单据没有明细行。").toStdString());
    QSet<int> seen;
    for (const BillLine &l : doc.lines) {
        if (l.sh <= 0)
            throw std::invalid_argument(QStringLiteral("单据行没有行号。").toStdString());
        if (seen.contains(l.sh))
            throw std::invalid_argument(QStringLiteral("行号%1重复。").arg(l.sh).toStdString());
        seen.insert(l.sh);
    }
}

// ---- Lines in a few statements ----------------------------------------------------------------
//
// Many new lines go to the database in one block executed once per 256 KB of rows, whatever their
// number: the rows travel packed into a few long binary parameters (a block with a parameter per
// value prepares slowly in Firebird 3, and one statement per line costs a round trip each over a
// network). A value is its text in the form the engine casts back exactly, after its UTF-8 length
// in four digits ("-001": null); the block casts it to its column's type.

// Fewer lines than this go one statement each: the block's preparation would cost more.
constexpr size_t kPackedFrom = 5;

// The text of a value as the block reads it back; nothing when the value has no such text.
std::optional<QByteArray> packedText(const db::Value &v)
{
    switch (v.type()) {
    case db::FieldType::Text:
    case db::FieldType::Integer:
    case db::FieldType::Decimal:
    case db::FieldType::Date:
        return v.asString().toUtf8();
    case db::FieldType::Time:
        return v.asTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
    case db::FieldType::DateTime:
        return v.asDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    case db::FieldType::Boolean:
        return QByteArray(v.asBool() ? "TRUE" : "FALSE");
    default:
        return std::nullopt;
    }
}

// Packs one line's values; false when a value cannot be packed (the lines then go one at a time).
bool packLine(db::PackedRows &rows, const ColumnValues &v)
{
    for (const auto &c : v) {
        if (c.second.isNull()) {
            rows.nullField();
            continue;
        }
        const std::optional<QByteArray> t = packedText(c.second);
        if (!t || t->size() > 9999)
            return false;
        rows.field(*t);
    }
    if (rows.pendingBytes() > db::PackedRows::kChunkBytes)
        return false;
    rows.endRecord();
    return true;
}

// EXECUTE BLOCK (D1..D8) RETURNS (R): inserts every packed row into the table's columns and
// returns how many.
QString packedInsertSql(const QString &table, const QStringList &columns)
{
    const QString t = CheckedIdentifier(table);
    QStringList decl, vars;
    QString unpack;
    for (int i = 0; i < columns.size(); ++i) {
        const QString type = QStringLiteral("TYPE OF COLUMN %1.%2").arg(t, CheckedIdentifier(columns[i]));
        decl << QStringLiteral("DECLARE V%1 %2;").arg(i).arg(type);
        unpack += QStringLiteral("ZL = CAST(SUBSTRING(ZD FROM ZI FOR 4) AS INTEGER); "
                                 "IF (ZL < 0) THEN BEGIN V%1 = NULL; ZI = ZI + 4; END "
                                 "ELSE BEGIN V%1 = CAST(SUBSTRING(ZD FROM ZI + 4 FOR ZL) AS %2); "
                                 "ZI = ZI + 4 + ZL; END ")
                      .arg(i)
                      .arg(type);
        vars << QStringLiteral(":V%1").arg(i);
    }
    return db::PackedRows::block(QString(), QStringLiteral("RETURNS (R INTEGER)"), decl.join(QLatin1Char(' ')),
                                 QStringLiteral("R = 0;"),
                                 unpack + QStringLiteral("INSERT INTO ") + t + QStringLiteral(" (") +
                                     columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                     vars.join(QLatin1Char(',')) + QStringLiteral("); R = R + 1;"),
                                 QStringLiteral("SUSPEND;"));
}

// Inserts lines of one column layout in one statement per 256 KB of rows; false (nothing
// inserted) when a value cannot travel packed.
bool insertPacked(db::Connection &conn, const QString &table, const QStringList &columns,
                  const std::vector<ColumnValues> &rows)
{
    db::PackedRows packer;
    for (const ColumnValues &v : rows)
        if (!packLine(packer, v))
            return false;
    db::Query q(conn, packedInsertSql(table, columns));
    int64_t inserted = 0;
    for (int run = 0; run < packer.runs(); ++run) {
        packer.bind(q, run);
        q.open();
        inserted += q.value(0, 0).asInt();
        q.close();
    }
    if (inserted != int64_t(rows.size()))
        throw std::logic_error("insertPacked: not every line was inserted");
    return true;
}

// Inserts every line: many of one column layout packed, the others with one prepared statement
// per layout.
void insertLines(db::Connection &conn, const BillKind &k, const QString &code,
                 const std::vector<const BillLine *> &lines)
{
    std::vector<ColumnValues> rows;
    std::vector<QStringList> layouts;
    rows.reserve(lines.size());
    for (const BillLine *l : lines) {
        rows.push_back(lineColumns(k, code, *l, true));
        QStringList cols;
        for (const auto &c : rows.back())
            cols << c.first;
        layouts.push_back(std::move(cols));
    }
    std::vector<bool> done(rows.size(), false);
    if (rows.size() >= kPackedFrom) {
        // The layout of the first line takes every line of the same layout; in practice one
        // editor gives all its lines one layout.
        std::vector<ColumnValues> same;
        std::vector<size_t> which;
        for (size_t i = 0; i < rows.size(); ++i)
            if (layouts[i] == layouts[0]) {
                same.push_back(rows[i]);
                which.push_back(i);
            }
        if (same.size() >= kPackedFrom && insertPacked(conn, k.lineTable, layouts[0], same))
            for (size_t i : which)
                done[i] = true;
    }
    std::unique_ptr<db::Query> ins;
    QStringList layout;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (done[i])
            continue;
        if (!ins || layouts[i] != layout) {
            ins = std::make_unique<db::Query>(conn, insertSql(k.lineTable, rows[i]));
            layout = layouts[i];
        }
        bindAll(*ins, rows[i]);
        ins->exec();
    }
}

// The head row of the kind's bill of a code: SELECT `columns` ... `tail` (" WITH LOCK"), and its
// parameters.
QString headRowSql(const BillKind &k, const QString &columns, const QString &tail = QString())
{
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + CheckedIdentifier(k.headTable) +
           QStringLiteral(" WHERE BILLCODE=:C") + KindCondition(k) + tail;
}

void bindHeadRow(db::Query &q, const BillKind &k, const QString &code)
{
    q.setParam(QStringLiteral("C"), code);
    if (k.hasBillType())
        q.setParam(QStringLiteral("BT"), k.billType);
}

// " AND ISSH IS NOT TRUE" for kinds with an audit state: only a draft may change.
QString draftCondition(const BillKind &k)
{
    return k.hasAuditState ? QStringLiteral(" AND ISSH IS NOT TRUE") : QString();
}

// Why a head update or delete found no draft: the bill is gone or audited.
[[noreturn]] void throwChanged(db::Connection &conn, const BillKind &k, const QString &code)
{
    db::Query q(conn, headRowSql(k, QStringLiteral("BILLCODE")));
    bindHeadRow(q, k, code);
    q.open();
    if (q.isEmpty() || !k.hasAuditState)
        throw BillChangedError(BillChangedError::Reason::NotFound, code);
    throw BillChangedError(BillChangedError::Reason::Audited, code);
}

// What a save whose answer was lost tells: the bill may be stored, look before entering it again.
QString answerLostText(const QString &billCode, const db::Error &cause)
{
    return QStringLiteral("保存单据【%1】时与数据库的连接已中断，没有收到数据库的答复，本单据可能已经保存。"
                          "请检查网络或服务器后重新启动软件，先在单据列表中查看单据【%1】是否就是本次录入的单据，"
                          "确认没有保存后再重新录入，以免重复。\n详细信息：")
               .arg(billCode.trimmed()) +
           cause.message();
}

QString changedText(BillChangedError::Reason r, const QString &code)
{
    if (r == BillChangedError::Reason::NotFound)
        return BillNotFoundText(code);
    return QStringLiteral("单据【%1】已审核，不能再修改或删除，请刷新后查看。").arg(code);
}

// The head's own key was met: another save holds the code (its insert not yet committed) or has
// stored it. A key the journal's triggers add for the bill, held by another save, is not the
// code's: the engine names the table of the key first.
bool codeTaken(const db::Error &e, const BillKind &k)
{
    return e.isDuplicateKey() &&
           e.message().section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral(" on table \"%1\"").arg(k.headTable));
}

// A save's code was taken: its transaction is run again at once, past that code.
class CodeTakenError : public db::Error
{
public:
    explicit CodeTakenError(const db::Error &e) : db::Error(e) {}
};

// Inserts the head under the first free code of the day, in the caller's transaction: the serial
// after the largest stored one (serials compare as numbers: 100000 follows 99999), or the one after
// `passed`. An insert that meets a code another save holds fails at once when the
// transaction waits for no lock (RunNewBillSave); the code is then noted in `passed` and
// CodeTakenError ends the run, so that the next run takes the next number without waiting for the
// other's commit. The run ends rather than going on: in Firebird 3 a transaction that goes on
// after such a failed insert can commit a second row under the key, or lose one.
QString insertHead(db::Connection &conn, const BillKind &k, ColumnValues head, const QDate &day, QString &passed)
{
    const QString prefix = BillCodePrefix(k.codeHead, day);
    if (prefix.isEmpty())
        throw std::logic_error("this kind of bill has no code head");
    // Past a code found taken the next one at once, without reading what is stored: a save that
    // lost a code to another then comes before the saves that start afresh, instead of losing to
    // them again and again. At every eighth code it passes it looks at what is stored, so a save
    // left behind codes the others store as fast as it walks catches up with them.
    qint64 serial = 0;
    if (passed.startsWith(prefix)) {
        serial = passed.mid(prefix.size()).toLongLong() + 1;
        if (serial % 8 == 0)
            serial = std::max(serial, NextSerial(conn, k.headTable, QStringLiteral("BILLCODE"), prefix));
    } else {
        serial = NextSerial(conn, k.headTable, QStringLiteral("BILLCODE"), prefix);
    }
    const QString code = SerialCode(prefix, serial);
    head.emplace(head.begin(), QStringLiteral("BILLCODE"), code);
    db::Query q(conn, insertSql(k.headTable, head));
    bindAll(q, head);
    try {
        q.exec();
    } catch (const db::Error &e) {
        if (!codeTaken(e, k))
            throw;
        passed = code;
        throw CodeTakenError(e);
    }
    return code;
}

// A change given up after `runs` failed runs, the last of them failing with `cause`.
db::Error givenUp(int runs, const db::Error &cause)
{
    return db::Error::withCause(QStringLiteral("其他操作员正在同时修改相同的单据或库存，已尝试 %1 次仍未完成，"
                                               "本次操作未执行，请稍后再试。")
                                    .arg(runs),
                                cause);
}

// The options of a new bill's run: read committed, and no undo of a failed run, so that nothing a
// failed insert wrote is ever seen (db::TransactionOptions::undoOnRollback); waiting for locks or
// not.
db::TransactionOptions newBillRun(bool wait)
{
    db::TransactionOptions o;
    o.wait = wait ? db::LockWait::Timeout : db::LockWait::NoWait;
    o.undoOnRollback = false;
    return o;
}

bool isNewBillRun(const db::TransactionOptions &o)
{
    return o == newBillRun(false) || o == newBillRun(true);
}

// Runs `work` as RunRetried and RunNewBillSave say (newBill: the latter).
void runRetried(db::Connection &conn, const std::function<void()> &work, int attempts, bool newBill)
{
    if (const db::Transaction *outer = conn.activeTransaction()) {
        // Joined: the work runs in the caller's transaction, under its options, and is not
        // retried. A new bill's save needs a new bill's run: inside any other transaction (one
        // that waits for a held code, or undoes a failed insert) it would lose what keeps it
        // sound without a word, so it is refused, naming both.
        if (newBill && !isNewBillRun(outer->options()))
            throw std::logic_error(("a new bill's save asking for " + newBillRun(false).describe() +
                                    " cannot join a transaction running with " + outer->options().describe())
                                       .toStdString());
        db::Transaction tr(conn);
        work();
        tr.commit();
        return;
    }
    if (attempts < 1)
        attempts = 1;
    const int runsBeforeWindowEnds = std::min(attempts, kRunsBeforeWindowEnds);
    QElapsedTimer since;
    since.start();
    int failed = 0;
    // Every run of a change waits for the locks it meets; a new bill's run only after the run
    // before it met a row another transaction holds, other than a code.
    bool wait = !newBill;
    for (;;) {
        try {
            db::Transaction tr(conn, newBill ? newBillRun(wait) : db::TransactionOptions{});
            work();
            tr.commit();
            return;
        } catch (const db::Error &e) {
            // A bill another workstation deleted while this one waited for it: the next attempt
            // sees it gone and says so.
            if (!(e.isConflict() || e.isDuplicateKey() || IsErasedRecord(e)))
                throw;
            // A new bill's code taken: the next one at once, no failed run, waiting for nothing,
            // however many codes others take meanwhile. Each run takes a code above the one
            // passed (insertHead), so the save moves on and ends.
            if (dynamic_cast<const CodeTakenError *>(&e)) {
                wait = !newBill;
                continue;
            }
            // A new bill's run that waited for nothing met a row another transaction holds (a
            // document another workstation is auditing, a key it is making): the next run waits
            // for that one's commit and goes on after it, as other changes do; only a run that
            // waited counts as failed.
            if (!wait) {
                wait = true;
                continue;
            }
            ++failed;
            if (failed >= attempts || (failed >= runsBeforeWindowEnds && since.elapsed() >= kRetryWindowMs))
                throw givenUp(failed, e);
        }
        // A short random pause, growing with each attempt: two workstations that met once do not
        // meet again in step. Waiting for the other's commit is the lock wait's business.
        const int ms = (10 + QRandomGenerator::global()->bounded(30)) * failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// The journal's key rows a new bill's rows will name (its goods, warehouses, partner and handler)
// made where missing before its save runs, in a short transaction of their own that waits for a
// key another transaction is making and commits at once. The save's runs then find their keys and
// make none: without that, the first bills naming a new goods, warehouse or partner met on its key
// until the first of them committed, and a run that waited for nothing failed on it, again and
// again on a busy server. A key row alone is a dictionary entry and harmless: reports reach keys
// only through journal or stock rows, and the journal rows stay in the bill's own transaction.
// Inside a transaction the caller holds, the bill's triggers make them as before.
void makeJournalKeys(db::Connection &conn, const BillDocument &bill)
{
    if (conn.activeTransaction())
        return;
    std::vector<journal::ValueOf> lines;
    lines.reserve(bill.lines.size());
    for (const BillLine &l : bill.lines)
        lines.push_back([&l](const QString &column) { return l.value(column); });
    const journal::BillKeys keys =
        journal::KeysOfBill(bill.kind, [&bill](const QString &column) { return bill.headValue(column); }, lines);
    if (keys.isEmpty())
        return;
    runRetried(conn, [&] { journal::MakeKeys(conn, keys); }, kStoreAttempts, false);
}

} // namespace

db::Value ColumnValue(const ColumnValues &values, const QString &column)
{
    for (const auto &c : values)
        if (c.first.compare(column, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

void SetColumnValue(ColumnValues &values, const QString &column, const db::Value &value)
{
    for (auto &c : values)
        if (c.first.compare(column, Qt::CaseInsensitive) == 0) {
            c.second = value;
            return;
        }
    values.emplace_back(upper(column), value);
}

BillChangedError::BillChangedError(Reason reason, const QString &billCode)
    : std::runtime_error(changedText(reason, billCode).toStdString()), m_reason(reason),
      m_message(changedText(reason, billCode))
{
}

bool IsErasedRecord(const db::Error &e)
{
    return e.hasCode(isc_random) && e.message().contains(QLatin1String("cannot update erased record"));
}

QString BillNotFoundText(const QString &billCode)
{
    return QStringLiteral("单据【%1】不存在，原因：没保存或已被删除。").arg(billCode.trimmed());
}

SaveAnswerLost::SaveAnswerLost(const QString &billCode, const db::Error &cause)
    : std::runtime_error(answerLostText(billCode, cause).toStdString()), m_code(billCode.trimmed())
{
}

void RunRetried(db::Connection &conn, const std::function<void()> &work, int attempts)
{
    runRetried(conn, work, attempts, false);
}

void RunNewBillSave(db::Connection &conn, const std::function<void()> &work)
{
    runRetried(conn, work, 4 * kStoreAttempts, true);
}

void RunNewBillSave(db::Connection &conn, const BillDocument &bill, const std::function<void()> &work)
{
    makeJournalKeys(conn, bill);
    try {
        RunNewBillSave(conn, work);
    } catch (const db::Error &e) {
        // The code the last run drew: InsertBill has set it before the commit.
        if (e.isAnswerLost())
            throw SaveAnswerLost(bill.code, e);
        throw;
    }
}

void RunBillSave(db::Connection &conn, const QString &billCode, const std::function<void()> &work)
{
    try {
        RunRetried(conn, work);
    } catch (const db::Error &e) {
        if (e.isAnswerLost())
            throw SaveAnswerLost(billCode, e);
        throw;
    }
}

QString InsertBill(db::Connection &conn, BillDocument &doc, const QString &operatorName, const QDate &day)
{
    const BillKind &k = KindOf(doc.kind);
    checkLineNumbers(doc);
    std::vector<const BillLine *> lines;
    for (const BillLine &l : doc.lines)
        lines.push_back(&l);
    QString stored;
    RunNewBillSave(conn, doc, [&] {
        // Drawn inside the transaction, after any other workstation's insert that made us retry.
        const QString code = insertHead(conn, k, headColumns(k, doc, operatorName, true), day, doc.passedCode);
        if (k.hasLines())
            insertLines(conn, k, code, lines);
        RefuseGoodsWithoutRecord(conn, k, code, GoodsCheckStep::Save);
        stored = code;
        // Before the commit: should its answer be lost, the save names the code it sent.
        doc.code = code;
    });
    doc.code = stored;
    doc.audited = false;
    return stored;
}

void UpdateDraft(db::Connection &conn, const BillDocument &doc, const QString &operatorName)
{
    const BillKind &k = KindOf(doc.kind);
    const QString code = doc.code.trimmed();
    checkLineNumbers(doc);
    const std::vector<EditGuard> guards = RegisteredEditGuards(doc.kind);
    RunBillSave(conn, code, [&] {
        const ColumnValues head = headColumns(k, doc, operatorName, false);
        QStringList sets;
        for (size_t i = 0; i < head.size(); ++i)
            sets << CheckedIdentifier(head[i].first) + QStringLiteral("=:P%1").arg(i);
        db::Query upd(conn, QStringLiteral("UPDATE ") + CheckedIdentifier(k.headTable) + QStringLiteral(" SET ") +
                                sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE BILLCODE=:CODE") +
                                draftCondition(k) + KindCondition(k));
        bindAll(upd, head);
        upd.setParam(QStringLiteral("CODE"), code);
        if (k.hasBillType())
            upd.setParam(QStringLiteral("BT"), k.billType);
        if (upd.exec() != 1)
            throwChanged(conn, k, code);
        for (const EditGuard &g : guards)
            if (g)
                g(EditStep{conn, k, code, doc});
        if (!k.hasLines())
            return;

        // The stored lines become exactly the document's: kept lines are rewritten in place, new
        // ones added, the rest deleted.
        QSet<int> stored;
        {
            db::Query q(conn, QStringLiteral("SELECT SH FROM ") + CheckedIdentifier(k.lineTable) +
                                  QStringLiteral(" WHERE BILLCODE=:C"));
            q.setParam(QStringLiteral("C"), code);
            q.open();
            q.fetchAll();
            for (int i = 0; i < q.recordCount(); ++i)
                stored.insert(int(q.value(i, 0).asInt()));
        }
        QSet<int> kept;
        std::vector<const BillLine *> added;
        std::unique_ptr<db::Query> updLine;
        QStringList layout;
        for (const BillLine &l : doc.lines) {
            kept.insert(l.sh);
            if (!stored.contains(l.sh)) {
                added.push_back(&l);
                continue;
            }
            const ColumnValues v = lineColumns(k, code, l, false);
            QStringList cols;
            for (size_t i = 2; i < v.size(); ++i)
                cols << CheckedIdentifier(v[i].first) + QStringLiteral("=:P%1").arg(i);
            if (cols.isEmpty())
                continue;
            if (!updLine || cols != layout) {
                updLine = std::make_unique<db::Query>(
                    conn, QStringLiteral("UPDATE ") + CheckedIdentifier(k.lineTable) + QStringLiteral(" SET ") +
                              cols.join(QLatin1Char(',')) + QStringLiteral(" WHERE BILLCODE=:P0 AND SH=:P1"));
                layout = cols;
            }
            bindAll(*updLine, v);
            updLine->exec();
        }
        insertLines(conn, k, code, added);
        db::Query del(conn, QStringLiteral("DELETE FROM ") + CheckedIdentifier(k.lineTable) +
                                QStringLiteral(" WHERE BILLCODE=:C AND SH=:S"));
        for (int sh : stored) {
            if (kept.contains(sh))
                continue;
            del.setParam(QStringLiteral("C"), code);
            del.setParam(QStringLiteral("S"), sh);
            del.exec();
        }
        RefuseGoodsWithoutRecord(conn, k, code, GoodsCheckStep::Save);
    });
}

std::optional<BillDocument> LoadBill(db::Connection &conn, BillKindId kind, const QString &billCode)
{
    const BillKind &k = KindOf(kind);
    const QString code = billCode.trimmed();
    db::Query h(conn, headRowSql(k, QStringLiteral("*")));
    h.setFetchMode(db::FetchMode::All);
    bindHeadRow(h, k, code);
    h.open();
    if (h.isEmpty())
        return std::nullopt;
    BillDocument doc;
    doc.kind = kind;
    doc.code = h.value(0, QStringLiteral("BILLCODE")).asString().trimmed();
    for (int c = 0; c < h.fieldCount(); ++c) {
        const QString col = upper(h.fieldDef(c).name);
        if (col != QLatin1String("BILLCODE"))
            doc.head.emplace_back(col, h.value(0, c));
    }
    doc.audited = k.hasAuditState && doc.headValue(QStringLiteral("ISSH")).asBool();
    h.close();
    if (!k.hasLines())
        return doc;

    db::Query l(conn, QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.lineTable) +
                          QStringLiteral(" WHERE BILLCODE=:C ORDER BY SH"));
    l.setFetchMode(db::FetchMode::All);
    l.setParam(QStringLiteral("C"), code);
    l.open();
    l.fetchAll();
    const int shCol = l.requireField(QStringLiteral("SH"));
    const int codeCol = l.requireField(QStringLiteral("BILLCODE"));
    doc.lines.reserve(size_t(l.recordCount()));
    for (int r = 0; r < l.recordCount(); ++r) {
        BillLine line;
        line.sh = int(l.value(r, shCol).asInt());
        for (int c = 0; c < l.fieldCount(); ++c)
            if (c != shCol && c != codeCol)
                line.values.emplace_back(upper(l.fieldDef(c).name), l.value(r, c));
        doc.lines.push_back(std::move(line));
    }
    return doc;
}

void DeleteDraft(db::Connection &conn, BillKindId kind, const QString &billCode)
{
    const BillKind &k = KindOf(kind);
    const QString code = billCode.trimmed();
    const std::vector<DeleteGuard> guards = RegisteredDeleteGuards(kind);
    RunRetried(conn, [&] {
        // The bill's own row first: a save that names the bill (a receipt's line) locks that row
        // too, so a delete and such a save are ordered. The one that comes second waits for the
        // other's commit and then sees it: the guards below see the naming lines it stored, or
        // the save finds the bill gone.
        {
            db::Query lock(conn, headRowSql(k, QStringLiteral("BILLCODE"), QStringLiteral(" WITH LOCK")));
            bindHeadRow(lock, k, code);
            lock.exec();
        }
        for (const DeleteGuard &g : guards)
            if (g)
                g(DeleteStep{conn, k, code});
        db::Query del(conn, QStringLiteral("DELETE FROM ") + CheckedIdentifier(k.headTable) +
                                QStringLiteral(" WHERE BILLCODE=:C") + draftCondition(k) + KindCondition(k));
        del.setParam(QStringLiteral("C"), code);
        if (k.hasBillType())
            del.setParam(QStringLiteral("BT"), k.billType);
        if (del.exec() != 1)
            throwChanged(conn, k, code);
        if (!k.hasLines())
            return;
        conn.execute(QStringLiteral("DELETE FROM ") + CheckedIdentifier(k.lineTable) +
                         QStringLiteral(" WHERE BILLCODE=:C"),
                     {{QStringLiteral("C"), code}});
    });
}

std::optional<bool> StoredAuditState(db::Connection &conn, BillKindId kind, const QString &billCode)
{
    const BillKind &k = KindOf(kind);
    db::Query q(conn, headRowSql(k, k.hasAuditState ? QStringLiteral("ISSH") : QStringLiteral("FALSE")));
    bindHeadRow(q, k, billCode.trimmed());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.value(0, 0).asBool();
}

} // namespace bills
