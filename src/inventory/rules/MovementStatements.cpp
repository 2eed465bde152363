/*
 * Describes stock movements in tables of branches, one per posting of a bill kind, and turns them
 * into statements: the ledgers list bill by bill, the in and out summary totals per goods and
 * warehouse. The summary can be selected from the bills, selected from the movement journal, or
 * worked out in memory by InOutSumTable::load(). Column names, parameter names and captions come
 * from the same branch tables as the SQL, so a statement must be used with the parameter lists of
 * its own family. Whether a posting adds or takes is decided by the bill kind's stock rule or the
 * journal's sign, not by the branch tables.
 */
#include "inventory/rules/MovementStatements.h"

#include "core/rules/BillKinds.h"
#include "core/rules/MovementJournal.h"
#include "core/rules/SqlText.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <future>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace inventory {

namespace {

using bills::BillKindId;
using bills::StockRule;

using Posting = MovementPosting;

// Finds the rule set behind a posting. The returned reference points into the bill kind table. A
// posting that its kind does not have is a mistake in the branch tables and throws, so it cannot
// read past lineSteps.
const bills::PostingStep &stepOf(const Posting &p)
{
    const bills::BillKind &k = bills::KindOf(p.kind);
    if (p.head) {
        if (!k.hasHeadStep)
            throw std::logic_error("bill kind without a head posting");
        return k.headStep;
    }
    if (p.step < 0 || p.step >= int(k.lineSteps.size()))
        throw std::logic_error("bill kind without that line posting");
    return k.lineSteps[size_t(p.step)];
}

// The posting adds to the stock at audit.
bool addsStock(const Posting &p)
{
    // Every rule other than these two counts as taking from the stock, so a new adding rule has to
    // be named here or its quantities get the wrong sign.
    const StockRule r = stepOf(p).audit;
    return r == StockRule::Receipt || r == StockRule::IssueReversal;
}

// The warehouse the posting moves: a head column, or the line's own.
QString warehouseOf(const Posting &p)
{
    const bills::PostingStep &s = stepOf(p);
    // A head posting reads the head even if its step names a line warehouse, because fromWhere()
    // gives such a posting no alias b.
    return (s.warehouseFromLine && !p.head ? QStringLiteral("b.") : QStringLiteral("a.")) +
           CheckedIdentifier(QString::fromLatin1(s.warehouseColumn));
}

// "FROM <head> a [<headJoin>], <lines> b" (the head alone for a head posting) and the join, kind
// and date terms. headJoin joins a master record to the head ("LEFT JOIN ... ON ...").
QString fromWhere(const Posting &p, const QString &headJoin, const QString &auditTerm, const QString &p1,
                  const QString &p2)
{
    const bills::BillKind &k = bills::KindOf(p.kind);
    QString sql = QStringLiteral(" FROM ") + CheckedIdentifier(k.headTable) + QStringLiteral(" a");
    // The join has to stand directly behind the head. An explicit JOIN binds before the comma, so
    // after ", lines b" its ON clause could no longer refer to a.
    if (!headJoin.isEmpty())
        sql += QLatin1Char(' ') + headJoin;
    QStringList terms;
    // A head posting leaves the lines out. Joined to them, the head's quantity would come once per
    // line: 5 assembled pieces with three parts lines would count as 15.
    if (!p.head) {
        sql += QStringLiteral(", ") + CheckedIdentifier(k.lineTable) + QStringLiteral(" b");
        terms << QStringLiteral("a.BillCode=b.BillCode");
    }
    if (k.hasBillType()) {
        // The kind's own BILLTYPE value from the kind table, never outside text.
        const QString type = k.billType.asString();
        // The value is written between quotes into the text, so a quote or blank inside it must
        // not get this far.
        if (!IsSqlIdentifier(type))
            throw std::logic_error("bill type is not a plain word");
        terms << QStringLiteral("a.billtype='%1'").arg(type);
    }
    // The ledgers pass no audit term and list bills in either state; the bill summary passes
    // a.ISSH=TRUE.
    if (!auditTerm.isEmpty())
        terms << auditTerm;
    terms << QStringLiteral("a.dDate BETWEEN :%1 AND :%2").arg(CheckedIdentifier(p1), CheckedIdentifier(p2));
    return sql + QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

QString label(const char *text)
{
    // The cast gives the column one type in every branch of the union, whatever the length of the
    // label.
    return QStringLiteral("CAST('%1' AS VARCHAR(20))").arg(QString::fromUtf8(text));
}

// A quantity or amount with the posting's sign: as stored when it adds, else negated with a
// missing value counted as 0.
QString signedValue(const Posting &p, const QString &column, bool nullAsZeroWhenAdding = false)
{
    // For a stored 5 an adding posting gives 5 and a taking one -5. A stored NULL gives 0 when
    // taking; when adding it stays NULL unless the caller asks for 0.
    const QString src = (p.head ? QStringLiteral("a.") : QStringLiteral("b.")) + column;
    if (addsStock(p))
        return nullAsZeroWhenAdding ? QStringLiteral("COALESCE(%1,0)").arg(src) : src;
    return QStringLiteral("(0-COALESCE(%1,0))").arg(src);
}

struct LedgerBranch
{
    // Braces in the tables below fill kind, head and step in that order: {I::DB, false, 1} is the
    // second line posting of the kind, {I::ZZ, true} its head posting.
    Posting posting;
    const char *label;
    // Parameter names without the colon. Each branch has its own pair, so the caller has to bind
    // every name of LedgerBeginParams() and LedgerEndParams(), even when all periods are equal.
    const char *p1;
    const char *p2;
};

const std::vector<LedgerBranch> &stockBranches()
{
    using I = BillKindId;
    // A bill that moves two things has two branches: a transfer has two line postings under one
    // label, while assembly and dismantling post the product from the head and the parts from the
    // lines, under different labels.
    static const std::vector<LedgerBranch> v = {
        {{I::JH}, "采购入库单", "CKJHDate1", "CKJHDate2"},
        {{I::TH}, "采购退货单", "CKTHDate1", "CKTHDate2"},
        {{I::XS}, "销售送货单", "SXCHDate1", "SXCHDate2"},
        {{I::XT}, "销售退货单", "SXTHDate1", "SXTHDate2"},
        {{I::LR}, "领用出库单", "LRCHDate1", "LRCHDate2"},
        {{I::LT}, "领用退回单", "LRTHDate1", "LRTHDate2"},
        {{I::SC}, "生产入库单", "SCRKDate1", "SCRKDate2"},
        {{I::DB, false, 0}, "仓库调货单", "CKDBDate1", "CKDBDate2"},
        {{I::DB, false, 1}, "仓库调货单", "CKDBDate11", "CKDBDate22"},
        {{I::ZZ, true}, "产品组装入库", "SPZZDate11", "SPZZDate22"},
        {{I::CX, true}, "产品拆卸出库", "SPCXDate11", "SPCXDate22"},
        {{I::ZZ}, "物料组装出库", "SPZZDate1", "SPZZDate2"},
        {{I::CX}, "物料拆卸入库", "SPCXDate1", "SPCXDate2"},
        {{I::RK}, "其它入库单", "SPRKDate1", "SPRKDate2"},
        {{I::CK}, "其它出库单", "SPCKDate1", "SPCKDate2"},
        {{I::PD}, "仓库盘点单", "KCPDDate1", "KCPDDate2"},
    };
    return v;
}

const std::vector<LedgerBranch> &partnerBranches()
{
    using I = BillKindId;
    // Each kind listed here must have the partner columns that partnerBranch() reads from its
    // head, CusCode and CusName among them.
    static const std::vector<LedgerBranch> v = {
        {{I::JH}, "采购入库单", "CKJHDate1", "CKJHDate2"}, {{I::TH}, "采购退货单", "CKTHDate1", "CKTHDate2"},
        {{I::XS}, "销售送货单", "SXCHDate1", "SXCHDate2"}, {{I::XT}, "销售退货单", "SXTHDate1", "SXTHDate2"},
        {{I::RK}, "其它入库单", "SPRKDate1", "SPRKDate2"}, {{I::CK}, "其它出库单", "SPCKDate1", "SPCKDate2"},
    };
    return v;
}

const std::vector<LedgerBranch> &deptBranches()
{
    using I = BillKindId;
    // Each kind listed here must have a DeptID in its head, which deptBranch() joins and selects.
    static const std::vector<LedgerBranch> v = {
        {{I::LR}, "领用出库单", "LRCHDate1", "LRCHDate2"},
        {{I::LT}, "领用退回单", "LRTHDate1", "LRTHDate2"},
        {{I::SC}, "生产入库单", "SCRKDate1", "SCRKDate2"},
    };
    return v;
}

const std::vector<LedgerBranch> &branchesOf(Ledger l)
{
    // The switch has no default; Stock, and any value outside the enumeration, ends at the stock
    // branches.
    switch (l) {
    case Ledger::Partner:
        return partnerBranches();
    case Ledger::Dept:
        return deptBranches();
    case Ledger::Stock:
        break;
    }
    return stockBranches();
}

QString goodsColumns(const Posting &p)
{
    // Both aliases give the same columns in the same order. UNION ALL matches columns by position,
    // so a different order for head postings would put texts under the wrong names.
    const QString g = p.head ? QStringLiteral("a.") : QStringLiteral("b.");
    return QStringLiteral("%1SpCode, %1SpName, %1SpKg, %1Spdw, %1SpColor, %1SpPinPai, %1SpSn").arg(g);
}

QString stockBranch(const LedgerBranch &b)
{
    const Posting &p = b.posting;
    // Only head postings ask for NULL as 0. A line receipt with a NULL quantity keeps it in the
    // ledger.
    return QStringLiteral("SELECT ") + warehouseOf(p) + QStringLiteral(" AS ckname, a.BillCode, a.dDate, a.BillMan, ") +
           label(b.label) + QStringLiteral(" AS sType, a.ISSH, ") + signedValue(p, QStringLiteral("SpQty"), p.head) +
           QStringLiteral(" AS SpQty, ") + goodsColumns(p) + fromWhere(p, {}, {}, b.p1, b.p2);
}

QString partnerBranch(const LedgerBranch &b)
{
    const Posting &p = b.posting;
    // Goods bills carry an order code and a discount; other receipts and issues have neither.
    const bool goodsBill = p.kind == BillKindId::JH || p.kind == BillKindId::TH || p.kind == BillKindId::XS ||
                           p.kind == BillKindId::XT;
    // Every branch has to yield the same number of columns with matching types. Where a kind has
    // no such column, a cast constant fills the place, and JKPrice repeats the price, as a factor
    // of 1 implies.
    return QStringLiteral("SELECT ") + warehouseOf(p) + QStringLiteral(" AS ckname, a.BillCode, a.CusCode, a.CusName, ") +
           (goodsBill ? QStringLiteral("a.DBillCode") : QStringLiteral("CAST('' AS VARCHAR(1000))")) +
           QStringLiteral(" AS DBillCode, a.MyBillCode, a.dDate, a.BillMan, ") + label(b.label) +
           QStringLiteral(" AS sType, a.ISSH, a.SHMAN, ") + signedValue(p, QStringLiteral("SpQty")) +
           QStringLiteral(" AS SpQty, b.SpCode, b.SpName, b.SpPrice, ") +
           (goodsBill ? QStringLiteral("b.JK, b.JKPrice") : QStringLiteral("CAST(1 AS NUMERIC(18,4)) AS JK, b.SpPrice AS JKPrice")) +
           QStringLiteral(", ") + signedValue(p, QStringLiteral("SpMoney")) +
           QStringLiteral(" AS SpMoney, b.SpNote, b.SpKg, b.Spdw, b.SpColor, b.SpPinPai, b.SpSn") +
           fromWhere(p, {}, {}, b.p1, b.p2);
}

QString deptBranch(const LedgerBranch &b)
{
    const Posting &p = b.posting;
    // A bill whose department record is gone is still listed, under its department's code.
    return QStringLiteral("SELECT COALESCE(c.ClassName, CAST(a.DeptID AS VARCHAR(20))) AS ClassName, ") +
           warehouseOf(p) +
           QStringLiteral(" AS ckname, a.BillCode, a.dDate, a.BillMan, ") + label(b.label) +
           QStringLiteral(" AS sType, a.ISSH, a.SHMAN, a.MyBillCode, ") + signedValue(p, QStringLiteral("SpQty")) +
           QStringLiteral(" AS SpQty, b.SpCode, b.SpName, b.SpPrice, ") + signedValue(p, QStringLiteral("SpMoney")) +
           QStringLiteral(" AS SpMoney, b.SpNote, b.SpKg, b.Spdw, b.SpColor, b.SpPinPai, b.SPSN, a.DeptID") +
           fromWhere(p, QStringLiteral("LEFT JOIN ZlEmployeeClass c ON c.ID=a.DeptID"), {}, b.p1, b.p2);
}

// ---- Summary -------------------------------------------------------------------------------------

struct SumBranch
{
    // The summary's tables pair parameter names with postings differently from the ledgers:
    // SPZZDATE1 belongs to the head posting here, to the line posting there. Take the names from
    // the table whose statement is being run.
    Posting posting;
    // The prefix is the link between the statements, load() and InOutSumColumns(); it must be
    // unique, since movementColumns() and sumBranch() find a movement by comparing it.
    const char *prefix;  // "CKJH": its columns CKJHQTY and CKJHMONEY
    // When false no MONEY column exists at all, and totalOf() leaves the movement out of the money
    // totals.
    bool hasMoney;
    const char *p1;
    const char *p2;
    const char *name;    // the word the window's captions start with: "采购进货"
    bool summed;         // the window's footer sums its columns
};

// In the order the summary window shows the movements.
const std::vector<SumBranch> &sumBranches()
{
    using I = BillKindId;
    static const std::vector<SumBranch> v = {
        {{I::JH}, "CKJH", true, "CKJHDATE1", "CKJHDATE2", "采购进货", true},
        {{I::TH}, "CKTH", true, "CKTHDATE1", "CKTHDATE2", "采购退货", true},
        {{I::XS}, "SXCH", true, "SXCHDATE1", "SXCHDATE2", "销售出货", true},
        {{I::XT}, "SXTH", true, "SXTHDATE1", "SXTHDATE2", "销售退货", true},
        {{I::RK}, "SPRK", true, "SPRKDATE1", "SPRKDATE2", "其它入库", true},
        {{I::CK}, "SPCK", true, "SPCKDATE1", "SPCKDATE2", "其它出库", true},
        {{I::LR}, "LRCH", true, "LRCHDATE1", "LRCHDATE2", "领用出库", true},
        {{I::LT}, "LRTH", true, "LRTHDATE1", "LRTHDATE2", "领用退回", true},
        {{I::SC}, "SCRK", true, "SCRKDATE1", "SCRKDATE2", "生产入库", true},
        {{I::PD}, "KCPD", false, "KCPDDATE1", "KCPDDATE2", "盘点损溢", true},
        {{I::DB, false, 0}, "CKDBIN", true, "CKDBDATE1", "CKDBDATE2", "调货入库", true},
        {{I::DB, false, 1}, "CKDBOUT", true, "CKDB2DATE1", "CKDB2DATE2", "调货出库", true},
        {{I::ZZ, true}, "SPZZIN", true, "SPZZDATE1", "SPZZDATE2", "组装入库", false},
        {{I::ZZ}, "SPZZOUT", true, "SPZZDATE11", "SPZZDATE22", "组装出库", false},
        {{I::CX}, "SPCXIN", true, "SPCXDATE11", "SPCXDATE22", "拆卸入库", false},
        {{I::CX, true}, "SPCXOUT", true, "SPCXDATE1", "SPCXDATE2", "拆卸出库", false},
    };
    return v;
}

// The movement columns in the order every branch selects them.
QStringList movementColumns()
{
    static const char *order[] = {"CKJH", "CKTH", "SPZZIN", "SPZZOUT", "SPCXOUT", "SPCXIN", "SCRK", "LRTH",
                                  "LRCH", "SXCH", "SXTH", "SPRK", "SPCK", "CKDBIN", "CKDBOUT", "KCPD"};
    // With the present tables this gives 31 names: 16 quantities and 15 amounts, KCPD having no
    // amount. load() uses the positions in this list as indexes into a row's numbers.
    QStringList cols;
    const auto add = [&cols](const SumBranch &b) {
        cols << QString::fromLatin1(b.prefix) + QStringLiteral("QTY");
        if (b.hasMoney)
            cols << QString::fromLatin1(b.prefix) + QStringLiteral("MONEY");
    };
    for (const char *prefix : order)
        for (const SumBranch &b : sumBranches())
            if (qstrcmp(b.prefix, prefix) == 0)
                add(b);
    // A movement not in that order comes last.
    for (const SumBranch &b : sumBranches())
        if (std::none_of(std::begin(order), std::end(order), [&b](const char *p) { return qstrcmp(b.prefix, p) == 0; }))
            add(b);
    return cols;
}

QString sumBranch(const SumBranch &b)
{
    const Posting &p = b.posting;
    const QString src = p.head ? QStringLiteral("a.") : QStringLiteral("b.");
    const QString own = QString::fromLatin1(b.prefix);
    QStringList cols;
    // Each branch fills its own one or two columns and puts 0 in the others, so that all branches
    // have the same shape for the union. The values are summed as stored, without a sign; the
    // direction comes in only with totalOf().
    for (const QString &c : movementColumns()) {
        if (c == own + QStringLiteral("QTY"))
            cols << QStringLiteral("SUM(COALESCE(%1SPQTY,0)) AS %2").arg(src, c);
        else if (c == own + QStringLiteral("MONEY"))
            cols << QStringLiteral("SUM(COALESCE(%1SPMONEY,0)) AS %2").arg(src, c);
        else
            cols << QStringLiteral("CAST(0 AS NUMERIC(18,4)) AS %1").arg(c);
    }
    const QString ck = warehouseOf(p);
    // The warehouse expression appears in the select list and in the grouping and must be the same
    // text in both.
    return QStringLiteral("SELECT %1SPCODE AS SPCODE, %2 AS CKNAME, ").arg(src, ck) + cols.join(QStringLiteral(", ")) +
           fromWhere(p, {}, QStringLiteral("a.ISSH=TRUE"), b.p1, b.p2) +
           QStringLiteral(" GROUP BY %1SPCODE, %2").arg(src, ck);
}

// "T.A+T.B+..." over the quantity (or money) columns of the postings that add to the stock (or
// take from it): in and out follow the posting rules, so in - out is the stock's change.
QString totalOf(bool adding, const char *suffix)
{
    QStringList terms;
    for (const SumBranch &b : sumBranches()) {
        if (addsStock(b.posting) != adding)
            continue;
        // Naming a MONEY column the branches do not select would make the whole statement invalid.
        if (qstrcmp(suffix, "MONEY") == 0 && !b.hasMoney)
            continue;
        // The sum of columns within a row cannot become NULL, because sumBranch() puts a number
        // into each of them.
        terms << QStringLiteral("T.") + QString::fromLatin1(b.prefix) + QString::fromLatin1(suffix);
    }
    return QStringLiteral("SUM(") + terms.join(QLatin1Char('+')) + QLatin1Char(')');
}

// The stock summary's result columns, over its totals T, the stock row S and the goods record G
// (the goods texts of the record, or of the stock row when the record is gone).
QStringList sumResultColumns()
{
    QStringList outer;
    // The order here is free for the SQL, but both summary statements share it, so their results
    // have the same columns and a reader can use either.
    outer << QStringLiteral("T.SPCODE");
    for (const char *c : {"SPNAME", "SPKG", "SPDW", "SPCOLOR", "SPPINPAI", "SPSN"})
        outer << QStringLiteral("COALESCE(G.%1, S.%1) AS %1").arg(QString::fromLatin1(c));
    outer << QStringLiteral("T.CKNAME");
    for (const QString &c : movementColumns())
        outer << QStringLiteral("T.") + c;
    for (const char *c : {"RKQTY", "RKMONEY", "CKQTY", "CKMONEY", "THISQTY"})
        outer << QStringLiteral("T.") + QString::fromLatin1(c);
    // The stock as it is now, not as it was at the end of the period, so it need not agree with
    // THISQTY.
    outer << QStringLiteral("S.SPQTY AS NOWQTY");
    return outer;
}

} // namespace

QString LedgerSelect(Ledger ledger)
{
    QStringList parts;
    // The order of the branches is the order of the parameter lists. Each branch goes through one
    // builder per ledger, which is what keeps the columns of the union aligned.
    for (const LedgerBranch &b : branchesOf(ledger)) {
        switch (ledger) {
        case Ledger::Stock:
            parts << stockBranch(b);
            break;
        case Ledger::Partner:
            parts << partnerBranch(b);
            break;
        case Ledger::Dept:
            parts << deptBranch(b);
            break;
        }
    }
    return QStringLiteral("SELECT * FROM  (") + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") SPINOUT");
}

