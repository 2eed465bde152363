/*
 * Builds the description of each report window and hands it to the query frame in the constructor.
 * A line report starts from its row of the line-report table and adjusts captions and rights key.
 * A statistic starts from an empty description, filled with a statement, its column lists and the
 * grouping choices, and adds a function that gives the columns for a grouping.
 */
#include "production/ProductionReports.h"

#include "core/UnitDm.h"
#include "core/UnitLineReport.h"
#include "platform/db/Query.h"
#include "production/rules/ProductionStatistics.h"

#include <algorithm>

namespace {

TReportSpec productSpec(const QString &key)
{
    // s is this window's own copy, so clearing its caption tables leaves other reports' captions
    // alone.
    TReportSpec s = LineReportSpec(reports::LineReport(key));
    // The head's goods columns are the product's; the goods' captions would call them goods.
    s.captionTables.clear();
    return s;
}

} // namespace

TfrmProductLineReport::TfrmProductLineReport(const QString &key, const QString &controlsKey, QWidget *parent)
    : TfrmBaseQueryManager(parent)
{
    // The rights are applied under the one key whose rows name the window's controls: under the
    // menu item no row names them, and there they would all be shut.
    TReportSpec s = productSpec(key);
    // With an empty key the row's own rights key stays, as for mmBOMDetail. The assembly report
    // finds its row under mmZZDetail but takes its rights under mmSPZZDetail.
    if (!controlsKey.isEmpty())
        s.rightsKey = controlsKey;
    SetReportSpec(s);
}

TfrmBOMDetail::TfrmBOMDetail(QWidget *parent) : TfrmProductLineReport(QStringLiteral("mmBOMDetail"), QString(), parent)
{
}

TfrmSPZZDetail::TfrmSPZZDetail(QWidget *parent)
    : TfrmProductLineReport(QStringLiteral("mmZZDetail"), QStringLiteral("mmSPZZDetail"), parent)
{
}

TfrmSPCXDetail::TfrmSPCXDetail(QWidget *parent)
    : TfrmProductLineReport(QStringLiteral("mmCXDetail"), QStringLiteral("mmSPCXDetail"), parent)
{
}

// ---- Statistics ------------------------------------------------------------------------------

TfrmProductionCount::TfrmProductionCount(const TReportSpec &spec, std::function<QStringList(int)> columns,
                                         QWidget *parent)
    : TfrmBaseQueryManager(parent)
{
    // Copied because the spec comes in const. The column function must be in place before
    // SetReportSpec receives the description.
    TReportSpec s = spec;
    s.choiceColumns = std::move(columns);
    SetReportSpec(s);
}

namespace {

TReportSpec countSpec(const reports::ReportStatement &st, const char *form, const char *caption, db::Query *query,
                      const QStringList &sums, const QStringList &qty, const QStringList &money, const char *rights,
                      const char *error)
{
    TReportSpec s;
    // Form name and rights key are plain ASCII, so fromLatin1 is enough. Caption and error text
    // are Chinese and would be garbled without fromUtf8.
    s.formName = QString::fromLatin1(form);
    s.caption = QString::fromUtf8(caption);
    s.query = query;
    TakeStatement(s, st);
    s.choiceCaption = QStringLiteral("统计类型");
    s.choiceItems = production::stats::GroupingItems();
    s.sumFields = sums;
    s.countFields = qty;
    s.moneyFields = money;
    s.autoColWidth = true;
    s.rightsKey = QString::fromLatin1(rights);
    s.errorPrefix = QString::fromUtf8(error);
    s.errorAsWarning = true;
    s.printKind = -1;  // the statistics neither print nor open bills
    return s;
}

} // namespace

TReportSpec TfrmLRCount::Spec()
{
    namespace st = production::stats;
    // Without dm the query is null instead of an address taken through a null pointer. The spec
    // holds only the pointer, so dm must outlive the window's use of it.
    return countSpec(st::IssueReturnStatement(), "frmLRCount", "领料出库退回统计", dm ? &dm->fdLRCount : nullptr,
                     st::IssueReturnSumColumns(), st::IssueReturnQtyColumns(), st::IssueReturnMoneyColumns(),
                     "mmLRCount", "生成领用出库退回统计报表出错,请重试：");
}

// Spec() runs before the base class is constructed, which works because it is static. The lambda
// casts the int grouping to the Grouping enum, so the numbers passed in must match the enum's
// values.
TfrmLRCount::TfrmLRCount(QWidget *parent)
    : TfrmProductionCount(Spec(), [](int g) { return production::stats::IssueReturnColumns(production::stats::Grouping(g)); },
                          parent)
{
}

TReportSpec TfrmSCCount::Spec()
{
    namespace st = production::stats;
    return countSpec(st::ReceiptStatement(), "frmSCCount", "生产入库统计", dm ? &dm->fdSCCount : nullptr,
                     st::ReceiptSumColumns(), st::ReceiptQtyColumns(), st::ReceiptMoneyColumns(), "mmSCCount",
                     "生成生产入库统计报表出错,请重试：");
}

// The column function must belong to the statement in Spec(): ReceiptColumns goes with
// ReceiptStatement.
TfrmSCCount::TfrmSCCount(QWidget *parent)
    : TfrmProductionCount(Spec(), [](int g) { return production::stats::ReceiptColumns(production::stats::Grouping(g)); },
                          parent)
{
}
