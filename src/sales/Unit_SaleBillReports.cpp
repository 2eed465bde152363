#include "sales/Unit_SaleBillReports.h"

#include "core/MainForm.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "core/rules/PrintKinds.h"

namespace {

namespace br = sales::billreports;

struct PeriodRow
{
    br::Granularity granularity;
    const char *className, *formName, *caption, *dateCaption;
    db::Query Tdm::*query;
    TReportSpec::Preset preset;
    bool openOnYear;
    const char *rightsKey, *errorPrefix;
};

// The family: everything but the statement's granularity that tells its members apart. The
// rights are those of the menu entry each window sits under.
const PeriodRow kPeriods[] = {
    {br::Granularity::Day, "TfrmDaySaleBill", "frmDaySaleBill", "每日商品送货统计", "日期", &Tdm::fdDaySaleBill,
     TReportSpec::Preset::None, false, "mmDaySaleReport", "生成每日送货统计报表错误："},
    {br::Granularity::Month, "TfrmMonthSaleBill", "frmMonthSaleBill", "每月商品送货统计", "月份", &Tdm::fdMonthSaleBill,
     TReportSpec::Preset::Month, false, "mmMonthSaleReport", "生成每月送货统计报表错误："},
    {br::Granularity::Year, "TfrmYearSaleBill", "frmYearSaleBill", "年终销售报表", "年份", &Tdm::fdYearSaleBill,
     TReportSpec::Preset::Year, true, "mmYearSaleReport", "生成年终送货统计报表错误："},
};

struct PartyRow
{
    br::Party party;
    const char *className, *formName, *caption;
    db::Query Tdm::*query;
    const char *rightsKey;
    int printKind;
    const char *errorPrefix;
};

const PartyRow kParties[] = {
    {br::Party::Customer, "TfrmKhSum", "frmKhSum", "按客户统计送货", &Tdm::fdKHSum, "mmkhsum", btKhSum,
     "按客户统计报表出错："},
    {br::Party::Handler, "TfrmEmpSum", "frmEmpSum", "按经手人统计报表", &Tdm::fdEmpSum, "mmEmpSum", btEmpSum,
     "按经手人统计报表出错："},
};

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
    TReportSpec s;
    s.formName = QString::fromLatin1(r.formName);
    s.caption = QString::fromUtf8(r.caption);
    s.query = dm ? &(dm->*r.query) : nullptr;
    TakeStatement(s, br::PeriodStatement(g));
    s.preset = r.preset;
    s.openOnYear = r.openOnYear;
    s.notes = {QStringLiteral("统计已审核和未审核的销售送货单（可用审核状态筛选）；退货单和订单不在统计范围内")};
    // Every amount of the period is summed.
    fields::Apply(s, {{"DDATE", r.dateCaption}, {"BILLMONEY", "单据总金额"},
                      fields::Column("YHMONEY", "优惠总金额").summed(),
                      fields::Column("YSMONEY", "应收总金额").summed(), {"GETEDMONEY", "已收总金额"}});
    s.rightsKey = QString::fromLatin1(r.rightsKey);
    s.errorPrefix = QString::fromUtf8(r.errorPrefix);
    s.printKind = kNoPrintKind;  // export only
    return s;
}

TReportSpec SalePartySpec(br::Party p)
{
    const PartyRow &r = partyRow(p);
    TReportSpec s;
    s.formName = QString::fromLatin1(r.formName);
    s.caption = QString::fromUtf8(r.caption);
    s.query = dm ? &(dm->*r.query) : nullptr;
    TakeStatement(s, br::PartyStatement(p));
    s.notes = {QStringLiteral("按状态选项统计销售送货单（打开时为已审核单据）；退货单和订单不在统计范围内")};
    // Every amount and the quantity of a customer or handler are summed.
    const fields::Column billMoney("BILLMONEY", "单据总金额"), qty("BILLQTY", "送货总数量"),
        discount = fields::Column("YHMONEY", "优惠总金额").summed(),
        due = fields::Column("YSMONEY", "应收总金额").summed(), got("GETEDMONEY", "已收总金额");
    if (p == br::Party::Customer)
        fields::Apply(s, {{"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"}, billMoney, qty, discount, due, got});
    else
        fields::Apply(s, {{"BILLMAN"}, billMoney, discount, due, got, qty});
    s.rightsKey = QString::fromLatin1(r.rightsKey);
    s.errorPrefix = QString::fromUtf8(r.errorPrefix);
    s.printKind = r.printKind;
    return s;
}

TfrmSaleBillReport::TfrmSaleBillReport(const TReportSpec &spec, QWidget *parent) : TfrmBaseQueryLeftManager(parent)
{
    SetReportSpec(spec);
}

void RegisterSaleBillReportWindows()
{
    for (const PeriodRow &r : kPeriods) {
        const br::Granularity g = r.granularity;
        RegisterTabWindow(QString::fromLatin1(r.className), QString::fromUtf8(r.caption),
                          [g]() -> QWidget * { return new TfrmSaleBillReport(SaleBillPeriodSpec(g)); });
    }
    for (const PartyRow &r : kParties) {
        const br::Party p = r.party;
        RegisterTabWindow(QString::fromLatin1(r.className), QString::fromUtf8(r.caption),
                          [p]() -> QWidget * { return new TfrmSaleBillReport(SalePartySpec(p)); });
    }
}