QStringList LedgerBeginParams(Ledger ledger)
{
    QStringList out;
    for (const LedgerBranch &b : branchesOf(ledger))
        out << QString::fromLatin1(b.p1);
    return out;
}

QStringList LedgerEndParams(Ledger ledger)
{
    QStringList out;
    for (const LedgerBranch &b : branchesOf(ledger))
        out << QString::fromLatin1(b.p2);
    return out;
}

QString InOutSumFromBillsSelect()
{
    // The movements are totalled per goods code and warehouse first; only then are the stock row
    // and the goods record joined. Grouping after the join would sort every movement row together
    // with the goods' wide texts.
    QStringList grouped;
    grouped << QStringLiteral("T.SPCODE") << QStringLiteral("T.CKNAME");
    for (const QString &c : movementColumns())
        grouped << QStringLiteral("SUM(T.%1) AS %1").arg(c);
    // Receipts of 10 and issues of 4 give RKQTY 10, CKQTY 4 and THISQTY 6. The balance is built
    // from the same two expressions, so it cannot drift from the totals beside it.
    const QString inQty = totalOf(true, "QTY"), outQty = totalOf(false, "QTY");
    grouped << inQty + QStringLiteral(" AS RKQTY") << totalOf(true, "MONEY") + QStringLiteral(" AS RKMONEY")
            << outQty + QStringLiteral(" AS CKQTY") << totalOf(false, "MONEY") + QStringLiteral(" AS CKMONEY")
            << inQty + QLatin1Char('-') + outQty + QStringLiteral(" AS THISQTY");
    QStringList branches;
    for (const SumBranch &b : sumBranches())
        branches << sumBranch(b);

    const QStringList outer = sumResultColumns();
    // The inner T is the union of movements, the outer T their totals. The join to STOCKINFO is an
    // inner one: goods that moved but have no stock row in that warehouse are not shown, while a
    // goods record that is gone only costs its texts.
    return QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ") +
           grouped.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + branches.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") T GROUP BY T.SPCODE, T.CKNAME) T"
                          " JOIN STOCKINFO S ON S.CKNAME=T.CKNAME AND S.SPCODE=T.SPCODE"
                          " LEFT JOIN ZLSPINFO G ON G.SPCODE=T.SPCODE");
}

