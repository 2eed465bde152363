#include "StockPosting.h"

#include "platform/db/Connection.h"
#include "platform/db/PackedRows.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Error.h"

#include <ibase.h>

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace inventory {

using db::Decimal4;

Decimal4 MovingAverage(Decimal4 oldQty, Decimal4 oldPrice, Decimal4 money, bool subtractMoney,
                       Decimal4 newQty)
{
    // In units of 0.0001: qty*price carries 10^-8, so the money is lifted to the same scale and
    // the quotient by a 10^-4 quantity lands back on 10^-4. Floating point would misplace ties.
    using i128 = __int128;
    i128 num = i128(oldQty.raw()) * oldPrice.raw();
    const i128 lifted = i128(money.raw()) * Decimal4::Scale;
    num = subtractMoney ? num - lifted : num + lifted;
    i128 den = newQty.raw();
    if (den == 0)
        throw std::domain_error("MovingAverage: zero quantity");
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    const i128 r = num % den;
    const i128 twice = 2 * (r < 0 ? -r : r);
    if (twice > den || (twice == den && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    if (q > Decimal4::max().raw() || q < Decimal4::min().raw())
        throw std::overflow_error("库存成本价超出可保存的范围（18 位数字、4 位小数）。");
    return Decimal4::fromRaw(int64_t(q));
}

StockChange ApplyStockRule(StockRule rule, StockBalance old, Decimal4 q, Decimal4 p, Decimal4 m)
{
    StockChange c;
    switch (rule) {
    case StockRule::Receipt:
    case StockRule::ReceiptReversal: {
        const bool reverse = rule == StockRule::ReceiptReversal;
        c.qty = reverse ? old.qty - q : old.qty + q;
        c.priceWritten = true;
        if (old.qty.isZero())
            c.price = p;  // an empty warehouse takes the line price, not m / q
        else if (!c.qty.isZero())
            c.price = MovingAverage(old.qty, old.price, m, reverse, c.qty);
        else
            c.price = old.price;  // back to exactly nothing: the last cost stays
        break;
    }
    case StockRule::Issue:
        c.qty = old.qty - q;
        break;
    case StockRule::IssueReversal:
        c.qty = old.qty + q;
        break;
    }
    return c;
}

// ---- Posting step ---------------------------------------------------------------------------

struct StockPoster::Impl
{
    explicit Impl(db::Connection &c)
        : conn(c),
          read(c, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO "
                                 "WHERE CKNAME=:W AND SPCODE=:C WITH LOCK")),
          updateWithPrice(c, QStringLiteral(
                                 "UPDATE STOCKINFO SET CKNAME=:W, SPCODE=:C, SPNAME=:N, SPKG=:KG, "
                                 "SPDW=:DW, SPSN=:SN, SPPINPAI=:PP, SPCOLOR=:CL, SPQTY=:Q, SPPRICE=:P "
                                 "WHERE CKNAME=:W AND SPCODE=:C")),
          updateQty(c, QStringLiteral("UPDATE STOCKINFO SET CKNAME=:W, SPCODE=:C, SPNAME=:N, SPKG=:KG, "
                                      "SPDW=:DW, SPSN=:SN, SPPINPAI=:PP, SPCOLOR=:CL, SPQTY=:Q "
                                      "WHERE CKNAME=:W AND SPCODE=:C")),
          insert(c, QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, "
                                   "SPPINPAI, SPCOLOR, SPQTY, SPPRICE) "
                                   "VALUES (:W, :C, :N, :KG, :DW, :SN, :PP, :CL, :Q, :P)"))
    {
        read.setFetchMode(db::FetchMode::All);
    }

    static void bindRow(db::Query &q, const QString &w, const QString &c, const StockLine &l,
                        const StockChange &ch)
    {
        q.setParam(QStringLiteral("W"), w);
        q.setParam(QStringLiteral("C"), c);
        q.setParam(QStringLiteral("N"), l.spName.trimmed());
        q.setParam(QStringLiteral("KG"), l.spKg.trimmed());
        q.setParam(QStringLiteral("DW"), l.spDw.trimmed());
        q.setParam(QStringLiteral("SN"), l.spSn.trimmed());
        q.setParam(QStringLiteral("PP"), l.spPinpai.trimmed());
        q.setParam(QStringLiteral("CL"), l.spColor.trimmed());
        q.setParam(QStringLiteral("Q"), ch.qty);
    }

    db::Connection &conn;
    db::Query read;
    db::Query updateWithPrice;
    db::Query updateQty;
    db::Query insert;
};

StockPoster::StockPoster(db::Connection &conn) : d(std::make_unique<Impl>(conn)) {}

StockPoster::~StockPoster() = default;

StockChange StockPoster::post(const StockLine &line, StockRule rule)
{
    if (!d->conn.activeTransaction())
        throw std::logic_error("StockPoster::post needs an active transaction");
    const QString w = line.ckName.trimmed();
    const QString c = line.spCode.trimmed();

    d->read.setParam(QStringLiteral("W"), w);
    d->read.setParam(QStringLiteral("C"), c);
    d->read.open();
    const bool found = d->read.recordCount() > 0;
    StockBalance old;
    if (found) {
        old.qty = d->read.value(0, 0).asDecimal();    // NULL reads as 0
        old.price = d->read.value(0, 1).asDecimal();
    }
    d->read.close();

    const StockChange ch = ApplyStockRule(rule, old, line.qty, line.price, line.money);
    if (found) {
        db::Query &u = ch.priceWritten ? d->updateWithPrice : d->updateQty;
        Impl::bindRow(u, w, c, line, ch);
        if (ch.priceWritten)
            u.setParam(QStringLiteral("P"), ch.price);
        u.exec();
    } else {
        Impl::bindRow(d->insert, w, c, line, ch);
        // A row first created by an issue has no cost yet.
        d->insert.setParam(QStringLiteral("P"), ch.priceWritten ? db::Value(ch.price) : db::Value());
        d->insert.exec();
    }
    return ch;
}

StockChange PostStockLine(db::Connection &conn, const StockLine &line, StockRule rule)
{
    db::Transaction tr(conn);
    StockPoster poster(conn);
    const StockChange ch = poster.post(line, rule);
    tr.commit();
    return ch;
}

// ---- Posting by set ---------------------------------------------------------------------------

namespace {

// The set statements take their rows packed (PackedRows): one statement per 256 KB of rows,
// prepared at once however many rows it carries.
using db::PackedRows;

const QString kText = QStringLiteral("VARCHAR(500) CHARACTER SET UNICODE_FSS");
const QString kNumber = QStringLiteral("NUMERIC(18,4)");

// Statements that read the record's next field into `var`: a text of the stock row, or a number
// (NULL when the field is empty and nullIfEmpty).
QString text(const char *var)
{
    return PackedRows::read(QString::fromLatin1(var), kText);
}
QString number(const char *var, bool nullIfEmpty = false)
{
    return PackedRows::read(QString::fromLatin1(var), kNumber, nullIfEmpty);
}

// Locks every row of the packed records in their order and returns, per record, its quantity, its
// cost and what was found: F = 1 the row existed and is locked; F = 0 it was missing and has been
// inserted with the record's values (the final values of a row that starts empty), which locks
// it; F = 2 it was missing and the record carries no values (its postings fail on an empty row),
// so nothing was inserted. A record is the key, then quantity, cost (empty: NULL) and the six
// texts, or the key and an empty quantity. When another transaction inserted the same row first,
// the insert waits for it and, once it committed, the row is read and locked as that transaction
// left it. A missing row is inserted whole rather than empty and then updated: a row inserted and
// rewritten in one transaction made every later posting of it many times slower.
const QString &lockSql()
{
    static const QString sql = PackedRows::block(
        QString(), QStringLiteral("RETURNS (Q NUMERIC(18,4), P NUMERIC(18,4), F SMALLINT)"),
        QStringLiteral("DECLARE W TYPE OF COLUMN STOCKINFO.CKNAME; DECLARE C TYPE OF COLUMN STOCKINFO.SPCODE; "
                       "DECLARE T INTEGER; DECLARE NQ NUMERIC(18,4); DECLARE NP NUMERIC(18,4); "
                       "DECLARE HAS SMALLINT; "
                       "DECLARE N TYPE OF COLUMN STOCKINFO.SPNAME; DECLARE KG TYPE OF COLUMN STOCKINFO.SPKG; "
                       "DECLARE DW TYPE OF COLUMN STOCKINFO.SPDW; DECLARE SN TYPE OF COLUMN STOCKINFO.SPSN; "
                       "DECLARE PP TYPE OF COLUMN STOCKINFO.SPPINPAI; DECLARE CL TYPE OF COLUMN STOCKINFO.SPCOLOR;"),
        QString(),
        text("W") + text("C") +
            QStringLiteral("ZL = CAST(SUBSTRING(ZD FROM ZI FOR 4) AS INTEGER); HAS = IIF(ZL > 0, 1, 0); "
                           "NQ = CASE WHEN ZL > 0 THEN CAST(SUBSTRING(ZD FROM ZI + 4 FOR ZL) AS NUMERIC(18,4)) END; "
                           "ZI = ZI + 4 + ZL; "
                           "IF (HAS = 1) THEN BEGIN ") +
            number("NP", true) + text("N") + text("KG") + text("DW") + text("SN") + text("PP") + text("CL") +
            QStringLiteral("END "
                           "F = NULL; T = 0; "
                           "WHILE (F IS NULL) DO BEGIN "
                           "  T = T + 1; Q = NULL; P = NULL; "
                           "  SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME = :W AND SPCODE = :C "
                           "    WITH LOCK INTO :Q, :P; "
                           "  IF (ROW_COUNT > 0) THEN F = 1; "
                           "  ELSE IF (HAS = 0) THEN F = 2; "
                           "  ELSE BEGIN "
                           "    INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, "
                           "      SPQTY, SPPRICE) VALUES (:W, :C, :N, :KG, :DW, :SN, :PP, :CL, :NQ, :NP); "
                           "    F = 0; "
                           "    WHEN GDSCODE unique_key_violation, GDSCODE no_dup DO "
                           "      IF (T >= 3) THEN EXCEPTION; "
                           "  END "
                           "END "
                           "SUSPEND;"),
        QString());
    return sql;
}

// Writes the final values of every packed row (all locked before) and returns how many it wrote.
const QString &writeSql()
{
    static const QString sql = PackedRows::block(
        QString(), QStringLiteral("RETURNS (R INTEGER)"),
        QStringLiteral("DECLARE W TYPE OF COLUMN STOCKINFO.CKNAME; DECLARE C TYPE OF COLUMN STOCKINFO.SPCODE; "
                       "DECLARE Q NUMERIC(18,4); DECLARE P NUMERIC(18,4); "
                       "DECLARE N TYPE OF COLUMN STOCKINFO.SPNAME; DECLARE KG TYPE OF COLUMN STOCKINFO.SPKG; "
                       "DECLARE DW TYPE OF COLUMN STOCKINFO.SPDW; DECLARE SN TYPE OF COLUMN STOCKINFO.SPSN; "
                       "DECLARE PP TYPE OF COLUMN STOCKINFO.SPPINPAI; DECLARE CL TYPE OF COLUMN STOCKINFO.SPCOLOR;"),
        QStringLiteral("R = 0;"),
        text("W") + text("C") + number("Q") +
            number("P", true) +  // an empty cost: the rules did not write it
            text("N") + text("KG") + text("DW") + text("SN") + text("PP") + text("CL") +
            QStringLiteral("UPDATE STOCKINFO SET CKNAME = :W, SPCODE = :C, SPNAME = :N, SPKG = :KG, SPDW = :DW, "
                           "SPSN = :SN, SPPINPAI = :PP, SPCOLOR = :CL, SPQTY = :Q, "
                           "SPPRICE = COALESCE(:P, SPPRICE) "
                           "WHERE CKNAME = :W AND SPCODE = :C; "
                           "R = R + ROW_COUNT;"),
        QStringLiteral("SUSPEND;"));
    return sql;
}

// Reads every packed row (the key alone) without a lock: its quantity, its cost and F = 1 when it
// exists, F = 0 when it does not.
const QString &readSql()
{
    static const QString sql = PackedRows::block(
        QString(), QStringLiteral("RETURNS (Q NUMERIC(18,4), P NUMERIC(18,4), F SMALLINT)"),
        QStringLiteral("DECLARE W TYPE OF COLUMN STOCKINFO.CKNAME; DECLARE C TYPE OF COLUMN STOCKINFO.SPCODE;"),
        QString(),
        text("W") + text("C") +
            QStringLiteral("Q = NULL; P = NULL; F = 0; "
                           "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME = :W AND SPCODE = :C INTO :Q, :P; "
                           "IF (ROW_COUNT > 0) THEN F = 1; SUSPEND;"),
        QString());
    return sql;
}

// Writes the packed rows, in their order, only where they still hold the values read (OQ, OP), or
// creates them when they were missing, and returns R, one character per record: '1' written, '0'
// not. At the first row another transaction changed since, it stops writing: that row and all
// after it are '0', so the rows it leaves locked always come before those the caller then locks
// in the same order, and two workstations never hold each other's next row. A row created
// meanwhile fails the insert. Its one row comes after the last write, so a failure leaves none of
// its writes.
const QString &checkedWriteSql()
{
    static const QString sql = PackedRows::block(
        QString(), QStringLiteral("RETURNS (R VARCHAR(%1) CHARACTER SET OCTETS)").arg(PackedRows::kChunkBytes),
        QStringLiteral("DECLARE W TYPE OF COLUMN STOCKINFO.CKNAME; DECLARE C TYPE OF COLUMN STOCKINFO.SPCODE; "
                       "DECLARE F SMALLINT; DECLARE OQ NUMERIC(18,4); DECLARE OP NUMERIC(18,4); "
                       "DECLARE STOPPED SMALLINT; "
                       "DECLARE Q NUMERIC(18,4); DECLARE P NUMERIC(18,4); "
                       "DECLARE N TYPE OF COLUMN STOCKINFO.SPNAME; DECLARE KG TYPE OF COLUMN STOCKINFO.SPKG; "
                       "DECLARE DW TYPE OF COLUMN STOCKINFO.SPDW; DECLARE SN TYPE OF COLUMN STOCKINFO.SPSN; "
                       "DECLARE PP TYPE OF COLUMN STOCKINFO.SPPINPAI; DECLARE CL TYPE OF COLUMN STOCKINFO.SPCOLOR;"),
        QStringLiteral("R = ''; STOPPED = 0;"),
        text("W") + text("C") + PackedRows::read(QStringLiteral("F"), QStringLiteral("SMALLINT")) +
            number("OQ", true) + number("OP", true) + number("Q") + number("P", true) + text("N") + text("KG") +
            text("DW") + text("SN") + text("PP") + text("CL") +
            QStringLiteral("IF (STOPPED = 1) THEN R = R || '0'; ELSE IF (F = 1) THEN BEGIN "
                           "UPDATE STOCKINFO SET CKNAME = :W, SPCODE = :C, SPNAME = :N, SPKG = :KG, SPDW = :DW, "
                           "SPSN = :SN, SPPINPAI = :PP, SPCOLOR = :CL, SPQTY = :Q, SPPRICE = COALESCE(:P, SPPRICE) "
                           "WHERE CKNAME = :W AND SPCODE = :C AND SPQTY IS NOT DISTINCT FROM :OQ "
                           "AND SPPRICE IS NOT DISTINCT FROM :OP; "
                           "IF (ROW_COUNT = 1) THEN R = R || '1'; ELSE BEGIN R = R || '0'; STOPPED = 1; END END "
                           "ELSE BEGIN "
                           "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY, "
                           "SPPRICE) VALUES (:W, :C, :N, :KG, :DW, :SN, :PP, :CL, :Q, :P); R = R || '1'; END"),
        QStringLiteral("SUSPEND;"));
    return sql;
}

// A stock row while a set is posted.
struct RowState
{
    QString ckName, spCode;       // trimmed
    QByteArray ckUtf8, codeUtf8;  // the lock order
    StockBalance balance;
    bool priceWritten = false;
    const StockLine *last = nullptr;  // texts of the last posting
    int found = 1;                    // F of the lock statement
    db::Value readQty, readPrice;     // as read, NULL kept (the checked write compares them)
};

// The rules of one posting on a row's running state.
StockChange applyTo(RowState &r, const StockPosting &p)
{
    const StockChange ch = ApplyStockRule(p.rule, r.balance, p.line.qty, p.line.price, p.line.money);
    r.balance.qty = ch.qty;
    if (ch.priceWritten) {
        r.balance.price = ch.price;
        r.priceWritten = true;
    }
    r.last = &p.line;
    return ch;
}

// The values a row is written with: quantity, cost (empty: left as it is) and the texts of its
// last posting.
void packValues(PackedRows &out, const RowState &r)
{
    out.field(r.balance.qty.toString());
    out.field(r.priceWritten ? r.balance.price.toString() : QString());
    const StockLine &l = *r.last;
    for (const QString *t : {&l.spName, &l.spKg, &l.spDw, &l.spSn, &l.spPinpai, &l.spColor})
        out.field(t->trimmed());
}

} // namespace

namespace {

// The rows of the postings, each once, in the lock order, and the row of each posting.
std::vector<RowState> rowsOf(const std::vector<StockPosting> &postings, std::vector<size_t> &rowOf)
{
    std::vector<RowState> rows;
    rowOf.assign(postings.size(), 0);
    std::vector<std::pair<std::pair<QByteArray, QByteArray>, size_t>> keys;
    keys.reserve(postings.size());
    for (size_t i = 0; i < postings.size(); ++i)
        keys.push_back({{postings[i].line.ckName.trimmed().toUtf8(), postings[i].line.spCode.trimmed().toUtf8()}, i});
    std::sort(keys.begin(), keys.end());
    for (const auto &k : keys) {
        if (rows.empty() || rows.back().ckUtf8 != k.first.first || rows.back().codeUtf8 != k.first.second) {
            RowState r;
            r.ckUtf8 = k.first.first;
            r.codeUtf8 = k.first.second;
            r.ckName = QString::fromUtf8(r.ckUtf8);
            r.spCode = QString::fromUtf8(r.codeUtf8);
            rows.push_back(std::move(r));
        }
        rowOf[k.second] = rows.size() - 1;
    }
    return rows;
}

// The rows read without a lock, the rules applied here, and each row written in one statement only
// where it still holds what was read. Returns the change of every posting; `again` receives the
// postings whose row another transaction changed or created meanwhile and those of every row after
// the first such row in the lock order (nothing of those rows was written), or all of them when
// the write failed on another transaction's row as a whole.
std::vector<StockChange> postChecked(db::Connection &conn, const std::vector<StockPosting> &postings,
                                     std::vector<size_t> &again)
{
    std::vector<size_t> rowOf;
    std::vector<RowState> rows = rowsOf(postings, rowOf);
    {
        PackedRows keys;
        for (const RowState &r : rows) {
            keys.field(r.ckUtf8);
            keys.field(r.codeUtf8);
            keys.endRecord();
        }
        db::Query read(conn, readSql());
        size_t next = 0;
        for (int run = 0; run < keys.runs(); ++run) {
            keys.bind(read, run);
            read.open();
            for (int i = 0; i < read.recordCount(); ++i, ++next) {
                if (next >= rows.size())
                    throw std::logic_error("PostStockLines: more stock rows read than asked for");
                RowState &r = rows[next];
                r.readQty = read.value(i, 0);
                r.readPrice = read.value(i, 1);
                r.balance.qty = r.readQty.asDecimal();  // NULL reads as 0
                r.balance.price = r.readPrice.asDecimal();
                r.found = int(read.value(i, 2).asInt());
            }
            read.close();
        }
        if (next != rows.size())
            throw std::logic_error("PostStockLines: not every stock row was read");
    }
    std::vector<StockChange> changes;
    changes.reserve(postings.size());
    for (size_t i = 0; i < postings.size(); ++i)
        changes.push_back(applyTo(rows[rowOf[i]], postings[i]));

    auto nullable = [](PackedRows &p, const db::Value &v) {
        p.field(v.isNull() ? QString() : v.asDecimal().toString());
    };
    PackedRows values;
    for (const RowState &r : rows) {
        values.field(r.ckUtf8);
        values.field(r.codeUtf8);
        values.field(QString::number(r.found));
        nullable(values, r.readQty);
        nullable(values, r.readPrice);
        packValues(values, r);
        values.endRecord();
    }
    std::vector<bool> written(rows.size(), false);
    try {
        db::Query write(conn, checkedWriteSql());
        size_t next = 0;
        for (int run = 0; run < values.runs(); ++run) {
            values.bind(write, run);
            write.open();
            const QByteArray flags = write.value(0, 0).asBytes();
            write.close();
            for (char f : flags) {
                if (next >= rows.size())
                    throw std::logic_error("PostStockLines: more stock rows written than asked for");
                written[next++] = f == '1';
            }
            // A row changed meanwhile: the later runs' rows are locked in order after it.
            if (flags.contains('0'))
                break;
        }
    } catch (const db::Error &e) {
        // Another transaction holds or just changed a row of a run: that run's statement left
        // nothing behind; its rows and the later runs' are posted again under locks.
        if (!(e.isConflict() || e.isDuplicateKey()))
            throw;
    }
    for (size_t i = 0; i < postings.size(); ++i)
        if (!written[rowOf[i]])
            again.push_back(i);
    return changes;
}

} // namespace

namespace {

std::vector<StockChange> postLocked(db::Connection &conn, const std::vector<StockPosting> &postings);

} // namespace

std::vector<StockChange> PostStockLines(db::Connection &conn, const std::vector<StockPosting> &postings)
{
    if (postings.empty())
        return {};
    db::Transaction tr(conn);
    // Without a lock first: most postings meet no other workstation, and a row written once is
    // cheaper than a row locked and then written. Rows another workstation changed meanwhile are
    // posted again, locked in the fixed order, so busy rows queue instead of being retried.
    std::vector<size_t> again;
    std::vector<StockChange> changes = postChecked(conn, postings, again);
    if (!again.empty()) {
        std::vector<StockPosting> rest;
        rest.reserve(again.size());
        for (size_t i : again)
            rest.push_back(postings[i]);
        const std::vector<StockChange> locked = postLocked(conn, rest);
        for (size_t k = 0; k < again.size(); ++k)
            changes[again[k]] = locked[k];
    }
    tr.commit();
    return changes;
}

namespace {

// Every row locked (or created) first, in the fixed order, then written once.
std::vector<StockChange> postLocked(db::Connection &conn, const std::vector<StockPosting> &postings)
{
    std::vector<StockChange> changes;
    std::vector<size_t> rowOf;
    std::vector<RowState> rows = rowsOf(postings, rowOf);

    // What each row ends as when it starts missing, so that a missing row is created with its
    // final values in the same statement that locks the others. A row whose postings fail on an
    // empty row carries no values: when it is missing, the same failure follows below.
    std::vector<bool> freshOk(rows.size(), true);
    {
        std::vector<RowState> fresh = rows;
        for (size_t i = 0; i < postings.size(); ++i) {
            const size_t r = rowOf[i];
            if (!freshOk[r])
                continue;
            try {
                applyTo(fresh[r], postings[i]);
            } catch (const std::exception &) {
                freshOk[r] = false;
            }
        }
        // Lock (or create) the rows in their order and read what they hold.
        PackedRows keys;
        for (size_t r = 0; r < rows.size(); ++r) {
            keys.field(rows[r].ckUtf8);
            keys.field(rows[r].codeUtf8);
            if (freshOk[r])
                packValues(keys, fresh[r]);
            else
                keys.field(QByteArray());
            keys.endRecord();
        }
        db::Query lock(conn, lockSql());
        size_t next = 0;
        for (int run = 0; run < keys.runs(); ++run) {
            keys.bind(lock, run);
            lock.open();
            for (int i = 0; i < lock.recordCount(); ++i, ++next) {
                if (next >= rows.size())
                    throw std::logic_error("PostStockLines: more stock rows locked than asked for");
                rows[next].balance.qty = lock.value(i, 0).asDecimal();  // NULL reads as 0
                rows[next].balance.price = lock.value(i, 1).asDecimal();
                rows[next].found = int(lock.value(i, 2).asInt());
            }
            lock.close();
        }
        if (next != rows.size())
            throw std::logic_error("PostStockLines: not every stock row was locked");
    }

    // The rules in posting order, on the values as they stand after the postings before.
    changes.reserve(postings.size());
    for (size_t i = 0; i < postings.size(); ++i)
        changes.push_back(applyTo(rows[rowOf[i]], postings[i]));
    for (const RowState &r : rows)
        if (r.found != 0 && r.found != 1)
            throw std::logic_error("PostStockLines: a missing stock row was not created");

    // Each row that existed written once, in the same order; the created ones already hold
    // these values.
    PackedRows values;
    int64_t toWrite = 0;
    for (const RowState &r : rows) {
        if (r.found != 1)
            continue;
        values.field(r.ckUtf8);
        values.field(r.codeUtf8);
        packValues(values, r);
        values.endRecord();
        ++toWrite;
    }
    if (toWrite > 0) {
        db::Query write(conn, writeSql());
        int64_t written = 0;
        for (int run = 0; run < values.runs(); ++run) {
            values.bind(write, run);
            write.open();
            written += write.value(0, 0).asInt();
            write.close();
        }
        if (written != toWrite)
            throw std::logic_error("PostStockLines: a locked stock row could not be written");
    }
    return changes;
}

} // namespace

// ---- Rule use by bill kind ------------------------------------------------------------------

namespace {

// Column list without repeats, and where each name landed.
struct Columns
{
    QStringList names;
    int add(const QString &n)
    {
        const int i = int(names.indexOf(n));
        if (i >= 0)
            return i;
        names << n;
        return int(names.size()) - 1;
    }
};

const char *const kGoodsColumns[] = {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR"};

// Where a step finds its values in a row of the head or line query.
struct StepCols
{
    int warehouse = -1;   // in the head query unless the step takes the line's warehouse
    int price = -1;
    int money = -1;
};

StockLine goodsFrom(const db::Query &q, int row, const int goods[7], int qtyCol)
{
    StockLine l;
    l.spCode = q.value(row, goods[0]).asString().trimmed();
    l.spName = q.value(row, goods[1]).asString().trimmed();
    l.spKg = q.value(row, goods[2]).asString().trimmed();
    l.spDw = q.value(row, goods[3]).asString().trimmed();
    l.spSn = q.value(row, goods[4]).asString().trimmed();
    l.spPinpai = q.value(row, goods[5]).asString().trimmed();
    l.spColor = q.value(row, goods[6]).asString().trimmed();
    l.qty = q.value(row, qtyCol).asDecimal();
    return l;
}

} // namespace

const bills::BillKind &PostingFor(bills::BillKindId kind)
{
    const bills::BillKind &k = bills::KindOf(kind);
    if (!k.movesStock())
        throw std::invalid_argument("PostingFor: this kind of bill moves no stock");
    return k;
}

int PostBillLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode, PostDirection dir)
{
    const bills::BillKind &k = PostingFor(kind);
    const QString code = billCode.trimmed();
    const bool audit = dir == PostDirection::Audit;

    db::Transaction tr(conn);
    std::vector<StockPosting> postings;

    // The text columns of the lines, read cut to the longest value the bill holds: a fetch then
    // brings hundreds of lines at a time instead of a few dozen of the declared widths.
    QStringList lineTexts;
    for (const char *g : kGoodsColumns)
        lineTexts << QLatin1String(g);
    for (const PostingStep &s : k.lineSteps)
        if (s.warehouseFromLine && !lineTexts.contains(QLatin1String(s.warehouseColumn)))
            lineTexts << QLatin1String(s.warehouseColumn);
    QStringList lengths;
    for (const QString &c : lineTexts)
        lengths << QStringLiteral("COALESCE(CHAR_LENGTH(%1), 0)").arg(c);

    // The head: warehouses of head-warehouse steps, the product of assembly bills, and the
    // longest line text.
    Columns headCols;
    std::vector<StepCols> lineStepHead(k.lineSteps.size());
    for (size_t i = 0; i < k.lineSteps.size(); ++i)
        if (!k.lineSteps[i].warehouseFromLine)
            lineStepHead[i].warehouse = headCols.add(QLatin1String(k.lineSteps[i].warehouseColumn));
    StepCols headStepCols;
    int headGoods[7] = {};
    int headQty = -1;
    if (k.hasHeadStep) {
        headStepCols.warehouse = headCols.add(QLatin1String(k.headStep.warehouseColumn));
        for (int g = 0; g < 7; ++g)
            headGoods[g] = headCols.add(QLatin1String(kGoodsColumns[g]));
        headQty = headCols.add(QStringLiteral("SPQTY"));
        if (k.headStep.priceColumn) {
            headStepCols.price = headCols.add(QLatin1String(k.headStep.priceColumn));
            headStepCols.money = headCols.add(QLatin1String(k.headStep.moneyColumn));
        }
    }
    const int textLenCol = int(headCols.names.size());
    db::Query head(conn, QStringLiteral("SELECT ") + headCols.names.join(QStringLiteral(", ")) +
                             (headCols.names.isEmpty() ? QString() : QStringLiteral(", ")) +
                             QStringLiteral("(SELECT MAX(MAXVALUE(") + lengths.join(QStringLiteral(", ")) +
                             QStringLiteral(")) FROM ") + k.lineTable +
                             QStringLiteral(" WHERE BILLCODE=H.BILLCODE) FROM ") + k.headTable +
                             QStringLiteral(" H WHERE BILLCODE=:C"));
    head.setParam(QStringLiteral("C"), code);
    head.open();
    if (head.recordCount() == 0)
        throw std::runtime_error("单据不存在，原因：没保存或已被删除。");
    const int textLen = std::max<int>(1, int(head.value(0, textLenCol).asInt()));

    if (k.hasHeadStep) {
        StockPosting p;
        p.line = goodsFrom(head, 0, headGoods, headQty);
        p.line.ckName = head.value(0, headStepCols.warehouse).asString().trimmed();
        if (headStepCols.price >= 0) {
            p.line.price = head.value(0, headStepCols.price).asDecimal();
            p.line.money = head.value(0, headStepCols.money).asDecimal();
        }
        p.rule = audit ? k.headStep.audit : k.headStep.unaudit;
        postings.push_back(std::move(p));
    }

    Columns lineCols;
    QStringList lineSelect;
    auto addLineCol = [&](const QString &c) {
        const int before = int(lineCols.names.size());
        const int i = lineCols.add(c);
        if (i == before)
            lineSelect << (lineTexts.contains(c) ? QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(c).arg(textLen) : c);
        return i;
    };
    int goods[7];
    for (int g = 0; g < 7; ++g)
        goods[g] = addLineCol(QLatin1String(kGoodsColumns[g]));
    const int qtyCol = addLineCol(QStringLiteral("SPQTY"));
    std::vector<StepCols> stepCols(k.lineSteps.size());
    for (size_t i = 0; i < k.lineSteps.size(); ++i) {
        const PostingStep &s = k.lineSteps[i];
        if (s.warehouseFromLine)
            stepCols[i].warehouse = addLineCol(QLatin1String(s.warehouseColumn));
        if (s.priceColumn) {
            stepCols[i].price = addLineCol(QLatin1String(s.priceColumn));
            stepCols[i].money = addLineCol(QLatin1String(s.moneyColumn));
        }
    }
    QStringList headWarehouse;
    for (size_t i = 0; i < k.lineSteps.size(); ++i)
        headWarehouse << (k.lineSteps[i].warehouseFromLine
                              ? QString()
                              : head.value(0, lineStepHead[i].warehouse).asString().trimmed());

    db::Query lines(conn, QStringLiteral("SELECT ") + lineSelect.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + k.lineTable +
                              QStringLiteral(" WHERE BILLCODE=:C ORDER BY SH"));
    lines.setFetchMode(db::FetchMode::All);
    lines.setParam(QStringLiteral("C"), code);
    lines.open();
    const int n = lines.recordCount();
    postings.reserve(postings.size() + size_t(n) * k.lineSteps.size());
    for (int r = 0; r < n; ++r) {
        const StockLine l = goodsFrom(lines, r, goods, qtyCol);
        for (size_t i = 0; i < k.lineSteps.size(); ++i) {
            const PostingStep &s = k.lineSteps[i];
            const StepCols &sc = stepCols[i];
            StockPosting p;
            p.line = l;
            p.line.ckName = s.warehouseFromLine ? lines.value(r, sc.warehouse).asString().trimmed()
                                                : headWarehouse[int(i)];
            if (sc.price >= 0) {
                p.line.price = lines.value(r, sc.price).asDecimal();
                p.line.money = lines.value(r, sc.money).asDecimal();
            }
            p.rule = audit ? s.audit : s.unaudit;
            postings.push_back(std::move(p));
        }
    }
    lines.close();
    head.close();
    PostStockLines(conn, postings);
    tr.commit();
    return int(postings.size());
}

} // namespace inventory
