// The sales line reports (deliveries, returns, customer orders) on the book of trade bills: the
// lines each lists for March 2026 under the audit choices and filters, one row per bill line with
// the line's own copied texts (a renamed goods keeps the name its line was entered with, a line
// whose goods record is gone is still listed); and each opened from its menu command, pictured,
// a row's bill viewed read-only in its editor and printed there, which marks that bill printed.
#include "sales/linereports/TradeLineReportCase.h"

namespace {

using namespace tradelines;

class SalesLineReportsTest : public TradeLineReportCase
{
};

TEST_F(SalesLineReportsTest, EachReportListsTheLinesOfItsKindForThePeriodAndFilters)
{
    const QStringList deliveredAudited = {"XS.1/1 可乐 3", "XS.2/1 饼干 4", "XS.2/2 旧货 1", "XS.6/1 旧茶叶 2",
                                          "XS.6/2 新茶叶 1"};
    expectListed({
        // Audited deliveries of March: XS.4 is April's, XS.5 December's, XS.3 a draft.
        {"mmSXCHDetail", AuditChoice::Audited, nullptr, {}, deliveredAudited},
        {"mmSXCHDetail", AuditChoice::NotAudited, nullptr, {}, {"XS.3/1 可乐 1"}},
        {"mmSXCHDetail", AuditChoice::All, nullptr, {}, deliveredAudited + QStringList{"XS.3/1 可乐 1"}},
        // The customer's name as the box shows it, apostrophe and all: a leading blank is kept and
        // matches nothing (the database itself ignores trailing blanks when it compares).
        {"mmSXCHDetail", AuditChoice::All, "btnUnit", "客户'乙", {"XS.2/1 饼干 4", "XS.2/2 旧货 1"}},
        {"mmSXCHDetail", AuditChoice::All, "btnUnit", " 客户'乙", {}},
        // 食品 901 takes 饮料 902 below it: G1 and G2; 902 alone only G1.
        {"mmSXCHDetail", AuditChoice::All, "btnClass", "901)食品", {"XS.1/1 可乐 3", "XS.2/1 饼干 4", "XS.3/1 可乐 1"}},
        {"mmSXCHDetail", AuditChoice::All, "btnClass", "902)饮料", {"XS.1/1 可乐 3", "XS.3/1 可乐 1"}},
        // The goods name compared is the line's own.
        {"mmSXCHDetail", AuditChoice::All, "btnSpName", "旧茶叶", {"XS.6/1 旧茶叶 2"}},
        {"mmSXTHDetail", AuditChoice::Audited, nullptr, {}, {"XT.1/1 可乐 1"}},
        {"mmSXTHDetail", AuditChoice::All, nullptr, {}, {"XT.1/1 可乐 1", "XT.2/1 饼干 1"}},
        {"mmSXTHDetail", AuditChoice::All, "btnUnit", "客户'乙", {"XT.2/1 饼干 1"}},
        // Orders with what was delivered against each line.
        {"mmSXCHDDetail", AuditChoice::Audited, nullptr, {}, {"XD.1/1 可乐 5/3"}},
        {"mmSXCHDDetail", AuditChoice::NotAudited, nullptr, {}, {"XD.2/1 饼干 2/0"}},
        {"mmSXCHDDetail", AuditChoice::All, "btnMan", "李四", {"XD.2/1 饼干 2/0"}},
    });
}

TEST_F(SalesLineReportsTest, EachReportOpensFromTheMenuAndViewsAndPrintsTheChosenBill)
{
    openMain();
    const ViewCase cases[] = {
        // 3 + 4 + 1 + 2 + 1 pieces for 30 + 80 + 50 + 18 + 9.
        {"mmSXCHDetail", AuditChoice::Audited, "11", nullptr, "187", "XS.6", "linereport-sales-delivery"},
        // XT.1 1 for 10, XT.2 1 for 20.
        {"mmSXTHDetail", AuditChoice::All, "2", nullptr, "30", "XT.2", "linereport-sales-return"},
        // XD.1 5 (3 delivered) for 50, XD.2 2 for 40.
        {"mmSXCHDDetail", AuditChoice::All, "7", "3", "90", "XD.2", "linereport-customer-order"},
    };
    for (const ViewCase &c : cases)
        viewAndPrint(c);
}

} // namespace
