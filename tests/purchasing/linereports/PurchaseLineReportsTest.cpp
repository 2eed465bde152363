// The purchase line reports (receipts, returns, purchase orders) on the book of trade bills: the
// lines each lists for March 2026 under the audit choices and filters, with the lines' own copied
// texts; and each opened from its menu command, pictured, a row's bill viewed read-only in its
// editor and printed there, which marks that bill printed.
#include "sales/linereports/TradeLineReportCase.h"

namespace {

using namespace tradelines;

class PurchaseLineReportsTest : public TradeLineReportCase
{
};

TEST_F(PurchaseLineReportsTest, EachReportListsTheLinesOfItsKindForThePeriodAndFilters)
{
    expectListed({
        // JH.4 is February's, JH.2 a draft; JH.3's goods record is gone, its line stays.
        {"mmCKJHDetail", AuditChoice::Audited, nullptr, {}, {"JH.1/1 可乐 10", "JH.1/2 旧茶叶 5", "JH.3/1 旧货 2"}},
        {"mmCKJHDetail", AuditChoice::NotAudited, nullptr, {}, {"JH.2/1 可乐 3"}},
        {"mmCKJHDetail", AuditChoice::All, nullptr, {}, {"JH.1/1 可乐 10", "JH.1/2 旧茶叶 5", "JH.2/1 可乐 3", "JH.3/1 旧货 2"}},
        {"mmCKJHDetail", AuditChoice::All, "btnUnit", "供应商乙", {"JH.3/1 旧货 2"}},
        // 食品 901 with 饮料 902: only G1 was received (G4 is 杂货).
        {"mmCKJHDetail", AuditChoice::All, "btnClass", "901)食品", {"JH.1/1 可乐 10", "JH.2/1 可乐 3"}},
        {"mmCKJHDetail", AuditChoice::All, "btnCK", "副仓", {"JH.3/1 旧货 2"}},
        {"mmCKTHDetail", AuditChoice::Audited, nullptr, {}, {"TH.1/1 可乐 2"}},
        {"mmCKTHDetail", AuditChoice::All, nullptr, {}, {"TH.1/1 可乐 2", "TH.2/1 饼干 1"}},
        // Orders with what was received against each line.
        {"mmCKJHDDetail", AuditChoice::Audited, nullptr, {}, {"JD.1/1 可乐 20/10", "JD.1/2 饼干 4/4"}},
        {"mmCKJHDDetail", AuditChoice::All, nullptr, {}, {"JD.1/1 可乐 20/10", "JD.1/2 饼干 4/4", "JD.2/1 饼干 6/0"}},
        {"mmCKJHDDetail", AuditChoice::All, "btnUnit", "供应商乙", {"JD.2/1 饼干 6/0"}},
    });
}

TEST_F(PurchaseLineReportsTest, EachReportOpensFromTheMenuAndViewsAndPrintsTheChosenBill)
{
    openMain();
    const ViewCase cases[] = {
        // 10 + 5 + 2 for 100 + 20 + 30.
        {"mmCKJHDetail", AuditChoice::Audited, "17", nullptr, "150", "JH.3", "linereport-purchase-receipt"},
        // TH.1 2 for 20, TH.2 1 for 8.
        {"mmCKTHDetail", AuditChoice::All, "3", nullptr, "28", "TH.2", "linereport-purchase-return"},
        // JD.1: 20 (10 received) for 200 and 4 (4 received) for 32.
        {"mmCKJHDDetail", AuditChoice::Audited, "24", "14", "232", "JD.1", "linereport-purchase-order"},
    };
    for (const ViewCase &c : cases)
        viewAndPrint(c);
}

} // namespace
