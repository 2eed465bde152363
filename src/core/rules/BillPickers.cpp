#include "core/rules/BillPickers.h"

#include "core/rules/BillKinds.h"
#include "platform/db/DataSet.h"

#include <initializer_list>
#include <stdexcept>

namespace pickers {

namespace {

// One selected column: the expression and the name the callers read it by (none: the column's
// own name).
struct Col
{
    const char *expr;
    const char *alias;
};

QString selectList(std::initializer_list<Col> cols)
{
    QStringList parts;
    for (const Col &c : cols) {
        QString p = QString::fromLatin1(c.expr);
        if (c.alias)
            p += QStringLiteral(" AS \"") + QString::fromUtf8(c.alias) + QLatin1Char('"');
        parts << p;
    }
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
}

[[noreturn]] void refuse(const QString &text)
{
    throw std::invalid_argument(text.toStdString());
}

QString normalized(const QString &s)
{
    return s.trimmed().toUpper();
}

// Order heads and lines.
const QString &orderHeadColumns()
{
    static const QString s = selectList({{"BILLCODE", "单据编号"},
                                         {"DDATE", "业务日期"},
                                         {"ODATE", "交货日期"},
                                         {"BILLMAN", "经手人"},
                                         {"CUSCODE", "往来单位编码"},
                                         {"CUSNAME", "往来单位名称"},
                                         {"CKNAME", "业务仓库"},
                                         {"MONEYTYPE", "结算方式"},
                                         {"SHTYPE", "送货方式"},
                                         {"CARNO", "送货车号"},
                                         {"CUSMAN", "联系人"},
                                         {"CUSPHONE", "联系电话"},
                                         {"CUSADDR", "联系地址"},
                                         {"BILLQTY", "订货数量"},
                                         {"COALESCE(BILLDHQTY, 0)", "已交货数量"},
                                         {"BILLMONEY", "单据金额"},
                                         {"YHMONEY", "优惠金额"},
                                         {"YSMONEY", "应收付款金额"},
                                         {"WLMONEY", "物流费用"},
                                         {"BILLNOTE", "摘要说明"}});
    return s;
}

const QString &orderLineColumns()
{
    static const QString s = selectList({{"SPCODE", "商品编码"},
                                         {"SPNAME", "商品名称"},
                                         {"SPKG", "规格型号"},
                                         {"SPDW", "单位"},
                                         {"SPSN", "条形码"},
                                         {"SPPINPAI", "品牌"},
                                         {"SPCOLOR", "颜色"},
                                         {"SPQTY", "订货数量"},
                                         {"SPINPRICE", "成本"},
                                         {"COALESCE(SPDHQTY, 0)", "已交货数量"},
                                         {"SPPRICE", "单价"},
                                         {"JK", "折扣"},
                                         {"JKPRICE", "折后价"},
                                         {"SPMONEY", "金额"},
                                         {"SPNOTE", "备注说明"}});
    return s;
}

const QString &bomHeadColumns()
{
    static const QString s = selectList({{"BILLCODE", "单据编号"},
                                         {"DDATE", "业务日期"},
                                         {"BILLMAN", "经手人"},
                                         {"SPCODE", "产品编码"},
                                         {"SPNAME", "产品名称"},
                                         {"SPKG", "规格型号"},
                                         {"SPDW", "单位"},
                                         {"SPSN", "条形码"},
                                         {"SPPINPAI", "品牌"},
                                         {"SPCOLOR", "颜色"},
                                         {"SPQTY", "组装数量"},
                                         {"SPPRICE", "成本单价"},
                                         {"SPMONEY", "成本金额"},
                                         {"SPNOTE", "产品备注"},
                                         {"BILLNOTE", "摘要说明"}});
    return s;
}

const QString &bomLineColumns()
{
    static const QString s = selectList({{"SPCODE", "物料编码"},
                                         {"SPNAME", "物料名称"},
                                         {"SPKG", "规格型号"},
                                         {"SPDW", "单位"},
                                         {"SPSN", "条形码"},
                                         {"SPPINPAI", "品牌"},
                                         {"SPCOLOR", "颜色"},
                                         {"SPQTY", "所需数量"},
                                         {"SPPRICE", "单价"},
                                         {"SPMONEY", "金额"},
                                         {"SPNOTE", "备注说明"}});
    return s;
}

// Heads of the other-bill picker by head table.
const QString &goodsBillHeadColumns()
{
    static const QString s = selectList({{"BILLCODE", "单据编号"},
                                         {"BILLMAN", "经手人"},
                                         {"DDATE", "业务日期"},
                                         {"CUSCODE", "单位编码"},
                                         {"CUSNAME", "单位名称"},
                                         {"MONEYTYPE", "结算方式"},
                                         {"SHTYPE", "送货方式"},
                                         {"DBILLCODE", "订单号码"},
                                         {"CKNAME", "仓库名称"},
                                         {"ISSH", "审核状态"},
                                         {"SHMAN", "审核人"},
                                         {"INPUTDATE", "录入时间"},
                                         {"LASTDATE", "最后修改时间"},
                                         {"BILLMONEY", "单据金额"},
                                         {"BILLQTY", "单据数量"},
                                         {"YHMONEY", "优惠金额"},
                                         {"YSMONEY", "应结算金额"},
                                         {"GETEDMONEY", "已结算金额"},
                                         {"BILLNOTE", "摘要说明"}});
    return s;
}

const QString &stockBillHeadColumns()
{
    static const QString s = selectList({{"BILLCODE", "单据编号"},
                                         {"BILLMAN", "经手人"},
                                         {"DDATE", "业务日期"},
                                         {"CUSCODE", "单位编码"},
                                         {"CUSNAME", "单位名称"},
                                         {"INOUTTYPE", "出入库类型"},
                                         {"CKNAME", "仓库名称"},
                                         {"ISSH", "审核状态"},
                                         {"SHMAN", "审核人"},
                                         {"INPUTDATE", "录入时间"},
                                         {"LASTDATE", "最后修改时间"},
                                         {"BILLMONEY", "单据金额"},
                                         {"BILLQTY", "单据数量"},
                                         {"BILLNOTE", "摘要说明"}});
    return s;
}

const QString &productionBillHeadColumns()
{
    static const QString s = selectList({{"BILLCODE", "单据编号"},
                                         {"BILLMAN", "经手人"},
                                         {"DDATE", "业务日期"},
                                         {"CKNAME", "仓库名称"},
                                         {"ISSH", "审核状态"},
                                         {"SHMAN", "审核人"},
                                         {"INPUTDATE", "录入时间"},
                                         {"LASTDATE", "最后修改时间"},
                                         {"BILLMONEY", "单据金额"},
                                         {"BILLQTY", "单据数量"},
                                         {"BILLNOTE", "摘要说明"}});
    return s;
}

const QString &goodsBillLineColumns()
{
    static const QString s = selectList({{"SPCODE", "商品编码"},
                                         {"SPNAME", "商品名称"},
                                         {"SPKG", "规格型号"},
                                         {"SPDW", "计量单位"},
                                         {"SPCOLOR", "颜色"},
                                         {"SPPINPAI", "品牌"},
                                         {"SPSN", "条形码"},
                                         {"SPQTY", "数量"},
                                         {"SPPRICE", "单价"},
                                         {"JK", "折扣"},
                                         {"JKPRICE", "折后价"},
                                         {"SPMONEY", "金额"},
                                         {"SPNOTE", "备注"},
                                         {"SPINPRICE", nullptr}});
    return s;
}

// The lines of other receipts, issues and production bills carry no cost: a 0 stands in for it.
const QString &stockBillLineColumns()
{
    static const QString s = selectList({{"SPCODE", "商品编码"},
                                         {"SPNAME", "商品名称"},
                                         {"SPKG", "规格型号"},
                                         {"SPDW", "计量单位"},
                                         {"SPCOLOR", "颜色"},
                                         {"SPPINPAI", "品牌"},
                                         {"SPSN", "条形码"},
                                         {"SPQTY", "数量"},
                                         {"SPPRICE", "单价"},
                                         {"SPMONEY", "金额"},
                                         {"SPNOTE", "备注"},
                                         {"CAST(0 AS NUMERIC(18,4))", "SPINPRICE"}});
    return s;
}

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
        s.params.emplace_back(QStringLiteral("BT"), k->billType);
        s.params.emplace_back(QStringLiteral("sCusCode"), partnerCode.trimmed());
    }
    s.params.emplace_back(QStringLiteral("dDate1"), from);
    s.params.emplace_back(QStringLiteral("dDate2"), to);
    return s;
}

