#include "core/rules/LineReports.h"

#include "core/rules/SqlText.h"

#include <stdexcept>

namespace reports {

// ---- Filter vocabulary ---------------------------------------------------------------------------

namespace filters {

namespace {

ReportFilter make(const QString &check, const QString &box, const QString &caption, FilterSource source,
                  const QString &pickField, const QString &column)
{
    ReportFilter f;
    f.checkName = check;
    f.boxName = box;
    f.caption = caption;
    f.source = source;
    f.pickField = pickField;
    f.column = column;
    return f;
}

} // namespace

ReportFilter Partner(const QString &caption)
{
    ReportFilter f = make(QStringLiteral("btnUnit"), QStringLiteral("cbbUnit"), caption, FilterSource::Partner,
                          QStringLiteral("CUSNAME"), QStringLiteral("a.CUSNAME"));
    f.trimmed = false;
    return f;
}

ReportFilter Handler()
{
    return make(QStringLiteral("btnMan"), QStringLiteral("cbbMan"), QStringLiteral("经  手 人"),
                FilterSource::Employee, QStringLiteral("EMPNAME"), QStringLiteral("a.BILLMan"));
}

ReportFilter Lookup(const QString &check, const QString &box, const QString &caption, int type, const QString &column)
{
    ReportFilter f = make(check, box, caption, FilterSource::Lookup, QString(), column);
    f.lookupType = type;
    return f;
}

ReportFilter InOutType(const QString &caption, int type)
{
    return Lookup(QStringLiteral("btnRkType"), QStringLiteral("cbbRKType"), caption, type, QStringLiteral("a.InOutType"));
}

QList<ReportFilter> Goods(const QString &alias)
{
    const QString a = alias + QLatin1Char('.');
    return {make(QStringLiteral("btnSpCode"), QStringLiteral("cbbSpCode"), QStringLiteral("货品编码"),
                 FilterSource::Goods, QStringLiteral("SPCODE"), a + QStringLiteral("SpCode")),
            make(QStringLiteral("btnSpName"), QStringLiteral("cbbSpName"), QStringLiteral("货品名称"),
                 FilterSource::Goods, QStringLiteral("SPNAME"), a + QStringLiteral("SpName")),
            Lookup(QStringLiteral("btnSpKg"), QStringLiteral("cbbkg"), QStringLiteral("货品规格"), 3,
                   a + QStringLiteral("SpKg")),
            Lookup(QStringLiteral("btnPinPai"), QStringLiteral("cbbPinPai"), QStringLiteral("品牌名称"), 2,
                   a + QStringLiteral("SpPinPai")),
            Lookup(QStringLiteral("btnColor"), QStringLiteral("cbbColor"), QStringLiteral("颜色名称"), 1,
                   a + QStringLiteral("SpColor")),
            make(QStringLiteral("btnSn"), QStringLiteral("cbbSn"), QStringLiteral("条形码"), FilterSource::Goods,
                 QStringLiteral("SPSN"), a + QStringLiteral("SpSn"))};
}

ReportFilter Category()
{
    ReportFilter f = make(QStringLiteral("btnClass"), QStringLiteral("cbbClass"), QStringLiteral("商品类别"),
                          FilterSource::Category, QStringLiteral("ZlSpClass"), QStringLiteral("c.ClassID"));
    f.match = FilterMatch::CategoryTree;
    f.typing = false;
    return f;
}

ReportFilter Warehouse(const QString &check, const QString &box, const QString &caption, const QString &column)
{
    ReportFilter f = make(check, box, caption, FilterSource::Warehouses, QString(), column);
    f.typing = false;
    return f;
}

} // namespace filters

// ---- The family ----------------------------------------------------------------------------------

namespace {

using bills::BillKindId;

LineReportRow entry(const char *key, const char *menuCaption, const char *cls, const char *caption, BillKindId kind,
                    const char *query)
{
    LineReportRow r;
    r.key = QString::fromLatin1(key);
    r.menuCaption = QString::fromUtf8(menuCaption);
    r.className = QString::fromLatin1(cls);
    r.caption = QString::fromUtf8(caption);
    r.kind = kind;
    r.query = QString::fromLatin1(query);
    return r;
}

QList<LineReportColumn> columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<LineReportColumn> out;
    for (const auto &[field, title] : list)
        out.append({QString::fromLatin1(field), QString::fromUtf8(title)});
    return out;
}

QList<LineReportColumn> goodsColumns()
{
    return columns({{"SPCODE", "商品编码"}, {"SPNAME", "商品名称"}, {"SPKG", "规格型号"}, {"SPDW", "单位"},
                    {"SPPINPAI", "品牌"}, {"SPCOLOR", "颜色"}, {"SPSN", "条形码"}});
}

// The line's columns after its goods: its values, then those every line table has.
QString withLineTail(const char *values)
{
    return QString::fromLatin1(values) +
           QStringLiteral(", b.SH, b.SPNOTE, b.FIELD1_2, b.FIELD2_2, b.FIELD3_2, b.FIELD4_2, b.FIELD5_2");
}

// The goods filters, the category and the warehouse(s) close every stock bill panel.
QList<ReportFilter> goodsAndPlace(const QList<ReportFilter> &place)
{
    return filters::Goods() + QList<ReportFilter>{filters::Category()} + place;
}

// Other receipts and issues: the same report but for the kind, the type list and the captions.
LineReportRow otherBills(LineReportRow r, const char *typeCaption, int typeList, const char *flag,
                         const char *error)
{
    r.lineValues = withLineTail("b.SPPRICE, b.SPQTY, b.SPMONEY");
    r.filters = {filters::Partner(), filters::Handler(), filters::InOutType(QString::fromUtf8(typeCaption), typeList)};
    r.filters += goodsAndPlace({filters::Warehouse()});
    r.columns = columns({{"BILLCODE", "单据编码"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                         {"CUSCODE", "对方单位编码"}, {"CUSNAME", "对方单位名称"}, {"CUSPHONE", "联系电话"},
                         {"CUSADDR", "联系地址"}, {"CUSMAN", "联系人"}, {"INOUTTYPE", typeCaption},
                         {"BILLMONEY", "单据金额"}, {"BILLQTY", "单据数量"}, {"BILLNOTE", "摘要说明"},
                         {"ISSH", "审核状态"}, {"ISPRINT", "打印状态"}, {"OPERMAN", "操作员"},
                         {"INPUTDATE", "录入时间"}, {"LASTDATE", "最后修改时间"}, {"SHMAN", "审核人"},
                         {"MYBILLCODE", "自定义单号"}, {"CKNAME", "仓库名称"}}) +
                goodsColumns() +
                columns({{"SPPRICE", "单价"}, {"SPQTY", "数量"}, {"SPMONEY", "金额"}, {"SH", "序号"},
                         {"SPNOTE", "备注说明"}});
    r.countFields = {QStringLiteral("SPQTY"), QStringLiteral("BILLQTY")};
    r.priceFields = {QStringLiteral("SPPRICE")};
    r.moneyFields = {QStringLiteral("SPMONEY"), QStringLiteral("BILLMONEY")};
    r.captionFlag = QString::fromLatin1(flag);
    r.errorPrefix = QString::fromUtf8(error);
    return r;
}

QList<LineReportRow> family()
{
    using K = BillKindId;
    QList<LineReportRow> rows;

    // Sales and purchasing: declared for the menu; their reports come with their subsystems.
    rows << entry("mmSXCHDetail", "销售送货明细表", "TfrmSXCHDetail", "销售送货明细表", K::XS, "fdSXCHDetail")
         << entry("mmSXTHDetail", "销售退货明细表", "TfrmSXTHDetail", "销售退货明细表", K::XT, "fdSXTHDetail")
         << entry("mmSXCHDDetail", "客户订货单明细", "TfrmSXCHDDetail", "客户订单明细表", K::XD, "fdSXCHDDetail")
         << entry("mmCKJHDetail", "采购进货明细表", "TfrmCKJHDetail", "采购进货明细表", K::JH, "fdCKJHDetail")
         << entry("mmCKTHDetail", "采购退货明细表", "TfrmCKTHDetail", "采购退货明细表", K::TH, "fdCKTHDetail")
         << entry("mmCKJHDDetail", "采购订货单明细", "TfrmCKJHDDetail", "采购订货单明细表", K::JD, "fdCKJHDDetail");

    // The stock bills.
    rows << otherBills(entry("mmSPRKDetail", "其它入库明细表", "TfrmSPRKDetail", "其它入库明细表", K::RK, "fdSPRKDetail"),
                       "入库类型", 10, "SPRK", "生成其它入库单明细报表出错：");
    // Only the other-receipt report sums its lines in the footer.
    rows.last().sumFields = {QStringLiteral("SPQTY"), QStringLiteral("SPMONEY")};
    rows << otherBills(entry("mmSPCKDetail", "其它出库明细表", "TfrmSPCKDetail", "其它出库明细表", K::CK, "fdSPCKDetail"),
                       "出库类型", 11, "SPCK", "生成其它出库单明细报表出错：");

    LineReportRow pd = entry("mmKCPDDetail", "仓库盘点明细表", "TfrmKCPDDetail", "仓库盘点明细表", K::PD, "fdKCPDDetail");
    pd.lineValues = withLineTail("b.SPSYSQTY, b.SPPDQTY, b.SPQTY");
    pd.filters = QList<ReportFilter>{filters::Handler()} + goodsAndPlace({filters::Warehouse()});
    pd.columns = columns({{"BILLCODE", "单据编号"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                          {"BILLNOTE", "摘要说明"}, {"ISSH", "审核状态"}, {"ISPRINT", "打印状态"},
                          {"OPERMAN", "操作员"}, {"INPUTDATE", "录入时间"}, {"SHMAN", "审核人"},
                          {"LASTDATE", "最后修改时间"}, {"MYBILLCODE", "自定义单号"}, {"CKNAME", "仓库名称"}}) +
                 goodsColumns() +
                 columns({{"SPSYSQTY", "系统库存"}, {"SPPDQTY", "实际盘点库存"}, {"SPQTY", "库存损溢"},
                          {"SH", "序号"}, {"SPNOTE", "备注说明"}});
    pd.countFields = {QStringLiteral("SPQTY"), QStringLiteral("SPSYSQTY"), QStringLiteral("SPPDQTY")};
    pd.captionFlag = QStringLiteral("KCPD");
    pd.errorPrefix = QStringLiteral("生成仓库盘点单明细报表出错：");
    rows << pd;

    LineReportRow db = entry("mmCKDBDetail", "仓库调货明细表", "TfrmCKDBDetail", "仓库调货明细表", K::DB, "fdCKDBDetail");
    db.lineValues = withLineTail("b.SPPRICE, b.SPQTY, b.SPMONEY");
    db.filters = QList<ReportFilter>{filters::Handler()} +
                 goodsAndPlace({filters::Warehouse(QStringLiteral("btnInCK"), QStringLiteral("cbbInCK"),
                                                   QStringLiteral("调入仓库"), QStringLiteral("a.INCK")),
                                filters::Warehouse(QStringLiteral("btnOutCK"), QStringLiteral("cbbOutCK"),
                                                   QStringLiteral("调出仓库"), QStringLiteral("a.OutCK"))});
    db.columns = columns({{"BILLCODE", "单据编号"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                          {"BILLNOTE", "摘要说明"}, {"ISSH", "审核状态"}, {"ISPRINT", "打印状态"},
                          {"OPERMAN", "操作员"}, {"INPUTDATE", "录入时间"}, {"LASTDATE", "最后修改时间"},
                          {"SHMAN", "审核人"}, {"MYBILLCODE", "自定义单号"}, {"OUTCK", "调出仓库"},
                          {"INCK", "调入仓库"}, {"BILLMONEY", "单据金额"}, {"BILLQTY", "单据数量"}}) +
                 goodsColumns() +
                 columns({{"SPPRICE", "单价"}, {"SPQTY", "数量"}, {"SPMONEY", "金额"}, {"SH", "序号"},
                          {"SPNOTE", "备注说明"}});
    db.countFields = {QStringLiteral("SPQTY"), QStringLiteral("BILLQTY")};
    db.priceFields = {QStringLiteral("SPPRICE")};
    db.moneyFields = {QStringLiteral("SPMONEY"), QStringLiteral("BILLMONEY")};
    db.captionFlag = QStringLiteral("CKDB");
    db.errorPrefix = QStringLiteral("生成仓库调货单明细报表出错：");
    rows << db;

    // Production and assembly: declared for the menu; their reports come with their subsystem.
    rows << entry("mmBOMDetail", "BOM物料明细表", "TfrmBOMDetail", "BOM物料单明细表", K::BOM, "fdBOMDetail")
         << entry("mmLRCHDetail", "领料出库明细表", "TfrmLRCHDetail", "领料出库明细表", K::LR, "fdLRCHDetail")
         << entry("mmLRTHDetail", "领料退回明细表", "TfrmLRTHDetail", "领料退回明细表", K::LT, "fdLRTHDetail")
         << entry("mmSCRKDetail", "生产入库明细表", "TfrmSCRKDetail", "生产入库明细表", K::SC, "fdSCRKDetail")
         << entry("mmZZDetail", "产品组装明细表", "TfrmSPZZDetail", "产品组装明细报表", K::ZZ, "fdSPZZDetail")
         << entry("mmCXDetail", "产品拆卸明细表", "TfrmSPCXDetail", "产品拆卸单明细表", K::CX, "fdSPCXDetail");
    return rows;
}

} // namespace

QString LineReportRow::formName() const
{
    return className.startsWith(QLatin1String("Tfrm")) ? QStringLiteral("frm") + className.mid(4) : className;
}

const QList<LineReportRow> &LineReportFamily()
{
    static const QList<LineReportRow> rows = family();
    return rows;
}

const LineReportRow *FindLineReport(const QString &keyOrClass)
{
    for (const LineReportRow &r : LineReportFamily())
        if (r.key.compare(keyOrClass, Qt::CaseInsensitive) == 0 ||
            r.className.compare(keyOrClass, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

const LineReportRow &LineReport(const QString &keyOrClass)
{
    if (const LineReportRow *r = FindLineReport(keyOrClass))
        return *r;
    throw std::logic_error("no line report " + keyOrClass.toStdString());
}

ReportStatement LineReportStatement(const LineReportRow &row)
{
    const bills::BillKind &k = bills::KindOf(row.kind);
    ReportStatement s;
    QStringList columns{QStringLiteral("a.*"), QStringLiteral("b.BILLCODE AS BILLCODE_1")};
    for (const char *goods : {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPPINPAI", "SPCOLOR", "SPSN"})
        columns << QStringLiteral("b.%1 AS %1%2").arg(QLatin1String(goods), row.lineSuffix);
    if (!row.lineValues.trimmed().isEmpty())
        columns << row.lineValues;
    columns << QStringLiteral("c.CLASSID");
    if (!row.joinedColumns.trimmed().isEmpty())
        columns << row.joinedColumns;
    s.select = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
               CheckedIdentifier(k.headTable) + QStringLiteral(" a join ") + CheckedIdentifier(k.lineTable) +
               QStringLiteral(" b on b.BILLCODE=a.BILLCODE left join ZLSPINFO c on c.SPCODE=b.SPCODE");
    if (!row.joins.trimmed().isEmpty())
        s.select += QLatin1Char(' ') + row.joins;
    if (k.hasBillType()) {
        s.where = QStringLiteral("a.BILLTYPE=:BT");
        s.fixedParams.push_back({QStringLiteral("BT"), k.billType});
    }
    s.tail = QStringLiteral(" ORDER BY a.DDATE, a.BILLCODE, b.SH");
    s.query.periodColumn = QStringLiteral("a.dDate");
    s.query.auditColumn = QStringLiteral("a.ISSH");
    s.query.filters = row.filters;
    return s;
}

} // namespace reports
