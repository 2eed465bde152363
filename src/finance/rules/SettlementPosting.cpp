#include "finance/rules/SettlementPosting.h"

#include "core/rules/AuditFrame.h"
#include "finance/rules/FinanceKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/PackedRows.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace finance {

namespace {

using bills::AuditRefusal;
using db::Decimal4;
using db::PackedRows;

// The text type of the codes the blocks read.
const QString kPackedText = QStringLiteral("VARCHAR(1000) CHARACTER SET UNICODE_FSS");

// One document the bill settles, with its lines in line order.
struct Document
{
    bool opening = false;
    QString code;            // trimmed
    QByteArray codeUtf8;     // the lock order
    DueKind kind = DueKind::Delivery;
    std::vector<std::pair<int, Decimal4>> lines;  // line number, amount
    // As locked.
    bool found = false, kindOk = false, audited = false, partnerOk = false;
    Decimal4 due, settled;
};

QString money(Decimal4 v)
{
    return v.toString();
}

// Locks (or, for what an opened bill shows, only reads) every document in its order and reads
// what the checks need. A record: opening flag, code, expected BILLTYPE. Returns per record F
// (found), K (of the expected kind), A (audited), M (of the head's partner), the amount due and
// the settled amount (NULL: 0).
QString lockSql(bool lock = true)
{
    const QString withLock = lock ? QStringLiteral(" WITH LOCK") : QString();
    return PackedRows::block(
        QStringLiteral("P VARCHAR(1000) CHARACTER SET UNICODE_FSS = :P"),
        QStringLiteral("RETURNS (F SMALLINT, K SMALLINT, A SMALLINT, M SMALLINT, DUE NUMERIC(18,4), "
                       "SETTLED NUMERIC(18,4))"),
        QStringLiteral("DECLARE T SMALLINT; DECLARE C ") + kPackedText +
            QStringLiteral("; DECLARE E VARCHAR(10); DECLARE BT VARCHAR(1000); DECLARE SH BOOLEAN; "
                           "DECLARE PC VARCHAR(1000) CHARACTER SET UNICODE_FSS;"),
        QString(),
        PackedRows::read(QStringLiteral("T"), QStringLiteral("SMALLINT")) +
            PackedRows::read(QStringLiteral("C"), kPackedText) +
            PackedRows::read(QStringLiteral("E"), QStringLiteral("VARCHAR(10)")) +
            QStringLiteral(
                "F = 0; K = 0; A = 0; M = 0; DUE = NULL; SETTLED = NULL; BT = NULL; SH = NULL; PC = NULL; "
                "IF (T = 0) THEN "
                "  FOR SELECT TRIM(BILLTYPE), ISSH, COALESCE(TRIM(CUSCODE), ''), YSMONEY, GETEDMONEY FROM BUSBILL "
                "  WHERE BILLCODE = :C") + withLock + QStringLiteral(" INTO :BT, :SH, :PC, :DUE, :SETTLED DO F = 1; "
                "ELSE "
                "  FOR SELECT CAST(BILLTYPE AS VARCHAR(20)), TRUE, COALESCE(TRIM(CUSCODE), ''), BILLMONEY, "
                "  GETEDMONEY FROM INITMONEY WHERE BILLCODE = :C") + withLock + QStringLiteral(
                " INTO :BT, :SH, :PC, :DUE, :SETTLED DO F = 1; "
                "IF (F = 1) THEN BEGIN "
                "  K = IIF(BT = E, 1, 0); A = IIF(SH IS TRUE, 1, 0); M = IIF(PC = :P, 1, 0); "
                "  DUE = COALESCE(DUE, 0); SETTLED = COALESCE(SETTLED, 0); "
                "END SUSPEND;"),
        QString());
}

// Writes every document's settled amount (and settled flag), its ledger copy, and on the last
// run the money: the advance balance or the account, and the account's movement in the ledger. A
// record: opening flag, code, ledger kind, settled amount, settled flag. Returns the documents and
// balance rows written.
QString writeSql()
{
    return PackedRows::block(
        QStringLiteral("LASTRUN SMALLINT = :LASTRUN, MT SMALLINT = :MT, MC VARCHAR(1000) CHARACTER SET UNICODE_FSS = :MC, "
                       "MA NUMERIC(18,4) = :MA, FK SMALLINT = :FK, FC VARCHAR(500) CHARACTER SET UNICODE_FSS = :FC, "
                       "FD DATE = :FD, FA NUMERIC(18,4) = :FA, FDEL SMALLINT = :FDEL"),
        QStringLiteral("RETURNS (R INTEGER, B INTEGER)"),
        QStringLiteral("DECLARE T SMALLINT; DECLARE C ") + kPackedText +
            QStringLiteral("; DECLARE K SMALLINT; DECLARE S NUMERIC(18,4); DECLARE O SMALLINT;"),
        QStringLiteral("R = 0; B = 0;"),
        PackedRows::read(QStringLiteral("T"), QStringLiteral("SMALLINT")) +
            PackedRows::read(QStringLiteral("C"), kPackedText) +
            PackedRows::read(QStringLiteral("K"), QStringLiteral("SMALLINT")) +
            PackedRows::read(QStringLiteral("S"), QStringLiteral("NUMERIC(18,4)")) +
            PackedRows::read(QStringLiteral("O"), QStringLiteral("SMALLINT")) +
            QStringLiteral("IF (T = 0) THEN UPDATE BUSBILL SET GETEDMONEY = :S, ISOVER = (:O = 1) WHERE BILLCODE = :C; "
                           "ELSE UPDATE INITMONEY SET GETEDMONEY = :S WHERE BILLCODE = :C; "
                           "R = R + ROW_COUNT; "
                           "UPDATE FINDUE SET GETEDMONEY = :S WHERE BILLCODE = :C AND KIND = :K;"),
        QStringLiteral(
            "IF (LASTRUN = 1) THEN BEGIN "
            "  IF (MT = 1) THEN UPDATE ZLBANK SET BANKMONEY = COALESCE(BANKMONEY, 0) + :MA WHERE BANKCODE = :MC; "
            "  ELSE IF (MT = 2) THEN UPDATE ZLCUSTOM SET YSMONEY = COALESCE(YSMONEY, 0) + :MA WHERE CUSCODE = :MC; "
            "  ELSE UPDATE ZLCUSTOM SET YFMONEY = COALESCE(YFMONEY, 0) + :MA WHERE CUSCODE = :MC; "
            "  B = ROW_COUNT; "
            "  IF (FK > 0 AND FDEL = 1) THEN DELETE FROM FINMOVE WHERE BILLCODE = :FC AND KIND = :FK; "
            "  IF (FK > 0 AND FDEL = 0) THEN UPDATE OR INSERT INTO FINMOVE (BILLCODE, KIND, DDATE, BANKCODE, AMOUNT) "
            "    VALUES (:FC, :FK, :FD, :MC, :FA) MATCHING (BILLCODE, KIND); "
            "END SUSPEND;"));
}

QString expectedType(const DueKindInfo &i)
{
    if (!i.opening)
        return i.codeHead;  // BUSBILL.BILLTYPE 'XS' ...
    return i.kind == DueKind::OpeningReceivable ? QStringLiteral("1") : QStringLiteral("2");
}

// What the audit and the save say of a line that names nothing they can post; `step` is "审核",
// "去审" or "保存".
QString labelRefusal(int sh, const QString &label, const QString &settlementName, const QString &step)
{
    return QStringLiteral("第%1行的单据类型“%2”不能在%3中结算，整张单据未%4。").arg(sh).arg(label, settlementName, step);
}

QString noCodeRefusal(int sh, const QString &step)
{
    return QStringLiteral("第%1行没有业务单号，整张单据未%2。").arg(sh).arg(step);
}

QString missingRefusal(int sh, const QString &kindName, const QString &docCode, const QString &step)
{
    return QStringLiteral("第%1行：%2【%3】不存在，不能%4。").arg(sh).arg(kindName, docCode, step);
}

QString otherKindRefusal(int sh, const QString &docCode, const QString &kindName)
{
    return QStringLiteral("第%1行：单据【%2】不是%3，不能结算。").arg(sh).arg(docCode, kindName);
}

// What the save, and the opening of a stored bill, say of a line whose document is gone or no
// longer audited (un-audited or deleted at another workstation after it was picked), with what
// the operator can do about it.
QString goneLine(int sh, const QString &kindName, const QString &docCode)
{
    return QStringLiteral("第%1行：%2【%3】不存在，不能结算。请删除该行后再保存。").arg(sh).arg(kindName, docCode);
}

QString unauditedLine(int sh, const QString &kindName, const QString &docCode)
{
    return QStringLiteral("第%1行：%2【%3】未审核，不能结算。请删除该行，或将该单据审核后再保存。")
        .arg(sh)
        .arg(kindName, docCode);
}

// ... or whose document was moved to another partner there (un-audited, edited, audited again).
QString otherPartnerLine(int sh, const QString &kindName, const QString &docCode, const QString &partner)
{
    return QStringLiteral("第%1行：%2【%3】已不是往来单位【%4】的单据，不能结算。请删除该行后再保存。")
        .arg(sh)
        .arg(kindName, docCode, partner);
}

// The documents a bill's lines name, each once (by kind and code), in the order of their first line.
struct Documents
{
    std::vector<Document> docs;
    QHash<QString, size_t> index;  // kind key + code

