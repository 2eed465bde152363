#include "inventory/Unit_SPRKDetail.h"

#include "core/UnitDm.h"

#include <QFrame>
#include <QScrollArea>
#include <QTabWidget>

namespace {

using inventory::linereports::LineReport;

// What is a line report's own beside its statement.
struct LineReportRow
{
    const char *formName;
    const char *caption;
    db::Query Tdm::*query;
    const char *rightsKey;
    const char *captionFlag;  // SYSFIELDINFO.FLAG of the captions under 'BUSBILL'
    const char *errorPrefix;
};

const LineReportRow &rowOf(LineReport r)
{
    static const LineReportRow rows[] = {
        {"frmSPRKDetail", "其它入库明细表", &Tdm::fdSPRKDetail, "mmSPRKDetail", "SPRK", "生成其它入库单明细报表出错："},
        {"frmSPCKDetail", "其它出库明细表", &Tdm::fdSPCKDetail, "mmSPCKDetail", "SPCK", "生成其它出库单明细报表出错："},
        {"frmKCPDDetail", "仓库盘点明细表", &Tdm::fdKCPDDetail, "mmKCPDDetail", "KCPD", "生成仓库盘点单明细报表出错："},
        {"frmCKDBDetail", "仓库调货明细表", &Tdm::fdCKDBDetail, "mmCKDBDetail", "CKDB", "生成仓库调货单明细报表出错："},
    };
    return rows[int(r)];
}

QList<ui::GridColumn> columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<ui::GridColumn> out;
    for (const auto &[field, title] : list)
        out.append({QString::fromLatin1(field), QString::fromUtf8(title)});
    return out;
}

const QList<ui::GridColumn> &goodsColumns()
{
    static const QList<ui::GridColumn> c = columns({{"SPCODE", "商品编码"}, {"SPNAME", "商品名称"},
                                                    {"SPKG", "规格型号"}, {"SPDW", "单位"}, {"SPPINPAI", "品牌"},
                                                    {"SPCOLOR", "颜色"}, {"SPSN", "条形码"}});
    return c;
}