QStringList InOutSumFromBillsBeginParams()
{
    QStringList out;
    for (const SumBranch &b : sumBranches())
        out << QString::fromLatin1(b.p1);
    return out;
}

QStringList InOutSumFromBillsEndParams()
{
    QStringList out;
    for (const SumBranch &b : sumBranches())
        out << QString::fromLatin1(b.p2);
    return out;
}

QString InOutSumSelect()
{
    // Three steps, the wide texts only in the last: the journal's audited postings of the period
    // totalled per warehouse key, goods key and posting (narrow rows, one sort of integers); those
    // totals laid out as the movement columns per warehouse and goods; then the keys' texts, the
    // stock row and the goods record joined to the result rows alone.
    QStringList kinds, pivot;
    for (const SumBranch &b : sumBranches()) {
        const bills::BillKind &k = bills::KindOf(b.posting.kind);
        // The journal numbers the head posting 0 and line postings from 1, so line step 0 of a
        // transfer is 1 and line step 1 is 2. load() uses the same mapping.
        const int step = b.posting.head ? 0 : b.posting.step + 1;
        const journal::JournalPosting &p = journal::JournalPostingOf(k.id, step);
        const QString kind = QString::number(p.journalKind);
        // Transfers, assembly and dismantling each have two branches but one journal kind, which
        // is needed only once in the IN list.
        if (!kinds.contains(kind))
            kinds << kind;
        const QString when = QStringLiteral("t.KIND = %1 AND t.STEP = %2").arg(p.journalKind).arg(p.step);
        const QString prefix = QString::fromLatin1(b.prefix);
        pivot << QStringLiteral("SUM(CASE WHEN %1 THEN t.Q ELSE 0 END) AS %2QTY").arg(when, prefix);
        if (b.hasMoney)
            pivot << QStringLiteral("SUM(CASE WHEN %1 THEN t.A ELSE 0 END) AS %2MONEY").arg(when, prefix);
    }
    // The totals go by the sign stored in the journal rows. Quantities carry no sign of their own
    // here: with signs 1 and -1, 10 in and 4 out give THISQTY 1*10 + -1*4 = 6.
    pivot << QStringLiteral("SUM(CASE WHEN t.PS > 0 THEN t.Q ELSE 0 END) AS RKQTY")
          << QStringLiteral("SUM(CASE WHEN t.PS > 0 THEN t.A ELSE 0 END) AS RKMONEY")
          << QStringLiteral("SUM(CASE WHEN t.PS < 0 THEN t.Q ELSE 0 END) AS CKQTY")
          << QStringLiteral("SUM(CASE WHEN t.PS < 0 THEN t.A ELSE 0 END) AS CKMONEY")
          << QStringLiteral("SUM(t.PS * t.Q) AS THISQTY");
    const QStringList outer = sumResultColumns();
    return QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM (SELECT sk.SPCODE, ck.CKNAME, p.* FROM (SELECT t.CKID, t.GOODSID, ") +
           pivot.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM (SELECT j.CKID, j.GOODSID, j.KIND, j.STEP, j.POSTSIGN AS PS, "
                          "SUM(COALESCE(j.QTY, 0)) AS Q, SUM(COALESCE(j.AMOUNT, 0)) AS A FROM MOVEJOURNAL j "
                          "WHERE j.KIND IN (") +
           kinds.join(QStringLiteral(", ")) +
           QStringLiteral(") AND j.ISSH = TRUE AND j.POSTSIGN <> 0 AND j.DDATE BETWEEN :SUMDATE1 AND :SUMDATE2 "
                          "GROUP BY j.CKID, j.GOODSID, j.KIND, j.STEP, j.POSTSIGN) t GROUP BY t.CKID, t.GOODSID) p "
                          "JOIN MOVEKEYSP sk ON sk.ID = p.GOODSID JOIN MOVEKEYCK ck ON ck.ID = p.CKID) T "
                          "JOIN STOCKINFO S ON S.CKNAME = T.CKNAME AND S.SPCODE = T.SPCODE "
                          "LEFT JOIN ZLSPINFO G ON G.SPCODE = T.SPCODE");
}

QString InOutSumTail()
{
    // All grouping is closed inside the subqueries, so the statement needs no text after its last
    // join.
    return {};
}

QStringList InOutSumBeginParams()
{
    // One pair of dates covers all movements, because the journal holds them in one table; the
    // statement over the bills needs a pair per branch.
    return {QStringLiteral("SUMDATE1")};
}

QStringList InOutSumEndParams()
{
    return {QStringLiteral("SUMDATE2")};
}

std::vector<MovementPosting> LedgerPostings(Ledger ledger)
{
    std::vector<MovementPosting> out;
    // Same order as the branches of LedgerSelect() and the parameter lists.
    for (const LedgerBranch &b : branchesOf(ledger))
        out.push_back(b.posting);
    return out;
}

std::vector<InOutSumColumn> InOutSumColumns()
{
    std::vector<InOutSumColumn> out;
    // Runs once for the movements the footer sums and once for the others; the flag also chooses
    // the wording of the captions, so both kinds can be told apart by title.
    const auto movements = [&out](bool summed) {
        const QString qty = summed ? QStringLiteral("总数量") : QStringLiteral("数量汇总");
        const QString amount = summed ? QStringLiteral("总金额") : QStringLiteral("金额汇总");
        for (const SumBranch &b : sumBranches()) {
            if (b.summed != summed)
                continue;
            const QString prefix = QString::fromLatin1(b.prefix), name = QString::fromUtf8(b.name);
            out.push_back({prefix + QStringLiteral("QTY"), name + qty, false, summed, b.posting});
            if (b.hasMoney)
                out.push_back({prefix + QStringLiteral("MONEY"), name + amount, true, summed, b.posting});
        }
    };
    struct Total
    {
        const char *field, *title;
        bool money;
    };
    static const Total totals[] = {{"RKQTY", "本期入库总数量", false}, {"RKMONEY", "本期入库总金额", true},
                                   {"CKQTY", "本期出库总数量", false}, {"CKMONEY", "本期出库总金额", true},
                                   {"THISQTY", "本期结余总数量", false}, {"NOWQTY", "现有库存数量", false}};
    // The display order: 23 summed movement columns, the 6 totals, then the 8 of assembly and
    // dismantling, 37 in all. It differs from movementColumns(), so columns have to be matched by
    // field name, not by position.
    movements(true);
    // A total belongs to no single posting, hence the empty optional.
    for (const Total &t : totals)
        out.push_back({QString::fromLatin1(t.field), QString::fromUtf8(t.title), t.money, true, std::nullopt});
    movements(false);
    return out;
}

QStringList InOutSumQtyFields()
{
    // Includes the totals, the balance and the current stock, not just the movements.
    QStringList out;
    for (const InOutSumColumn &c : InOutSumColumns())
        if (!c.money)
            out << c.field;
    return out;
}

QStringList InOutSumMoneyFields()
{
    QStringList out;
    for (const InOutSumColumn &c : InOutSumColumns())
        if (c.money)
            out << c.field;
    return out;
}

} // namespace inventory

// ---- The summary worked out in the program ----------------------------------------------------

namespace inventory {

namespace {

// storedValue() relies on this order: column 0 is the code, 1 to 6 the other goods texts, 7 the
// warehouse.
const char *const kTextFields[] = {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPCOLOR", "SPPINPAI", "SPSN", "CKNAME"};
// load() writes these at the index after the last movement and the four that follow, in this
// order.
const char *const kTotalFields[] = {"RKQTY", "RKMONEY", "CKQTY", "CKMONEY", "THISQTY"};

// Texts compare as the database compares them: trailing blanks do not count.
QString keyText(const QString &s)
{
    // Only blanks at the end go: "A1  " becomes "A1", while " A1" stays as it is. Both sides of a
    // lookup must pass through here, or a padded code would not find its key.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == s.size() ? s : s.left(n);
}

[[noreturn]] void tooLarge()
{
    throw std::overflow_error(QStringLiteral("汇总数量或金额超出可显示的范围（18 位数字、4 位小数）。").toStdString());
}

void add(int64_t &to, int64_t v)
{
    // The builtin stores its result in the target even when it reports an overflow, so the number
    // is spoiled once this throws. load() then never reaches setOpen(true), and its next run
    // begins with close().
    if (__builtin_add_overflow(to, v, &to) || to > db::Decimal4::max().raw() || to < db::Decimal4::min().raw())
        tooLarge();
}

} // namespace

InOutSumTable::InOutSumTable(QObject *parent) : db::DataSet(parent) {}

InOutSumTable::~InOutSumTable() = default;

void InOutSumTable::close()
{
    db::DataSet::close();
    // Swapping with an empty container gives the memory back at once; clear() may keep the
    // capacity of a large result.
    std::vector<Row>().swap(m_rows);
    std::vector<std::array<QString, 7>>().swap(m_goods);
    QStringList().swap(m_warehouses);
    std::vector<std::array<QString, 6>>().swap(m_own);
    std::vector<std::unique_ptr<int64_t[]>>().swap(m_blocks);
}

int64_t *InOutSumTable::numbers(size_t row) const
{
    // Rows lie in blocks of kBlockRows, each row m_numberCount numbers wide. If a block held 1000
    // rows of 37 numbers, row 2005 would be in block 2 at offset 5 * 37 = 185. A pointer stays
    // valid while m_blocks grows, because only the owning pointers move.
    return m_blocks[row / kBlockRows].get() + (row % kBlockRows) * size_t(m_numberCount);
}

db::Value InOutSumTable::storedValue(int row, int col) const
{
    const Row &r = m_rows[size_t(row)];
    if (col < 8) {
        // The own texts leave out the code, so column 1 is entry 0 there but entry 1 among the
        // goods' texts. A row without own texts (-1) reads those shared by all rows of the goods.
        const QString &t = col == 0   ? m_goods[size_t(r.goods)][0]
                           : col == 7 ? m_warehouses.at(r.warehouse)
                           : r.own >= 0 ? m_own[size_t(r.own)][size_t(col) - 1]
                                        : m_goods[size_t(r.goods)][size_t(col)];
        return t.isNull() ? db::Value() : db::Value(t);
    }
    // Numbers begin at column 8. The last is the current stock, kept as a plain integer, so its
    // NULL has to come from the row's flag.
    const int n = col - 8;
    if (n == m_numberCount - 1 && r.nowNull)
        return {};
    return db::Value(db::Decimal4::fromRaw(numbers(size_t(row))[n]));
}

// Fills the table in four stages: a second thread totals the journal, this thread reads keys,
// goods and stock, the two are matched by warehouse and goods key, and the kept rows are packed
// together. The condition restricts the stock rows, not the journal, so the totals of other goods
// are worked out too and dropped at the match.
void InOutSumTable::load(db::Connection &conn, const QDate &begin, const QDate &end, const QString &condition,
                         const std::vector<std::pair<QString, db::Value>> &params)
{
    close();
    // The number fields: each posting's quantity and amount, the totals in and out, the balance and
    // the current stock. Where each (kind, step) of the journal lands, and its sign.
    const QStringList moves = movementColumns();
    struct Target
    {
        // Indexes into a row's numbers; a money index of -1 marks a movement without an amount.
        int qty = -1, money = -1;
        bool in = true;
    };
    std::map<std::pair<int, int>, Target> targets;
    QStringList kinds;
    for (const SumBranch &b : sumBranches()) {
        const journal::JournalPosting &p =
            journal::JournalPostingOf(b.posting.kind, b.posting.head ? 0 : b.posting.step + 1);
        Target t;
        t.qty = int(moves.indexOf(QString::fromLatin1(b.prefix) + QStringLiteral("QTY")));
        if (b.hasMoney)
            t.money = int(moves.indexOf(QString::fromLatin1(b.prefix) + QStringLiteral("MONEY")));
        t.in = p.sign > 0;
        // Keyed by the journal's own kind and step, so each grouped row finds its columns with one
        // lookup.
        targets[{p.journalKind, p.step}] = t;
        if (!kinds.contains(QString::number(p.journalKind)))
            kinds << QString::number(p.journalKind);
    }
    // With 31 movement columns the totals take 31 to 35 and the current stock 36, which makes 37
    // numbers a row.
    const int totals = int(moves.size());  // RKQTY at totals, RKMONEY, CKQTY, CKMONEY, THISQTY
    m_numberCount = totals + 6;            // ... and NOWQTY last

    // Two things at once: the period's totals per warehouse and goods key (a row each, in blocks
    // that never move) on a connection of the table's own, and here the keys' texts, the goods
    // records and the stock rows the panel's condition leaves.
    db::Connection &side = m_side.openOn(conn.params());
    // The two threads each need a connection of their own, since their queries run at the same
    // time.
    std::unordered_map<int64_t, size_t> rowOf;
    // Until the task has ended, rowOf, rows and m_blocks belong to it alone. This thread meanwhile
    // fills only the texts and the stock map.
    size_t rows = 0;
    // The async policy is stated because the default one may put the work off until get(), and the
    // two halves would then run one after the other.
    auto totalsDone = std::async(std::launch::async, [&] {
        db::Query q(side, QStringLiteral("SELECT CKID, GOODSID, KIND, STEP, SUM(COALESCE(QTY, 0)), "
                                            "SUM(COALESCE(AMOUNT, 0)) FROM MOVEJOURNAL WHERE KIND IN (%1) AND ISSH = TRUE "
                                            "AND POSTSIGN <> 0 AND DDATE BETWEEN :B AND :E GROUP BY 1, 2, 3, 4")
                                 .arg(kinds.join(QStringLiteral(", "))));
        q.setParam("B", begin);
        q.setParam("E", end);
        // Read once from first to last: no batch is kept.
        q.stream([&](int count) {
            for (int r = 0; r < count; ++r) {
                if (q.value(r, 0).isNull() || q.value(r, 1).isNull())
                    continue;  // a line without warehouse or goods has no stock row
                const auto t = targets.find({int(q.value(r, 2).asInt()), int(q.value(r, 3).asInt())});
                if (t == targets.end())
                    continue;
                // Warehouse id in the upper 32 bits, goods id in the lower: 3 and 7 give 3 *
                // 4294967296 + 7 = 12884901895. The unsigned cast keeps a negative goods id from
                // spreading into the upper half. The stock map below must pack its keys the same
                // way.
                const auto [at, fresh] =
                    rowOf.try_emplace((q.value(r, 0).asInt() << 32) | uint32_t(q.value(r, 1).asInt()), rows);
                if (fresh) {
                    // A new block is needed whenever the row number is a multiple of kBlockRows,
                    // and must exist before numbers() is asked for the row. The trailing
                    // parentheses set it to zero, which the adding below depends on.
                    if (rows % kBlockRows == 0)
                        m_blocks.emplace_back(new int64_t[kBlockRows * size_t(m_numberCount)]());
                    ++rows;
                }
                int64_t *n = numbers(at->second);
                const int64_t qty = q.value(r, 4).asDecimal().raw(), money = q.value(r, 5).asDecimal().raw();
                add(n[t->second.qty], qty);
                // Receipts go to the first pair of totals, issues to the second: an issue of 4
                // worth 20 adds 4 at totals + 2 and 20 at totals + 3.
                add(n[totals + (t->second.in ? 0 : 2)], qty);
                // Without this test a movement with no amount column would write to index -1, in
                // front of its row.
                if (t->second.money >= 0) {
                    add(n[t->second.money], money);
                    add(n[totals + (t->second.in ? 1 : 3)], money);
                }
            }
        });
    });

    // The stock rows by warehouse and goods key: the goods' texts (its record's where it has them,
    // else the stock row's), and the current stock.
    struct Stock
    {
        // Indexes into m_goods, m_warehouses and m_own; own stays -1 while the stock row has no
        // texts of its own.
        int goods = -1, warehouse = -1, own = -1;
        int64_t qty = 0;
        bool qtyNull = true;
    };
    std::unordered_map<int64_t, Stock> stock;
    try {
        // The goods and warehouses the bills named, each a slot of its texts.
        QHash<QString, std::pair<int, int>> goodsKey;  // code -> key, slot
        QHash<QString, std::pair<int, int>> storeKey;  // name -> key, slot
        {
            db::Query q(conn, QStringLiteral("SELECT SPCODE, ID FROM MOVEKEYSP"));
            q.setFetchMode(db::FetchMode::All);
            q.open();
            m_goods.reserve(size_t(q.recordCount()));
            for (int r = 0; r < q.recordCount(); ++r) {
                const QString code = keyText(q.value(r, 0).asString());
                // The slot is the size before the push in the next line, so these two statements
                // must keep their order. Should two codes be equal after trimming, the later one
                // replaces the earlier in the lookup.
                goodsKey.insert(code, {int(q.value(r, 1).asInt()), int(m_goods.size())});
                m_goods.push_back({code});
            }
            db::Query c(conn, QStringLiteral("SELECT CKNAME, ID FROM MOVEKEYCK"));
            c.setFetchMode(db::FetchMode::All);
            c.open();
            for (int r = 0; r < c.recordCount(); ++r) {
                const QString name = keyText(c.value(r, 0).asString());
                storeKey.insert(name, {int(c.value(r, 1).asInt()), int(m_warehouses.size())});
                m_warehouses << name;
            }
        }
        // Sized by m_goods, so it can only be made once all goods keys are read.
        std::vector<bool> recorded(m_goods.size(), false);
        {
            db::Query q(conn, QStringLiteral("SELECT SPCODE, SPNAME, SPKG, SPDW, SPCOLOR, SPPINPAI, SPSN FROM ZLSPINFO"));
            q.setFetchMode(db::FetchMode::All);
            q.open();
            for (int r = 0; r < q.recordCount(); ++r) {
                const auto k = goodsKey.constFind(keyText(q.value(r, 0).asString()));
                // Goods with a record but no key never appear in the journal and need no texts.
                if (k == goodsKey.constEnd())
                    continue;
                std::array<QString, 7> &t = m_goods[size_t(k->second)];
                // Starts at 1 because slot 0 already holds the trimmed code. A NULL becomes a null
                // string, not an empty text, so that the stock row's text can take its place
                // later.
                for (int c = 1; c < 7; ++c)
                    t[size_t(c)] = q.value(r, c).isNull() ? QString() : q.value(r, c).asString();
                recorded[size_t(k->second)] = true;
            }
        }
        // Looks for the alias G as a word of its own: " AND G.CLASSID = :c" brings in the join, a
        // name that merely ends in G does not. The search is case-sensitive, so the condition must
        // write the alias as a capital.
        static const QRegularExpression goodsTerm(QStringLiteral("\\bG\\."));
        // The condition is appended to WHERE 1=1, so it must be empty or begin with AND, and use
        // the aliases T and G.
        db::Query q(conn, QStringLiteral("SELECT T.CKNAME, T.SPCODE, T.SPQTY, T.SPNAME, T.SPKG, T.SPDW, T.SPCOLOR, "
                                         "T.SPPINPAI, T.SPSN FROM STOCKINFO T") +
                              (condition.contains(goodsTerm) ? QStringLiteral(" LEFT JOIN ZLSPINFO G ON G.SPCODE = T.SPCODE")
                                                             : QString()) +
                              QStringLiteral(" WHERE 1=1") + condition);
        for (const auto &p : params)
            q.setParam(p.first, p.second);
        q.stream([&](int count) {
            for (int r = 0; r < count; ++r) {
                const auto sk = goodsKey.constFind(keyText(q.value(r, 1).asString()));
                const auto ckk = storeKey.constFind(keyText(q.value(r, 0).asString()));
                if (sk == goodsKey.constEnd() || ckk == storeKey.constEnd())
                    continue;  // no bill ever named it
                // The same packing as in the task, so that a total and its stock row meet under
                // one key.
                Stock &st = stock[(int64_t(ckk->first) << 32) | uint32_t(sk->first)];
                st.goods = sk->second;
                st.warehouse = ckk->second;
                st.qty = q.value(r, 2).asDecimal().raw();
                // Keeps an unknown stock apart from a stock of 0; storedValue() shows the former
                // as NULL.
                st.qtyNull = q.value(r, 2).isNull();
                // The stock row's own texts where the goods record has none (or there is no record).
                const std::array<QString, 7> &g = m_goods[size_t(sk->second)];
                std::array<QString, 6> own;
                bool differs = false;
                for (int c = 0; c < 6; ++c) {
                    // The offsets differ by source: for c = 0, the name, the goods slot is 1 and
                    // the query column is 3, after warehouse, code and quantity.
                    own[size_t(c)] = recorded[size_t(sk->second)] && !g[size_t(c) + 1].isNull() ? g[size_t(c) + 1]
                                     : q.value(r, c + 3).isNull() ? QString()
                                                                  : q.value(r, c + 3).asString();
                    // QString treats a null and an empty string as equal, so nullness is compared
                    // as well; otherwise an empty text would be shown as NULL.
                    differs = differs || own[size_t(c)] != g[size_t(c) + 1] ||
                              own[size_t(c)].isNull() != g[size_t(c) + 1].isNull();
                }
                if (differs) {
                    // Texts are stored again only where they differ from the goods' own, which
                    // saves six strings for each stock row that agrees.
                    st.own = int(m_own.size());
                    m_own.push_back(std::move(own));
                }
            }
        });
    } catch (...) {
        // The task works on locals of this function by reference, so it has to end before they are
        // unwound. wait() does not raise the task's own error, so the one caught here is what the
        // caller sees.
        totalsDone.wait();
        throw;
    }
    // Raises an error of the task here, and makes sure its writes are finished and visible before
    // the rows are read.
    totalsDone.get();

    // The rows with a stock row take its texts and stock; the others go.
    m_rows.assign(rows, Row{});
    std::vector<bool> kept(rows, false);
    for (const auto &[key, row] : rowOf) {
        // The match goes from totals to stock: a stock row without a movement in the period yields
        // no row in the table.
        const auto st = stock.find(key);
        if (st == stock.end())
            continue;
        kept[row] = true;
        m_rows[row] = Row{st->second.goods, st->second.warehouse, st->second.own, st->second.qtyNull};
        numbers(row)[m_numberCount - 1] = st->second.qty;
    }
    std::unordered_map<int64_t, Stock>().swap(stock);

    // The rows that have a stock row, with their balance, moved together.
    size_t out = 0;
    for (size_t r = 0; r < rows; ++r) {
        if (!kept[r])
            continue;
        // The balance is worked out before the row is moved, so the copy carries it along. The
        // result is checked against the range of Decimal4, not just for integer overflow.
        int64_t *n = numbers(r);
        int64_t &balance = n[totals + 4];
        balance = n[totals];
        if (__builtin_sub_overflow(balance, n[totals + 2], &balance) || balance > db::Decimal4::max().raw() ||
            balance < db::Decimal4::min().raw())
            tooLarge();
        // out never exceeds r, so a row moves only down into a place already dealt with: if rows
        // 0, 2 and 3 are kept, 2 goes to 1 and 3 to 2. Equal numbers are skipped, as std::copy
        // must not copy a range onto itself.
        if (out != r) {
            m_rows[out] = m_rows[r];
            std::copy(n, n + m_numberCount, numbers(out));
        }
        ++out;
    }
    m_rows.resize(out);
    m_rows.shrink_to_fit();
    // Rounds up and frees the blocks left over: at 1000 rows a block, 2005 rows need 3 blocks and
    // 0 rows none.
    m_blocks.resize((out + kBlockRows - 1) / kBlockRows);

    // The definitions must follow the layout storedValue() reads: eight texts, then the movements,
    // the totals and NOWQTY last. A name out of place would label another column's numbers.
    std::vector<db::FieldDef> fields;
    for (const char *t : kTextFields) {
        db::FieldDef f;
        f.name = QString::fromLatin1(t);
        f.type = db::FieldType::Text;
        f.size = 1000;
        fields.push_back(f);
    }
    QStringList numberNames = moves;
    for (const char *t : kTotalFields)
        numberNames << QString::fromLatin1(t);
    numberNames << QStringLiteral("NOWQTY");
    for (const QString &n : numberNames) {
        db::FieldDef f;
        f.name = n;
        f.type = db::FieldType::Decimal;
        f.scale = 4;
        fields.push_back(f);
    }
    setFields(fields);
    // Comes last, so a load that throws anywhere above does not open the table with half its rows.
    setOpen(true);
}

} // namespace inventory