    // The document of a line, added when it is the first line naming it.
    Document &of(DueKind kind, const QString &code)
    {
        const QString key = QString::number(int(kind)) + QLatin1Char('|') + code;
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            Document d;
            d.opening = InfoOf(kind).opening;
            d.code = code;
            d.codeUtf8 = code.toUtf8();
            d.kind = kind;
            docs.push_back(std::move(d));
            it = index.insert(key, docs.size() - 1);
        }
        return docs[*it];
    }

    // The documents in the lock order.
    std::vector<size_t> lockOrder() const
    {
        std::vector<size_t> order(docs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (docs[a].opening != docs[b].opening)
                return !docs[a].opening;
            if (docs[a].codeUtf8 != docs[b].codeUtf8)
                return docs[a].codeUtf8 < docs[b].codeUtf8;
            return int(docs[a].kind) < int(docs[b].kind);
        });
        return order;
    }

    // Locks every document in the lock order and reads what the checks need (the partner's: of
    // `partner`). An audit and a save lock alike: a delete or un-audit of a document committed
    // before the lock is seen, and one after it waits for this transaction.
    void lock(db::Connection &conn, const QString &lockStatement, const std::vector<size_t> &order,
              const QString &partner)
    {
        if (docs.empty())
            return;
        PackedRows keys;
        for (size_t i : order) {
            keys.field(QByteArray(docs[i].opening ? "1" : "0"));
            keys.field(docs[i].codeUtf8);
            keys.field(expectedType(InfoOf(docs[i].kind)));
            keys.endRecord();
        }
        db::Query lock(conn, lockStatement);
        size_t next = 0;
        for (int run = 0; run < keys.runs(); ++run) {
            keys.bind(lock, run);
            lock.setParam("P", partner);
            lock.open();
            for (int i = 0; i < lock.recordCount(); ++i, ++next) {
                if (next >= order.size())
                    throw std::logic_error("settlement: more documents locked than asked for");
                Document &d = docs[order[next]];
                d.found = lock.value(i, 0).asInt() == 1;
                d.kindOk = lock.value(i, 1).asInt() == 1;
                d.audited = lock.value(i, 2).asInt() == 1;
                d.partnerOk = lock.value(i, 3).asInt() == 1;
                d.due = lock.value(i, 4).asDecimal();
                d.settled = lock.value(i, 5).asDecimal();
            }
            lock.close();
        }
        if (next != order.size())
            throw std::logic_error("settlement: not every document was locked");
    }
};

} // namespace