QList<ui::GridColumn> gridColumns(LineReport r)
{
    switch (r) {
    case LineReport::SPRK:
    case LineReport::SPCK:
        return columns({{"BILLCODE", "单据编码"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                        {"CUSCODE", "对方单位编码"}, {"CUSNAME", "对方单位名称"}, {"CUSPHONE", "联系电话"},
                        {"CUSADDR", "联系地址"}, {"CUSMAN", "联系人"},
                        {"INOUTTYPE", r == LineReport::SPRK ? "入库类型" : "出库类型"}, {"BILLMONEY", "单据金额"},
                        {"BILLQTY", "单据数量"}, {"BILLNOTE", "摘要说明"}, {"ISSH", "审核状态"},
                        {"ISPRINT", "打印状态"}, {"OPERMAN", "操作员"}, {"INPUTDATE", "录入时间"},
                        {"LASTDATE", "最后修改时间"}, {"SHMAN", "审核人"}, {"MYBILLCODE", "自定义单号"},
                        {"CKNAME", "仓库名称"}}) +
               goodsColumns() +
               columns({{"SPPRICE", "单价"}, {"SPQTY", "数量"}, {"SPMONEY", "金额"}, {"SH", "序号"},
                        {"SPNOTE", "备注说明"}});
    case LineReport::KCPD:
        return columns({{"BILLCODE", "单据编号"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                        {"BILLNOTE", "摘要说明"}, {"ISSH", "审核状态"}, {"ISPRINT", "打印状态"},
                        {"OPERMAN", "操作员"}, {"INPUTDATE", "录入时间"}, {"SHMAN", "审核人"},
                        {"LASTDATE", "最后修改时间"}, {"MYBILLCODE", "自定义单号"}, {"CKNAME", "仓库名称"}}) +
               goodsColumns() +
               columns({{"SPSYSQTY", "系统库存"}, {"SPPDQTY", "实际盘点库存"}, {"SPQTY", "库存损溢"},
                        {"SH", "序号"}, {"SPNOTE", "备注说明"}});
    case LineReport::CKDB:
        return columns({{"BILLCODE", "单据编号"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                        {"BILLNOTE", "摘要说明"}, {"ISSH", "审核状态"}, {"ISPRINT", "打印状态"},
                        {"OPERMAN", "操作员"}, {"INPUTDATE", "录入时间"}, {"LASTDATE", "最后修改时间"},
                        {"SHMAN", "审核人"}, {"MYBILLCODE", "自定义单号"}, {"OUTCK", "调出仓库"},
                        {"INCK", "调入仓库"}, {"BILLMONEY", "单据金额"}, {"BILLQTY", "单据数量"}}) +
               goodsColumns() +
               columns({{"SPPRICE", "单价"}, {"SPQTY", "数量"}, {"SPMONEY", "金额"}, {"SH", "序号"},
                        {"SPNOTE", "备注说明"}});
    }
    return {};
}

} // namespace

TReportSpec TfrmStockLineReport::Spec(LineReport report)
{
    const LineReportRow &row = rowOf(report);
    const inventory::linereports::Statement st = inventory::linereports::LineReportStatement(report);
    const bills::BillKind &kind = bills::KindOf(inventory::linereports::KindOfLineReport(report));

    TReportSpec s;
    s.formName = QString::fromLatin1(row.formName);
    s.caption = QString::fromUtf8(row.caption);
    s.query = dm ? &(dm->*row.query) : nullptr;
    s.select = st.select;
    s.where = st.where;
    s.fixedParams = st.fixedParams;
    s.tail = st.tail;
    s.filters = st.query;
    s.columns = gridColumns(report);
    // Only the other-receipt report sums its lines in the footer.
    if (report == LineReport::SPRK)
        s.sumFields = {QStringLiteral("SPQTY"), QStringLiteral("SPMONEY")};
    if (report == LineReport::KCPD) {
        s.countFields = {QStringLiteral("SPQTY"), QStringLiteral("SPSYSQTY"), QStringLiteral("SPPDQTY")};
    } else {
        s.countFields = {QStringLiteral("SPQTY"), QStringLiteral("BILLQTY")};
        s.priceFields = {QStringLiteral("SPPRICE")};
        s.moneyFields = {QStringLiteral("SPMONEY"), QStringLiteral("BILLMONEY")};
    }
    s.table = kind.headTable;
    s.captionTables = {{QStringLiteral("ZLSPINFO"), QString()},
                       {QStringLiteral("BUSBILL"), QString::fromLatin1(row.captionFlag)}};
    s.rightsKey = QString::fromLatin1(row.rightsKey);
    s.errorPrefix = QString::fromUtf8(row.errorPrefix);
    s.printKind = -1;  // these reports print nothing
    s.view = reports::ViewFixed(kind.id);
    return s;
}

void ScrollReportPanel(TfrmBaseQueryLeftManager &w)
{
    const int at = w.pgLeft->indexOf(w.tsLeft);
    if (at < 0)
        return;
    const QString title = w.pgLeft->tabText(at);
    auto *scroll = new QScrollArea(w.pgLeft);
    scroll->setObjectName(QStringLiteral("sbLeft"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.pgLeft->removeTab(at);
    scroll->setWidget(w.tsLeft);
    w.pgLeft->insertTab(at, scroll, title);
    w.pgLeft->setCurrentIndex(at);
}

TfrmStockLineReport::TfrmStockLineReport(LineReport report, QWidget *parent)
    : TfrmBaseQueryLeftManager(parent), m_report(report)
{
    SetReportSpec(Spec(report));
    ScrollReportPanel(*this);
}

TfrmSPRKDetail::TfrmSPRKDetail(QWidget *parent) : TfrmStockLineReport(LineReport::SPRK, parent)
{
}
