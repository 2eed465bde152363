#include "inventory/Unit_InOutSum.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "core/rules/Fields.h"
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

TfrmInOutSum::TfrmInOutSum(QWidget *parent) : TfrmBaseQueryManager(parent)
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

    // The goods and the warehouse as the field table titles them; then the number columns as the
    // statement lays them out, one or two for each of its movements.
    const QStringList goods = QStringList{QStringLiteral("SPCODE"), QStringLiteral("SPNAME")} +
                              fields::ReportGoodsTexts() + QStringList{QStringLiteral("CKNAME")};
    for (const QString &f : goods)
        s.columns.append({f, fields::Caption(f)});
    for (const inventory::InOutSumColumn &c : inventory::InOutSumColumns()) {
        s.columns.append({c.field, c.title});
        if (c.summed)
            s.sumFields << c.field;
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
