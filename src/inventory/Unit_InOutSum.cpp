#include "inventory/Unit_InOutSum.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "inventory/rules/MovementStatements.h"
#include "platform/ui/DataGrid.h"

namespace {

using reports::FilterSource;
using reports::ReportFilter;

ReportFilter filter(const char *name, const char *caption, FilterSource source, const char *pick, const char *column)
{
    ReportFilter f;
    f.checkName = QStringLiteral("btn") + QString::fromLatin1(name);
    f.boxName = QStringLiteral("cbb") + QString::fromLatin1(name);
    f.caption = QString::fromUtf8(caption);
    f.source = source;
    f.pickField = QString::fromLatin1(pick);
    f.column = QString::fromLatin1(column);
    return f;
}

} // namespace

TfrmInOutSum::TfrmInOutSum(QWidget *parent) : TfrmBaseQueryLeftManager(parent)
{
    TReportSpec s;
    s.formName = QStringLiteral("frmInOutSum");
    s.caption = QStringLiteral("进出存汇总");
    // The rows come from m_table (RefreshRecord), not from a statement of the data module. Audited
    // bills only; no audit-state choice. The filters compare the stock row (T) and the goods
    // record (G).
    // The rows show the goods' current texts, so the text filters compare those.
    ReportFilter color = filter("Color", "颜色名称", FilterSource::Goods, "SPCOLOR", "G.SPCOLOR");
    color.trimmed = false;
    ReportFilter ck = filter("CK", "仓库选择", FilterSource::Warehouses, "", "T.CKNAME");  // the stock row
    ck.trimmed = false;
    ck.typing = false;
    s.filters.filters = {filter("SpCode", "商品编码", FilterSource::Goods, "SPCODE", "T.SPCODE"),
                         filter("SpName", "商品名称", FilterSource::Goods, "SPNAME", "G.SPNAME"),
                         filter("SpKg", "规格型号", FilterSource::Goods, "SPKG", "G.SPKG"),
                         filter("PinPai", "品牌名称", FilterSource::Goods, "SPPINPAI", "G.SPPINPAI"),
                         color,
                         filter("Sn", "条形码", FilterSource::Goods, "SPSN", "G.SPSN"),
                         ck};
    s.notes = {QStringLiteral("未审核单据不在汇总范围")};
    // Never run (the rows come from m_table): the stock rows' statement the panel's condition is
    // applied to there, which gives the boxes that take typing the length of the column they
    // compare.
    s.select = QStringLiteral("SELECT T.SPCODE FROM STOCKINFO T LEFT JOIN ZLSPINFO G ON G.SPCODE = T.SPCODE");

    struct Col
    {
        const char *field, *title;
        bool sum;
    };
    static const Col cols[] = {
        {"SPCODE", "商品编码", false}, {"SPNAME", "商品名称", false}, {"SPKG", "规格型号", false},
        {"SPDW", "单位", false}, {"SPCOLOR", "颜色", false}, {"SPPINPAI", "品牌", false},
        {"SPSN", "条形码", false}, {"CKNAME", "仓库名称", false},
        {"CKJHQTY", "采购进货总数量", true}, {"CKJHMONEY", "采购进货总金额", true},
        {"CKTHQTY", "采购退货总数量", true}, {"CKTHMONEY", "采购退货总金额", true},
        {"SXCHQTY", "销售出货总数量", true}, {"SXCHMONEY", "销售出货总金额", true},
        {"SXTHQTY", "销售退货总数量", true}, {"SXTHMONEY", "销售退货总金额", true},
        {"SPRKQTY", "其它入库总数量", true}, {"SPRKMONEY", "其它入库总金额", true},
        {"SPCKQTY", "其它出库总数量", true}, {"SPCKMONEY", "其它出库总金额", true},
        {"LRCHQTY", "领用出库总数量", true}, {"LRCHMONEY", "领用出库总金额", true},
        {"LRTHQTY", "领用退回总数量", true}, {"LRTHMONEY", "领用退回总金额", true},
        {"SCRKQTY", "生产入库总数量", true}, {"SCRKMONEY", "生产入库总金额", true},
        {"KCPDQTY", "盘点损溢总数量", true},
        {"CKDBINQTY", "调货入库总数量", true}, {"CKDBINMONEY", "调货入库总金额", true},
        {"CKDBOUTQTY", "调货出库总数量", true}, {"CKDBOUTMONEY", "调货出库总金额", true},
        {"RKQTY", "本期入库总数量", true}, {"RKMONEY", "本期入库总金额", true},
        {"CKQTY", "本期出库总数量", true}, {"CKMONEY", "本期出库总金额", true},
        {"THISQTY", "本期结余总数量", true}, {"NOWQTY", "现有库存数量", true},
        {"SPZZINQTY", "组装入库数量汇总", false}, {"SPZZINMONEY", "组装入库金额汇总", false},
        {"SPZZOUTQTY", "组装出库数量汇总", false}, {"SPZZOUTMONEY", "组装出库金额汇总", false},
        {"SPCXINQTY", "拆卸入库数量汇总", false}, {"SPCXINMONEY", "拆卸入库金额汇总", false},
        {"SPCXOUTQTY", "拆卸出库数量汇总", false}, {"SPCXOUTMONEY", "拆卸出库金额汇总", false},
    };
    for (const Col &c : cols) {
        s.columns.append({QString::fromLatin1(c.field), QString::fromUtf8(c.title)});
        if (c.sum)
            s.sumFields << QString::fromLatin1(c.field);
    }
    s.countFields = inventory::InOutSumQtyFields();
    s.moneyFields = inventory::InOutSumMoneyFields();
    s.captionTables = {{QStringLiteral("ZLSPINFO"), QString()}};
    s.rightsKey = QStringLiteral("mmInOutSum");
    s.errorPrefix = QStringLiteral("生成商品进出存汇总表出错,请重试：");
    s.errorAsWarning = true;
    SetReportSpec(s);
    DBGrid->setDataSet(&m_table);
}

void TfrmInOutSum::RefreshRecord()
{
    ProgressWindow progress(QStringLiteral("下载数据"));
    TWaitCursor wait;
    try {
        const reports::ReportInput in = PanelInput();
        const reports::SqlCondition cond = reports::BuildCondition(ReportSpec().filters, in);
        m_table.load(dm->fdCon, in.begin, in.end, cond.text, cond.params);
        for (const QString &f : ReportSpec().countFields)
            m_table.setDisplayFormat(f, CountSet);
        for (const QString &f : ReportSpec().moneyFields)
            m_table.setDisplayFormat(f, MoneySet);
        DBGrid->refreshFooter();
        DBGrid->viewport()->update();
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}
