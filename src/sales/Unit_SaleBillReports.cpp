/*
 * Describes and registers the report windows that total deliveries by period or by party. Two
 * constant tables hold what differs between the members of a family. A description starts in
 * windowSpec, from a table row and its SQL statement, and SaleBillPeriodSpec or SalePartySpec then
 * adds notes, columns and the print kind. Registration stores a factory per row, which builds the
 * description and passes it to the one window class they share.
 */
#include "sales/Unit_SaleBillReports.h"

#include "core/MainForm.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "core/rules/PrintKinds.h"

namespace {

namespace br = sales::billreports;

// What every window of the two families names: its registered class, window name and caption,
// its query, the rights of the menu entry it sits under, and what a failed run says.
struct WindowRow
{
    const char *className, *formName, *caption;
    // A pointer to a member, so the constant tables can name a query before any data module
    // exists; windowSpec resolves it against dm.
    db::Query Tdm::*query;
    const char *rightsKey, *errorPrefix;
};

struct PeriodRow
{
    br::Granularity granularity;
    WindowRow window;
    const char *dateCaption;
    TReportSpec::Preset preset;
    bool openOnYear;
};

// The family: everything but the statement's granularity that tells its members apart.
const PeriodRow kPeriods[] = {
    {br::Granularity::Day,
     {"TfrmDaySaleBill", "frmDaySaleBill", "每日商品送货统计", &Tdm::fdDaySaleBill, "mmDaySaleReport",
      "生成每日送货统计报表错误："},
     "日期", TReportSpec::Preset::None, false},
    {br::Granularity::Month,
     {"TfrmMonthSaleBill", "frmMonthSaleBill", "每月商品送货统计", &Tdm::fdMonthSaleBill, "mmMonthSaleReport",
      "生成每月送货统计报表错误："},
     "月份", TReportSpec::Preset::Month, false},
    {br::Granularity::Year,
     {"TfrmYearSaleBill", "frmYearSaleBill", "年终销售报表", &Tdm::fdYearSaleBill, "mmYearSaleReport",
      "生成年终送货统计报表错误："},
     "年份", TReportSpec::Preset::Year, true},
};

struct PartyRow
{
    br::Party party;
    WindowRow window;
    // Periods have no such field, since SaleBillPeriodSpec gives them all kNoPrintKind.
    int printKind;
};

// partyRow picks from this table by position, so the customer row must stay first and the handler
// row second.
const PartyRow kParties[] = {
    {br::Party::Customer, {"TfrmKhSum", "frmKhSum", "按客户统计送货", &Tdm::fdKHSum, "mmkhsum", "按客户统计报表出错："},
     btKhSum},
    {br::Party::Handler,
     {"TfrmEmpSum", "frmEmpSum", "按经手人统计报表", &Tdm::fdEmpSum, "mmEmpSum", "按经手人统计报表出错："},
     btEmpSum},
};

// A window's description from its row and its statement.
TReportSpec windowSpec(const WindowRow &w, const reports::ReportStatement &st)
{
    // Names, keys and class names are read as Latin-1 and must stay ASCII; captions and error
    // texts are read as UTF-8 because they hold Chinese.
    TReportSpec s;
    s.formName = QString::fromLatin1(w.formName);
    s.caption = QString::fromUtf8(w.caption);
    // Without a data module the query stays null and the rest of the description is still filled
    // in.
    s.query = dm ? &(dm->*w.query) : nullptr;
    TakeStatement(s, st);
    s.rightsKey = QString::fromLatin1(w.rightsKey);
    s.errorPrefix = QString::fromUtf8(w.errorPrefix);
    return s;
}

void registerWindow(const WindowRow &w, std::function<TReportSpec()> spec)
{
    // The description is built when the factory runs, not at registration, so windowSpec looks at
    // the dm of that moment and each window gets a fresh description.
    RegisterTabWindow(QString::fromLatin1(w.className), QString::fromUtf8(w.caption),
                      [spec]() -> QWidget * { return new TfrmSaleBillReport(spec()); });
}

// Searches by granularity, so the rows of kPeriods may stand in any order; a value without a row
// gets the day row.
const PeriodRow &periodRow(br::Granularity g)
{
    for (const PeriodRow &r : kPeriods)
        if (r.granularity == g)
            return r;
    return kPeriods[0];
}

const PartyRow &partyRow(br::Party p)
{
    return p == br::Party::Customer ? kParties[0] : kParties[1];
}

} // namespace

TReportSpec SaleBillPeriodSpec(br::Granularity g)
{
    const PeriodRow &r = periodRow(g);
    TReportSpec s = windowSpec(r.window, br::PeriodStatement(g));
    s.preset = r.preset;
    s.openOnYear = r.openOnYear;
    s.notes = {QStringLiteral("统计已审核和未审核的销售送货单（可用审核状态筛选）；退货单和订单不在统计范围内")};
    // Every amount of the period is summed.
    fields::Apply(s, {{"DDATE", r.dateCaption}, {"BILLMONEY", "单据总金额"},
                      fields::Column("YHMONEY", "优惠总金额").summed(),
                      fields::Column("YSMONEY", "应收总金额").summed(), {"GETEDMONEY", "已收总金额"}});
    s.printKind = kNoPrintKind;  // export only
    return s;
}

TReportSpec SalePartySpec(br::Party p)
{
    const PartyRow &r = partyRow(p);
    TReportSpec s = windowSpec(r.window, br::PartyStatement(p));
    s.notes = {QStringLiteral("按状态选项统计销售送货单（打开时为已审核单据）；退货单和订单不在统计范围内")};
    // Every amount and the quantity of a customer or handler are summed.
    const fields::Column billMoney("BILLMONEY", "单据总金额"), qty("BILLQTY", "送货总数量"),
        discount = fields::Column("YHMONEY", "优惠总金额").summed(),
        due = fields::Column("YSMONEY", "应收总金额").summed(), got("GETEDMONEY", "已收总金额");
    // Both layouts share the same column objects, so captions and summing cannot drift apart. The
    // quantity follows the bill amount for customers and comes last for handlers.
    if (p == br::Party::Customer)
        fields::Apply(s, {{"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"}, billMoney, qty, discount, due, got});
    else
        fields::Apply(s, {{"BILLMAN"}, billMoney, discount, due, got, qty});
    s.printKind = r.printKind;
    return s;
}

TfrmSaleBillReport::TfrmSaleBillReport(const TReportSpec &spec, QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(spec);
}

void RegisterSaleBillReportWindows()
{
    for (const PeriodRow &r : kPeriods) {
        // The factory outlives this loop, so it keeps a copy of the granularity and finds its row
        // again when it runs.
        const br::Granularity g = r.granularity;
        registerWindow(r.window, [g] { return SaleBillPeriodSpec(g); });
    }
    for (const PartyRow &r : kParties) {
        const br::Party p = r.party;
        registerWindow(r.window, [p] { return SalePartySpec(p); });
    }
}
