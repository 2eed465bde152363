/*
 * Builds the SQL that offers an operator earlier bills, and turns the rows that were chosen into
 * field values for an editor. A caller takes a head statement, runs it itself, asks for the lines
 * of one bill code, and then hands the result sets and row numbers to SourcePick or
 * OtherBillLines; the unsettled bills need just their one statement. The same column list feeds
 * both the SELECT and the later reading, so the captions in the SQL and the names looked up in the
 * result agree. The only state is constant lists and strings, each built on first use. Unknown
 * modes, kinds and sort columns are refused with an exception before a statement is returned.
 */
#include "core/rules/BillPickers.h"

#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"
#include "platform/db/DataSet.h"

#include <initializer_list>
#include <stdexcept>

namespace pickers {

namespace {

using fields::Column;
using Columns = QList<Column>;

// The select list of the columns, each under its caption (the name the callers read it by),
// read from the expression `reads` gives for its field, else from the field itself.
QString selectList(const Columns &cols, std::initializer_list<std::pair<const char *, const char *>> reads = {})
{
    // An entry in `reads` changes only what is selected, not the caption: BILLDHQTY becomes
    // COALESCE(BILLDHQTY, 0) under the caption it would have had anyway. The caption is put
    // between double quotes as it is, so it must not contain one.
    QStringList parts;
    for (const auto &[name, caption] : fields::Lay(cols, fields::Footer::None).columns) {
        QString expr = name;
        for (const auto &[field, from] : reads)
            if (name == QLatin1String(field))
                expr = QString::fromLatin1(from);
        parts << expr + QStringLiteral(" AS \"") + caption + QLatin1Char('"');
    }
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
}

// The caption a picker's column of the field is read by.
QString captionOf(const Columns &cols, const char *field)
{
    // This goes through the same layout call as selectList, so a caption given in the column list,
    // such as 订货数量 for SPQTY, is found here exactly as the SELECT wrote it.
    for (const auto &[name, caption] : fields::Lay(cols, fields::Footer::None).columns)
        if (name == QLatin1String(field))
            return caption;
    // A missing field is a mismatch between two lists in the code, not bad input from the
    // operator, hence logic_error rather than the invalid_argument that refuse throws.
    throw std::logic_error(std::string("a picker without the column ") + field);
}

// Callers depend on this not returning: otherKindOrRefuse dereferences its pointer right after the
// check, and UnsettledBillsStatement uses kinds that are still null on the refused branch.
[[noreturn]] void refuse(const QString &text)
{
    throw std::invalid_argument(text.toStdString());
}

// Puts keys into the form the constants are written in, so " bom " matches "BOM". Used for modes,
// kinds and sort columns; bill and partner codes are only trimmed, and keep their case.
QString normalized(const QString &s)
{
    return s.trimmed().toUpper();
}

// Order heads and lines.
const Columns &orderHeadCols()
{
    static const Columns c{{"BILLCODE"}, {"DDATE"},     {"ODATE"},  {"BILLMAN"}, {"CUSCODE"}, {"CUSNAME"},
                           {"CKNAME", "业务仓库"},        {"MONEYTYPE"}, {"SHTYPE"}, {"CARNO"}, {"CUSMAN"},
                           {"CUSPHONE"}, {"CUSADDR"},   {"BILLQTY", "订货数量"}, {"BILLDHQTY"}, {"BILLMONEY"},
                           {"YHMONEY"},  {"YSMONEY", "应收付款金额"}, {"WLMONEY"}, {"BILLNOTE"}};
    return c;
}

// An order with nothing delivered yet may hold NULL in BILLDHQTY; the COALESCE shows it as 0, in
// line with the condition in SourceHeadStatement that treats it as 0.
const QString &orderHeadColumns()
{
    static const QString s = selectList(orderHeadCols(), {{"BILLDHQTY", "COALESCE(BILLDHQTY, 0)"}});
    return s;
}

const Columns &orderLineCols()
{
    static const Columns c{{"SPCODE"},  {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"},
                           {"SPQTY", "订货数量"}, {"SPINPRICE", "成本"}, {"SPDHQTY", "已交货数量"}, {"SPPRICE"},
                           {"JK"},      {"JKPRICE"}, {"SPMONEY"}, {"SPNOTE"}};
    return c;
}

// SPDHQTY is read as 0 when NULL, because SourcePick subtracts this column from the ordered
// quantity to find what is still open.
const QString &orderLineColumns()
{
    static const QString s = selectList(orderLineCols(), {{"SPDHQTY", "COALESCE(SPDHQTY, 0)"}});
    return s;
}

// The product made by the bill of materials sits in the head itself, so the SP fields here
// describe the product. Their captions differ from those of bomLineCols (SPCODE is 产品编码 here, 物料编码
// there), so a result set must be read with the list its statement was built from.
const Columns &bomHeadCols()
{
    static const Columns c{{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"SPCODE", "产品编码"}, {"SPNAME", "产品名称"},
                           {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPQTY", "组装数量"},
                           {"SPPRICE", "成本单价"}, {"SPMONEY", "成本金额"}, {"SPNOTE", "产品备注"}, {"BILLNOTE"}};
    return c;
}

const QString &bomHeadColumns()
{
    static const QString s = selectList(bomHeadCols());
    return s;
}

const Columns &bomLineCols()
{
    static const Columns c{{"SPCODE", "物料编码"}, {"SPNAME", "物料名称"}, {"SPKG"}, {"SPDW"}, {"SPSN"},
                           {"SPPINPAI"}, {"SPCOLOR"}, {"SPQTY", "所需数量"}, {"SPPRICE"}, {"SPMONEY"}, {"SPNOTE"}};
    return c;
}

const QString &bomLineColumns()
{
    static const QString s = selectList(bomLineCols());
    return s;
}

// Heads of the other-bill picker by head table.
const QString &goodsBillHeadColumns()
{
    static const QString s = selectList(
        {{"BILLCODE"}, {"BILLMAN"}, {"DDATE"}, {"CUSCODE", "单位编码"}, {"CUSNAME", "单位名称"}, {"MONEYTYPE"},
         {"SHTYPE"}, {"DBILLCODE"}, {"CKNAME"}, {"ISSH"}, {"SHMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"BILLMONEY"},
         {"BILLQTY"}, {"YHMONEY"}, {"YSMONEY"}, {"GETEDMONEY"}, {"BILLNOTE"}});
    return s;
}

const QString &stockBillHeadColumns()
{
    static const QString s =
        selectList({{"BILLCODE"}, {"BILLMAN"}, {"DDATE"}, {"CUSCODE", "单位编码"}, {"CUSNAME", "单位名称"},
                    {"INOUTTYPE"}, {"CKNAME"}, {"ISSH"}, {"SHMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"BILLMONEY"},
                    {"BILLQTY"}, {"BILLNOTE"}});
    return s;
}

const QString &productionBillHeadColumns()
{
    static const QString s = selectList({{"BILLCODE"}, {"BILLMAN"}, {"DDATE"}, {"CKNAME"}, {"ISSH"}, {"SHMAN"},
                                         {"INPUTDATE"}, {"LASTDATE"}, {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"}});
    return s;
}

// The lines of every kind the other-bill picker offers; a goods bill's also have a discount and
// the price after it.
const Columns &otherLineCols(bool discounted)
{
    // JKPRICE must stay in this list and out of the stock list: OtherBillLines knows a goods
    // bill's result only by the presence of that caption.
    static const Columns goods{{"SPCODE"},  {"SPNAME"},  {"SPKG"}, {"SPDW", "计量单位"}, {"SPCOLOR"}, {"SPPINPAI"},
                               {"SPSN"},    {"SPQTY"},   {"SPPRICE"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"},
                               {"SPNOTE", "备注"}};
    static const Columns stock{{"SPCODE"}, {"SPNAME"}, {"SPKG"},    {"SPDW", "计量单位"}, {"SPCOLOR"}, {"SPPINPAI"},
                               {"SPSN"},   {"SPQTY"},  {"SPPRICE"}, {"SPMONEY"}, {"SPNOTE", "备注"}};
    return discounted ? goods : stock;
}

const QString &goodsBillLineColumns()
{
    // The cost is added by hand under its plain field name, outside the column list, so it has no
    // caption and is read through kOtherBillCostColumn instead of captionOf.
    static const QString s = selectList(otherLineCols(true)) + QStringLiteral(", SPINPRICE");
    return s;
}

// The lines of other receipts, issues and production bills carry no cost: a 0 stands in for it.
const QString &stockBillLineColumns()
{
    static const QString s = selectList(otherLineCols(false)) + QStringLiteral(", CAST(0 AS NUMERIC(18,4)) AS \"SPINPRICE\"");
    return s;
}

// Returns the normalized mode, so callers can compare it directly with the constants. Since
// anything but the two modes throws here, a caller that finds it is not BOM may take it to be
// orders.
QString sourceMode(const QString &mode)
{
    const QString m = normalized(mode);
    if (m != kSourceOrders && m != kSourceBom)
        refuse(QStringLiteral("没有这种相关单据：%1").arg(mode.trimmed()));
    return m;
}

const bills::BillKind &otherKindOrRefuse(const QString &kind)
{
    const bills::BillKind *k = OtherBillKind(kind);
    if (!k)
        refuse(QStringLiteral("不能从这种单据中选择：%1").arg(kind.trimmed()));
    return *k;
}

} // namespace

// ---- Source-bill picker ------------------------------------------------------------------------

const bills::BillKind *SourceOrderKind(const QString &orderKind)
{
    const bills::BillKind *k = bills::FindKind(orderKind);
    if (!k || (k->id != bills::BillKindId::JD && k->id != bills::BillKindId::XD))
        return nullptr;
    return k;
}

Statement SourceHeadStatement(const QString &mode, const QString &orderKind, const QString &partnerCode,
                              const QDate &from, const QDate &to)
{
    Statement s;
    // The mode is checked first, so an unknown mode is refused before the order kind is looked at.
    // In BOM mode the order kind and partner are ignored, and only the two dates are bound.
    if (sourceMode(mode) == kSourceBom) {
        s.sql = bomHeadColumns() +
                QStringLiteral(" FROM BOM WHERE BILLSTATE=TRUE AND ISSH=TRUE AND DDATE BETWEEN :dDate1 AND :dDate2"
                               " ORDER BY BILLCODE");
    } else {
        const bills::BillKind *k = SourceOrderKind(orderKind);
        if (!k)
            refuse(QStringLiteral("没有指定订单的种类（采购订单或客户订单）。"));
        // Complete once the delivered total reaches the ordered total; nothing delivered yet
        // counts as 0.
        s.sql = orderHeadColumns() + QStringLiteral(" FROM ") + k->headTable +
                QStringLiteral(" WHERE COALESCE(BILLDHQTY, 0) < BILLQTY AND ISSH=TRUE") + bills::KindCondition(*k) +
                QStringLiteral(" AND DDATE BETWEEN :dDate1 AND :dDate2 AND CUSCODE=:sCusCode ORDER BY BILLCODE");
        // These two parameters belong to the order query alone; the BOM text has no such
        // placeholders. An order whose BILLQTY is NULL is not offered, since a comparison with
        // NULL is not true in SQL.
        s.params.emplace_back(QStringLiteral("BT"), k->billType);
        s.params.emplace_back(QStringLiteral("sCusCode"), partnerCode.trimmed());
    }
    s.params.emplace_back(QStringLiteral("dDate1"), from);
    s.params.emplace_back(QStringLiteral("dDate2"), to);
    return s;
}

Statement SourceLineStatement(const QString &mode, const QString &billCode)
{
    // The order kind is not passed in, so orders of either kind are read from the line table of
    // XD. Both kinds must therefore keep their lines in that table.
    Statement s;
    if (sourceMode(mode) == kSourceBom)
        s.sql = bomLineColumns() + QStringLiteral(" FROM ") + bills::KindOf(bills::BillKindId::BOM).lineTable +
                QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH");
    else
        // A line delivered in full (or beyond) has nothing left to bring.
        s.sql = orderLineColumns() + QStringLiteral(" FROM ") + bills::KindOf(bills::BillKindId::XD).lineTable +
                QStringLiteral(" WHERE BILLCODE=:sCode AND COALESCE(SPDHQTY, 0) < SPQTY ORDER BY SH");
    s.params.emplace_back(QStringLiteral("sCode"), billCode.trimmed());
    return s;
}

namespace {

// Field <- the picker's column of the field `from` (none: of the field itself), texts trimmed.
struct Take
{
    const char *field;
    const char *from = nullptr;
};

// Appends to `out` without looking for a field already there, so each caller must name a field
// once. The caption is looked up by the source field but the value is stored under `field`:
// {"DBILLCODE", "BILLCODE"} reads the order's own code and hands it on as DBILLCODE.
void take(goods::LineValues &out, const db::DataSet &ds, int row, const Columns &cols, std::initializer_list<Take> takes)
{
    for (const Take &t : takes) {
        db::Value v = ds.value(row, captionOf(cols, t.from ? t.from : t.field));
        if (v.type() == db::FieldType::Text)
            v = v.asString().trimmed();
        out.emplace_back(QString::fromLatin1(t.field), v);
    }
}

} // namespace

// The mode must be the one both result sets were queried with, because it decides which captions
// are looked up. Row numbers are used as given, and lines come out in the order of lineRows; an
// empty list gives a pick with a head and no lines.
PickedBill SourcePick(const QString &mode, const db::DataSet &heads, int headRow, const db::DataSet &lines,
                      const QList<int> &lineRows)
{
    PickedBill p;
    if (sourceMode(mode) == kSourceBom) {
        // The bill's own BILLCODE, DDATE, BILLMAN and BILLNOTE are not carried over; only the
        // product's fields are.
        take(p.head, heads, headRow, bomHeadCols(),
             {{"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPNOTE"},
              {"SPQTY"}, {"SPPRICE"}, {"SPMONEY"}});
        for (int r : lineRows) {
            goods::LineValues l;
            take(l, lines, r, bomLineCols(),
                 {{"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPPRICE"},
                  {"SPQTY"}, {"SPMONEY"}, {"SPNOTE"}});
            p.lines.push_back(std::move(l));
        }
        return p;
    }
    take(p.head, heads, headRow, orderHeadCols(),
         {{"CUSCODE"}, {"CUSNAME"}, {"CKNAME"}, {"CUSADDR"}, {"CUSPHONE"}, {"CUSMAN"}, {"SHTYPE"}, {"MONEYTYPE"},
          {"CARNO"}, {"WLMONEY"}, {"YHMONEY"}, {"DBILLCODE", "BILLCODE"}, {"BILLNOTE"}});
    for (int r : lineRows) {
        goods::LineValues l;
        take(l, lines, r, orderLineCols(),
             {{"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPPRICE"}, {"JK"},
              {"JKPRICE"}, {"SPMONEY"}, {"SPNOTE"}, {"SPINPRICE"}});
        // What is still to deliver on the order line.
        const db::Decimal4 open = lines.value(r, captionOf(orderLineCols(), "SPQTY")).asDecimal()
                                  - lines.value(r, captionOf(orderLineCols(), "SPDHQTY")).asDecimal();
        // SPQTY is left out of the take list above so that the line holds it once, as the open
        // quantity: 10 ordered with 4 delivered gives 6. SourceLineStatement returns only lines
        // with less delivered than ordered, so for its rows the result is above zero.
        l.emplace_back(QStringLiteral("SPQTY"), open);
        p.lines.push_back(std::move(l));
    }
    return p;
}

// ---- Other-bill picker -------------------------------------------------------------------------

const QStringList &OtherBillKinds()
{
    static const QStringList kinds{QStringLiteral("XS"), QStringLiteral("XT"), QStringLiteral("JH"),
                                   QStringLiteral("TH"), QStringLiteral("RK"), QStringLiteral("CK"),
                                   QStringLiteral("LR"), QStringLiteral("SC")};
    return kinds;
}

const bills::BillKind *OtherBillKind(const QString &kind)
{
    if (!OtherBillKinds().contains(normalized(kind)))
        return nullptr;
    return bills::FindKind(kind);
}

Statement OtherBillHeadStatement(const QString &kind, const QDate &from, const QDate &to)
{
    const bills::BillKind &k = otherKindOrRefuse(kind);
    // The columns follow the head table, not the kind key. Any table other than BUSBILL and RKBILL
    // gets the production columns, so a kind added to OtherBillKinds with a new head table needs a
    // look here.
    const QString &cols = k.headTable == QLatin1String("BUSBILL")  ? goodsBillHeadColumns()
                          : k.headTable == QLatin1String("RKBILL") ? stockBillHeadColumns()
                                                                   : productionBillHeadColumns();
    Statement s;
    // There is deliberately no condition on ISSH: audited and unaudited bills are both listed, and
    // the ISSH column shows which is which.
    s.sql = cols + QStringLiteral(" FROM ") + k.headTable + QStringLiteral(" WHERE BILLTYPE=:BT") +
            QStringLiteral(" AND DDATE BETWEEN :dDate1 AND :dDate2 ORDER BY BILLCODE");
    s.params.emplace_back(QStringLiteral("BT"), k.billType);
    s.params.emplace_back(QStringLiteral("dDate1"), from);
    s.params.emplace_back(QStringLiteral("dDate2"), to);
    return s;
}

Statement OtherBillLineStatement(const QString &kind, const QString &billCode)
{
    const bills::BillKind &k = otherKindOrRefuse(kind);
    const QString &cols = k.headTable == QLatin1String("BUSBILL") ? goodsBillLineColumns() : stockBillLineColumns();
    Statement s;
    s.sql = cols + QStringLiteral(" FROM ") + k.lineTable + QStringLiteral(" WHERE BILLCODE=:sBillCode ORDER BY SH");
    s.params.emplace_back(QStringLiteral("sBillCode"), billCode.trimmed());
    return s;
}

std::vector<goods::LineValues> OtherBillLines(const db::DataSet &lines, const QList<int> &rows)
{
    // The kind is not passed in, so the result set itself tells whether these are goods lines. It
    // is decided once, as all rows come from one statement.
    const bool discounted = lines.hasField(captionOf(otherLineCols(true), "JKPRICE"));
    std::vector<goods::LineValues> out;
    for (int r : rows) {
        goods::LineValues l;
        const Columns &cols = otherLineCols(discounted);
        take(l, lines, r, cols,
             {{"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPPRICE"},
              {"SPQTY"}, {"SPMONEY"}, {"SPNOTE"}});
        if (discounted) {
            take(l, lines, r, cols, {{"JK"}, {"JKPRICE"}});
            l.emplace_back(kOtherBillCostColumn, lines.value(r, kOtherBillCostColumn));
        } else {
            // With a price of 12.5 the line gets JK 1, JKPRICE 12.5 and SPINPRICE 12.5. The
            // constant 0 that the statement returns as SPINPRICE is not used.
            const db::Value price = lines.value(r, captionOf(cols, "SPPRICE"));
            l.emplace_back(QStringLiteral("JK"), db::Decimal4::fromInt(1));
            l.emplace_back(QStringLiteral("JKPRICE"), price);
            l.emplace_back(QStringLiteral("SPINPRICE"), price);
        }
        out.push_back(std::move(l));
    }
    return out;
}

// ---- Unsettled-bill picker ---------------------------------------------------------------------

const QStringList &UnsettledBillColumns()
{
    // The order here must match the select lists of all three branches in UnsettledBillsStatement,
    // which sorts by position in this list.
    static const QStringList cols{QStringLiteral("BILLCODE"),  QStringLiteral("BILLKIND"),
                                  QStringLiteral("DDATE"),
                                  QStringLiteral("BILLMAN"),   QStringLiteral("CUSCODE"),
                                  QStringLiteral("CUSNAME"),   QStringLiteral("BILLMONEY"),
                                  QStringLiteral("YHMONEY"),   QStringLiteral("YSMONEY"),
                                  QStringLiteral("GETEDMONEY"), QStringLiteral("NOMONEY")};
    return cols;
}

Statement UnsettledBillsStatement(const QString &kind, const QString &partnerCode, const QDate &from,
                                  const QDate &to, const QString &sortColumn, bool descending)
{
    const QString k = normalized(kind);
    const bills::BillKind *bill = nullptr, *ret = nullptr, *openingKind = nullptr;
    // INITMONEY has its own type numbers, 1 for receivables and 2 for payables. The opening kind
    // supplies only the name shown as BILLKIND, not the type that is filtered on.
    int opening = 0;
    if (k == QLatin1String("XS")) {
        bill = &bills::KindOf(bills::BillKindId::XS);
        ret = &bills::KindOf(bills::BillKindId::XT);
        openingKind = &bills::KindOf(bills::BillKindId::YS);
        opening = 1;
    } else if (k == QLatin1String("JH")) {
        bill = &bills::KindOf(bills::BillKindId::JH);
        ret = &bills::KindOf(bills::BillKindId::TH);
        openingKind = &bills::KindOf(bills::BillKindId::YF);
        opening = 2;
    } else {
        refuse(QStringLiteral("不能结算这种单据：%1").arg(kind.trimmed()));
    }

    int sortPos = 0;
    if (!sortColumn.trimmed().isEmpty()) {
        // Turns the name into a 1-based position: DDATE has index 2 and gives 3, while an unknown
        // name gives -1 + 1 = 0 and is refused. Only a number from this list reaches the SQL,
        // never the caller's text.
        sortPos = int(UnsettledBillColumns().indexOf(normalized(sortColumn))) + 1;
        if (sortPos <= 0)
            refuse(QStringLiteral("不能按这一列排序：%1").arg(sortColumn.trimmed()));
    }

    // A bill is open while something is outstanding, of either sign; a bill never settled has a
    // NULL settled amount. A return's amounts count against the partner: negated, as the
    // outstanding report counts them.
    const QString filter = QStringLiteral(" AND DDATE BETWEEN :dDate1 AND :dDate2 AND CUSCODE=:sCusCode");
    // A template for two branches: %1 names the parameters (BT and BTK, or RT and RTK) and %2 is
    // empty or a minus sign. A return with 100 due and 30 settled shows GETEDMONEY -30 and NOMONEY
    // -70. Both branches read bill->headTable, so returns must be stored in the same table as the
    // bills they reverse.
    const QString goods =
        QStringLiteral("SELECT BILLCODE, CAST(:%1K AS VARCHAR(20)) AS BILLKIND, DDATE, BILLMAN, CUSCODE, CUSNAME,"
                       " %2BILLMONEY AS BILLMONEY, %2YHMONEY AS YHMONEY, %2YSMONEY AS YSMONEY,"
                       " %2COALESCE(GETEDMONEY, 0) AS GETEDMONEY, %2(YSMONEY - COALESCE(GETEDMONEY, 0)) AS NOMONEY"
                       " FROM ") +
        bill->headTable + QStringLiteral(" WHERE ISSH=TRUE AND BILLTYPE=:%1") + filter +
        QStringLiteral(" AND YSMONEY - COALESCE(GETEDMONEY, 0) <> 0");
    Statement s;
    // UNION ALL keeps rows that happen to be equal; a plain UNION would merge them and falsify the
    // total outstanding.
    s.sql = goods.arg(QStringLiteral("BT"), QString()) + QStringLiteral(" UNION ALL ") +
            goods.arg(QStringLiteral("RT"), QStringLiteral("-")) +
            QStringLiteral(" UNION ALL SELECT BILLCODE, CAST(:NTK AS VARCHAR(20)) AS BILLKIND, DDATE, BILLMAN,"
                           " CUSCODE, CUSNAME, BILLMONEY, CAST(0 AS NUMERIC(18,4)) AS YHMONEY, BILLMONEY AS YSMONEY,"
                           " COALESCE(GETEDMONEY, 0) AS GETEDMONEY, BILLMONEY - COALESCE(GETEDMONEY, 0) AS NOMONEY"
                           " FROM INITMONEY WHERE BILLTYPE=:NT") +
            filter + QStringLiteral(" AND BILLMONEY - COALESCE(GETEDMONEY, 0) <> 0");
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // Bill code, position 1, breaks ties so the order is stable. Without a sort column the rows go
    // by date, and `descending` has no effect.
    if (sortPos > 0)
        s.sql += QStringLiteral(" ORDER BY ") + QString::number(sortPos) + dir + QStringLiteral(", 1 ASC");
    else
        s.sql += QStringLiteral(" ORDER BY %1 ASC, 1 ASC")
                     .arg(UnsettledBillColumns().indexOf(QStringLiteral("DDATE")) + 1);
    s.params.emplace_back(QStringLiteral("BT"), bill->billType);
    s.params.emplace_back(QStringLiteral("RT"), ret->billType);
    s.params.emplace_back(QStringLiteral("NT"), opening);
    s.params.emplace_back(QStringLiteral("BTK"), bill->name);
    s.params.emplace_back(QStringLiteral("RTK"), ret->name);
    s.params.emplace_back(QStringLiteral("NTK"), openingKind->name);
    // The partner and the dates appear in all three branches through `filter` but are bound once
    // each, by name.
    s.params.emplace_back(QStringLiteral("sCusCode"), partnerCode.trimmed());
    s.params.emplace_back(QStringLiteral("dDate1"), from);
    s.params.emplace_back(QStringLiteral("dDate2"), to);
    return s;
}

} // namespace pickers