Statement SourceLineStatement(const QString &mode, const QString &billCode)
{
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

// Field <- picker column, texts trimmed.
struct Take
{
    const char *field;
    const char *column;
};

void take(goods::LineValues &out, const db::DataSet &ds, int row, std::initializer_list<Take> cols)
{
    for (const Take &t : cols) {
        db::Value v = ds.value(row, QString::fromUtf8(t.column));
        if (v.type() == db::FieldType::Text)
            v = v.asString().trimmed();
        out.emplace_back(QString::fromLatin1(t.field), v);
    }
}

} // namespace

PickedBill SourcePick(const QString &mode, const db::DataSet &heads, int headRow, const db::DataSet &lines,
                      const QList<int> &lineRows)
{
    PickedBill p;
    if (sourceMode(mode) == kSourceBom) {
        take(p.head, heads, headRow,
             {{"SPCODE", "产品编码"}, {"SPNAME", "产品名称"}, {"SPKG", "规格型号"}, {"SPDW", "单位"},
              {"SPSN", "条形码"}, {"SPPINPAI", "品牌"}, {"SPCOLOR", "颜色"}, {"SPNOTE", "产品备注"},
              {"SPQTY", "组装数量"}, {"SPPRICE", "成本单价"}, {"SPMONEY", "成本金额"}});
        for (int r : lineRows) {
            goods::LineValues l;
            take(l, lines, r,
                 {{"SPCODE", "物料编码"}, {"SPNAME", "物料名称"}, {"SPKG", "规格型号"}, {"SPDW", "单位"},
                  {"SPSN", "条形码"}, {"SPPINPAI", "品牌"}, {"SPCOLOR", "颜色"}, {"SPPRICE", "单价"},
                  {"SPQTY", "所需数量"}, {"SPMONEY", "金额"}, {"SPNOTE", "备注说明"}});
            p.lines.push_back(std::move(l));
        }
        return p;
    }
    take(p.head, heads, headRow,
         {{"CUSCODE", "往来单位编码"}, {"CUSNAME", "往来单位名称"}, {"CKNAME", "业务仓库"},
          {"CUSADDR", "联系地址"}, {"CUSPHONE", "联系电话"}, {"CUSMAN", "联系人"}, {"SHTYPE", "送货方式"},
          {"MONEYTYPE", "结算方式"}, {"CARNO", "送货车号"}, {"WLMONEY", "物流费用"}, {"YHMONEY", "优惠金额"},
          {"DBILLCODE", "单据编号"}, {"BILLNOTE", "摘要说明"}});
    for (int r : lineRows) {
        goods::LineValues l;
        take(l, lines, r,
             {{"SPCODE", "商品编码"}, {"SPNAME", "商品名称"}, {"SPKG", "规格型号"}, {"SPDW", "单位"},
              {"SPSN", "条形码"}, {"SPPINPAI", "品牌"}, {"SPCOLOR", "颜色"}, {"SPPRICE", "单价"},
              {"JK", "折扣"}, {"JKPRICE", "折后价"}, {"SPMONEY", "金额"}, {"SPNOTE", "备注说明"},
              {"SPINPRICE", "成本"}});
        // What is still to deliver on the order line.
        const db::Decimal4 open = lines.value(r, QStringLiteral("订货数量")).asDecimal()
                                  - lines.value(r, QStringLiteral("已交货数量")).asDecimal();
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
    const QString &cols = k.headTable == QLatin1String("BUSBILL")  ? goodsBillHeadColumns()
                          : k.headTable == QLatin1String("RKBILL") ? stockBillHeadColumns()
                                                                   : productionBillHeadColumns();
    Statement s;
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
    const bool discounted = lines.hasField(QStringLiteral("折后价"));
    std::vector<goods::LineValues> out;
    for (int r : rows) {
        goods::LineValues l;
        take(l, lines, r,
             {{"SPCODE", "商品编码"}, {"SPNAME", "商品名称"}, {"SPKG", "规格型号"}, {"SPDW", "计量单位"},
              {"SPSN", "条形码"}, {"SPPINPAI", "品牌"}, {"SPCOLOR", "颜色"}, {"SPPRICE", "单价"},
              {"SPQTY", "数量"}, {"SPMONEY", "金额"}, {"SPNOTE", "备注"}});
        if (discounted) {
            take(l, lines, r, {{"JK", "折扣"}, {"JKPRICE", "折后价"}, {"SPINPRICE", "SPINPRICE"}});
        } else {
            const db::Value price = lines.value(r, QStringLiteral("单价"));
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
        sortPos = int(UnsettledBillColumns().indexOf(normalized(sortColumn))) + 1;
        if (sortPos <= 0)
            refuse(QStringLiteral("不能按这一列排序：%1").arg(sortColumn.trimmed()));
    }

    // A bill is open while something is outstanding, of either sign; a bill never settled has a
    // NULL settled amount. A return's amounts count against the partner: negated, as the
    // outstanding report counts them.
    const QString filter = QStringLiteral(" AND DDATE BETWEEN :dDate1 AND :dDate2 AND CUSCODE=:sCusCode");
    const QString goods =
        QStringLiteral("SELECT BILLCODE, CAST(:%1K AS VARCHAR(20)) AS BILLKIND, DDATE, BILLMAN, CUSCODE, CUSNAME,"
                       " %2BILLMONEY AS BILLMONEY, %2YHMONEY AS YHMONEY, %2YSMONEY AS YSMONEY,"
                       " %2COALESCE(GETEDMONEY, 0) AS GETEDMONEY, %2(YSMONEY - COALESCE(GETEDMONEY, 0)) AS NOMONEY"
                       " FROM ") +
        bill->headTable + QStringLiteral(" WHERE ISSH=TRUE AND BILLTYPE=:%1") + filter +
        QStringLiteral(" AND YSMONEY - COALESCE(GETEDMONEY, 0) <> 0");
    Statement s;
    s.sql = goods.arg(QStringLiteral("BT"), QString()) + QStringLiteral(" UNION ALL ") +
            goods.arg(QStringLiteral("RT"), QStringLiteral("-")) +
            QStringLiteral(" UNION ALL SELECT BILLCODE, CAST(:NTK AS VARCHAR(20)) AS BILLKIND, DDATE, BILLMAN,"
                           " CUSCODE, CUSNAME, BILLMONEY, CAST(0 AS NUMERIC(18,4)) AS YHMONEY, BILLMONEY AS YSMONEY,"
                           " COALESCE(GETEDMONEY, 0) AS GETEDMONEY, BILLMONEY - COALESCE(GETEDMONEY, 0) AS NOMONEY"
                           " FROM INITMONEY WHERE BILLTYPE=:NT") +
            filter + QStringLiteral(" AND BILLMONEY - COALESCE(GETEDMONEY, 0) <> 0");
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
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
    s.params.emplace_back(QStringLiteral("sCusCode"), partnerCode.trimmed());
    s.params.emplace_back(QStringLiteral("dDate1"), from);
    s.params.emplace_back(QStringLiteral("dDate2"), to);
    return s;
}

} // namespace pickers
