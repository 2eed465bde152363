/*
 * Describes the receivable and the payable report in one specification and hands it to the common
 * query window, which runs it. One flag selects the captions, query, rights key and print kind;
 * the SQL, its fixed parameters and the column lists come from the finance report rules, so both
 * reports share one layout.
 */
#include "finance/OutstandingReport.h"

#include "core/UnitDm.h"
#include "core/rules/PrintKinds.h"
#include "finance/FinanceUi.h"
#include "finance/rules/FinanceReports.h"

#include <QToolButton>

TReportSpec TfrmOutstandingReport::Spec(bool r)
{
    auto t = [r](const char *receivable, const char *payable) { return QString::fromUtf8(r ? receivable : payable); };
    TReportSpec s;
    s.formName = r ? QStringLiteral("frmYsGetCount") : QStringLiteral("frmYfGetCount");
    s.caption = t("客户应收款统计", "供应商应付款统计");
    s.query = dm ? (r ? &dm->fdCountNoGet : &dm->fdCountNotPay) : nullptr;
    // The flag is captured by value because the function is kept in the specification and called
    // after Spec has returned.
    s.compose = [r](int, const std::function<QString(const QString &)> &condition) {
        return finance::OutstandingSelect(r, condition(QString()));
    };
    for (const auto &p : finance::OutstandingParams(r))
        s.fixedParams.push_back(p);
    s.filters.beginParams = {QStringLiteral("dBegin")};
    s.filters.endParams = {QStringLiteral("dEnd")};
    reports::ReportFilter partner;
    partner.checkName = QStringLiteral("btnUnit");
    partner.boxName = QStringLiteral("cbbUnit");
    partner.caption = t("客户名称", "供应商");
    partner.source = reports::FilterSource::Partner;
    partner.pickField = QStringLiteral("CUSNAME");
    partner.column = finance::kOutstandingPartnerColumn;
    partner.trimmed = false;
    partner.typing = false;
    s.filters.filters = {partner};
    s.notes = {QStringLiteral("提醒：未审核单据不在统计范围内"), t("应收款=销售单减去销退单", "应付款=采购单减去退货单")};
    const QStringList cols = finance::OutstandingColumns();
    const QStringList titles = {t("客户编码", "供应商编码"), t("客户名称", "供应商名称"), QStringLiteral("单据总金额"),
                                QStringLiteral("优惠总金额"), t("应收总金额", "应付总金额"), t("已收总金额", "已付总金额"),
                                t("未收总金额", "未付总金额")};
    // Titles are matched to columns by index, so the seven titles must follow the order of
    // OutstandingColumns; a column added there needs its title here, or the index runs past the
    // list.
    for (int i = 0; i < cols.size(); ++i)
        s.columns.append({cols[i], titles[i]});
    s.sumFields = finance::OutstandingMoneyColumns();
    s.moneyFields = s.sumFields;
    s.rightsKey = r ? QStringLiteral("mmYS") : QStringLiteral("mmYF");
    s.errorPrefix = t("统计应收款时发生错误：", "统计应付款时发生错误：");
    s.printKind = r ? btNotGetMoney : btNotPayMoney;
    return s;
}

TfrmOutstandingReport::TfrmOutstandingReport(bool receivable, QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(Spec(receivable));
}

// The base call comes first, because the width can be set only once the grid has its model and
// columns.
void TfrmOutstandingReport::FormCreate()
{
    TfrmBaseQueryManager::FormCreate();
    finance::ui::KeepLastColumnInView(DBGrid);
}