SettlementStatements SettlementSql()
{
    static const SettlementStatements s{
        QStringLiteral("SELECT COALESCE(TRIM(H.CUSCODE), ''), COALESCE(TRIM(H.BANKCODE), ''), H.YSYF, "
                       "COALESCE(H.BILLMONEY, 0), H.DDATE, "
                       "(SELECT MAX(MAXVALUE(COALESCE(CHAR_LENGTH(TRIM(L.BUSBILLCODE)), 0), "
                       "COALESCE(CHAR_LENGTH(TRIM(L.BILLTYPE)), 0))) FROM SKFKBILL_2 L WHERE L.BILLCODE = H.BILLCODE) "
                       "FROM SKFKBILL H WHERE H.BILLCODE = :C AND H.BILLTYPE = :BT"),
        QStringLiteral("SELECT SH, CAST(TRIM(BUSBILLCODE) AS VARCHAR(%1)), CAST(TRIM(BILLTYPE) AS VARCHAR(%1)), "
                       "GETEDMONEY FROM SKFKBILL_2 WHERE BILLCODE = :C ORDER BY SH"),
        lockSql(), writeSql()};
    return s;
}

int PostSettlement(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool audit)
{
    const bills::BillKind &k = bills::KindOf(kind);
    if (kind != bills::BillKindId::SK && kind != bills::BillKindId::FK)
        throw std::invalid_argument("PostSettlement: not a receipt or payment");
    const bool receipt = kind == bills::BillKindId::SK;
    const QString code = billCode.trimmed();
    const QString step = audit ? QStringLiteral("审核") : QStringLiteral("去审");

    db::Transaction tr(conn);

    // The head, and the longest texts of its lines: the lines are then read cut to that length, a
    // few hundred to a fetch instead of a few dozen of the declared widths.
    const SettlementStatements sql = SettlementSql();
    db::Query head(conn, sql.head);
    OpenStoredHead(head, code, k.billType);
    const QString partner = head.value(0, 0).asString();
    const QString bank = head.value(0, 1).asString();
    const bool fromAdvance = head.value(0, 2).asBool();
    const Decimal4 total = head.value(0, 3).asDecimal();
    const QDate day = head.value(0, 4).asDate();
    const int textLen = std::max<int>(1, int(head.value(0, 5).asInt()));
    head.close();

    db::Query lines(conn, sql.lines.arg(textLen));
    lines.setFetchMode(db::FetchMode::All);
    lines.setParam("C", code);
    lines.open();
    const int n = lines.recordCount();

    // The documents, each once, with their lines in line order.
    Documents named;
    std::vector<Document> &docs = named.docs;
    Decimal4 sum;
    int posted = 0;
    for (int r = 0; r < n; ++r) {
        const int sh = int(lines.value(r, 0).asInt());
        const QString docCode = lines.value(r, 1).asString();
        const QString label = lines.value(r, 2).asString();
        const Decimal4 amount = lines.value(r, 3).asDecimal();  // NULL: 0
        const std::optional<DueKind> dk = DueKindOfLabel(kind, label);
        if (!dk || docCode.isEmpty()) {
            if (!audit)
                continue;  // an audit would have refused it: it posted nothing
            if (!dk)
                throw AuditRefusal(labelRefusal(sh, label, k.name, step));
            throw AuditRefusal(noCodeRefusal(sh, step));
        }
        sum += amount;
        ++posted;
        named.of(*dk, docCode).lines.emplace_back(sh, amount);
    }
    lines.close();
    if (audit && sum != total)
        throw AuditRefusal(QStringLiteral("单据合计金额%1与明细合计%2不一致，整张单据未审核。").arg(money(total), money(sum)));

    const std::vector<size_t> order = named.lockOrder();
    named.lock(conn, sql.lock, order, partner);

    // The checks and the new settled amounts, line by line in line order.
    struct Refusal
    {
        int sh = 0;
        QString text;
    };
    std::optional<Refusal> refusal;
    auto refuse = [&](int sh, const QString &text) {
        if (!refusal || sh < refusal->sh)
            refusal = Refusal{sh, text};
    };
    std::vector<SettledAmount> result(docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        const Document &d = docs[i];
        const int first = d.lines.front().first;
        const QString kindName = InfoOf(d.kind).label;
        if (!d.found) {
            refuse(first, missingRefusal(first, kindName, d.code, step));
            continue;
        }
        if (audit && !d.kindOk) {
            refuse(first, otherKindRefusal(first, d.code, kindName));
            continue;
        }
        if (audit && !d.audited) {
            refuse(first, QStringLiteral("第%1行：单据【%2】尚未审核，不能结算。").arg(first).arg(d.code));
            continue;
        }
        if (audit && !d.partnerOk) {
            refuse(first, QStringLiteral("第%1行：单据【%2】不是往来单位【%3】的单据，不能结算。")
                              .arg(first)
                              .arg(d.code, partner));
            continue;
        }
        SettledAmount s{d.settled, true, d.settled == d.due};
        for (const auto &[sh, amount] : d.lines) {
            const Decimal4 change = SettledChange(d.kind, amount);
            const Decimal4 before = s.settled;
            s = Settle(d.due, before, audit ? change : -change, audit);
            if (!s.allowed) {
                const Decimal4 open = d.due - before;
                const bool away = !open.isZero() && open.isNegative() != change.isNegative();
                refuse(sh, QStringLiteral("第%1行：%2【%3】应结%4，已结%5，尚未结算%6，本次结算%7%8，不能审核。")
                               .arg(sh)
                               .arg(kindName, d.code, money(d.due), money(before), money(open), money(change),
                                    away ? QStringLiteral("与未结金额方向相反") : QStringLiteral("超出未结金额")));
                break;
            }
        }
        result[i] = s;
    }
    if (refusal)
        throw AuditRefusal(refusal->text);

    // The money: from the advance balance, or through the account.
    int moneyTarget = 1;  // 1 account, 2 advance receipts, 3 advance payments
    Decimal4 moneyDelta;
    if (fromAdvance) {
        moneyTarget = receipt ? 2 : 3;
        moneyDelta = audit ? -total : total;
    } else {
        moneyDelta = (receipt ? total : -total);
        if (!audit)
            moneyDelta = -moneyDelta;
    }

    PackedRows values;
    for (size_t i : order) {
        const Document &d = docs[i];
        values.field(QByteArray(d.opening ? "1" : "0"));
        values.field(d.codeUtf8);
        values.field(QString::number(int(d.kind)));
        values.field(result[i].settled.toString());
        values.field(QByteArray(result[i].settledFully ? "1" : "0"));
        values.endRecord();
    }
    db::Query write(conn, sql.write);
    int64_t written = 0, balances = 0;
    const int runs = std::max(1, values.runs());
    const MoveKind mk = receipt ? MoveKind::Receipt : MoveKind::Payment;
    for (int run = 0; run < runs; ++run) {
        values.bind(write, run);
        write.setParam("LASTRUN", run == runs - 1 ? 1 : 0);
        write.setParam("MT", moneyTarget);
        write.setParam("MC", fromAdvance ? partner : bank);
        write.setParam("MA", moneyDelta);
        write.setParam("FK", fromAdvance ? 0 : int(mk));
        write.setParam("FC", code);
        write.setParam("FD", day.isValid() ? db::Value(day) : db::Value());
        write.setParam("FA", receipt ? total : -total);
        write.setParam("FDEL", audit ? 0 : 1);
        write.open();
        written += write.value(0, 0).asInt();
        balances += write.value(0, 1).asInt();
        write.close();
    }
    if (written != int64_t(docs.size()))
        throw std::logic_error("PostSettlement: a locked document could not be written");
    if (balances != 1) {
        if (fromAdvance)
            throw AuditRefusal(QStringLiteral("往来单位【%1】不存在，不能%2。").arg(partner, step));
        throw AuditRefusal(QStringLiteral("结算帐户【%1】不存在，不能%2。").arg(bank, step));
    }
    tr.commit();
    return posted;
}

