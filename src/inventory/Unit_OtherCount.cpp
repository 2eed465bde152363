/*
 * Builds the whole report as one description, taken from the statement, groupings and column lists
 * of the rules header, and hands it to the query window in the constructor.
 */
#include "inventory/Unit_OtherCount.h"

#include "core/Common.h"
#include "core/UnitDm.h"
#include "inventory/rules/ReportSqlStockBills.h"
#include "platform/db/Query.h"

#include <algorithm>

TReportSpec TfrmOtherCount::Spec()
{
    namespace lr = inventory::linereports;
    const lr::Statement st = lr::OtherCountStatement();
    TReportSpec s;
    s.formName = QStringLiteral("frmOtherCount");
    s.caption = QStringLiteral("其它入库出库统计表");
    // Null without a data module, so the description can be built before one exists.
    s.query = dm ? &dm->fdOtherCount : nullptr;
    TakeStatement(s, st);
    s.choiceCaption = QStringLiteral("统计类型");
    s.choiceItems = lr::OtherCountGroupingItems();
    // The choice index is cast straight to the grouping, so the choice items must keep the
    // enumeration's order.
    s.choiceColumns = [](int g) { return lr::OtherCountColumns(lr::OtherCountGrouping(g)); };
    s.sumFields = lr::OtherCountSumColumns();
    s.countFields = lr::OtherCountQtyColumns();
    s.moneyFields = lr::OtherCountMoneyColumns();
    s.autoColWidth = true;
    s.rightsKey = QStringLiteral("mmOtherCount");
    s.errorAsWarning = true;  // the database's reason alone, as a warning
    s.printKind = -1;
    return s;
}

TfrmOtherCount::TfrmOtherCount(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(Spec());
}