namespace {

// What every stored line of the receipt or payment (kind SK or FK) of that code that no save could
// keep says, in line order: a label the kind does not settle, no document code, a document that is
// missing, of another kind than its label, not audited or not of the head's partner. The documents
// are locked as an audit locks them when `lock`, else only read; `firstOnly` stops at the first.
QStringList unsettleableLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool lock,
                              bool firstOnly)
{
    const bills::BillKind &k = bills::KindOf(kind);
    if (kind != bills::BillKindId::SK && kind != bills::BillKindId::FK)
        throw std::invalid_argument("settlement lines: not a receipt or payment");
    const QString step = QStringLiteral("保存");
    db::Query q(conn, QStringLiteral("SELECT SH, COALESCE(TRIM(BUSBILLCODE), ''), COALESCE(TRIM(BILLTYPE), '') "
                                     "FROM SKFKBILL_2 WHERE BILLCODE = :C ORDER BY SH"));
    q.setFetchMode(db::FetchMode::All);
    q.setParam("C", billCode.trimmed());
    q.open();
    // The documents the lines name. Locked as an audit locks them, one deleted or un-audited before
    // is seen here, and a delete or un-audit begun after waits until the lines naming it are
    // committed (and is then refused by them).
    Documents named;
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString docCode = q.value(r, 1).asString();
        const std::optional<DueKind> dk = DueKindOfLabel(kind, q.value(r, 2).asString());
        if (dk && !docCode.isEmpty())
            named.of(*dk, docCode);
    }
    // The partner the documents must belong to: the head's, as the audit reads it.
    QString partner;
    if (!named.docs.empty())
        partner = conn.scalar(QStringLiteral("SELECT COALESCE(TRIM(CUSCODE), '') FROM SKFKBILL WHERE BILLCODE = :C"),
                              {{QStringLiteral("C"), billCode.trimmed()}})
                      .asString();
    static const QString readSql = lockSql(false);
    named.lock(conn, lock ? SettlementSql().lock : readSql, named.lockOrder(), partner);
    QStringList texts;
    for (int r = 0; r < q.recordCount() && !(firstOnly && !texts.isEmpty()); ++r) {
        const int sh = int(q.value(r, 0).asInt());
        const QString docCode = q.value(r, 1).asString();
        const QString label = q.value(r, 2).asString();
        const std::optional<DueKind> dk = DueKindOfLabel(kind, label);
        if (!dk) {
            texts << labelRefusal(sh, label, k.name, step);
            continue;
        }
        if (docCode.isEmpty()) {
            texts << noCodeRefusal(sh, step);
            continue;
        }
        const Document &d = named.of(*dk, docCode);
        const QString kindName = InfoOf(*dk).label;
        if (!d.found)
            texts << goneLine(sh, kindName, docCode);
        else if (!d.kindOk)
            texts << otherKindRefusal(sh, docCode, kindName);
        else if (!d.audited)
            texts << unauditedLine(sh, kindName, docCode);
        else if (!d.partnerOk)
            texts << otherPartnerLine(sh, kindName, docCode, partner);
    }
    return texts;
}

} // namespace

void RefuseUnpostableSettlementLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode)
{
    const QStringList texts = unsettleableLines(conn, kind, billCode, true, true);
    if (!texts.isEmpty())
        throw AuditRefusal(texts.front());
}

QStringList UnsettleableStoredLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode)
{
    return unsettleableLines(conn, kind, billCode, false, false);
}

} // namespace finance
