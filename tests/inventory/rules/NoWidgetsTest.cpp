// The inventory rules are a library of their own that links no Qt Widgets: this test program
// links only that library, and checks what was loaded into it.
#include "inventory/rules/BillAudit.h"
#include "inventory/rules/StockPosting.h"

#include <gtest/gtest.h>
#include <link.h>
#include <string>
#include <vector>

namespace {

int collect(dl_phdr_info *info, size_t, void *data)
{
    static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
    return 0;
}

TEST(InventoryRules, LinkNoQtWidgets)
{
    std::vector<std::string> loaded;
    dl_iterate_phdr(&collect, &loaded);
    bool sawQtCore = false;
    for (const std::string &lib : loaded) {
        EXPECT_EQ(lib.find("Qt6Widgets"), std::string::npos) << lib;
        EXPECT_EQ(lib.find("Qt6PrintSupport"), std::string::npos) << lib;
        sawQtCore = sawQtCore || lib.find("Qt6Core") != std::string::npos;
    }
    // The check sees the Qt libraries it looks for.
    EXPECT_TRUE(sawQtCore);
    // And the rules are really in this program.
    EXPECT_EQ(&inventory::PostingFor(bills::BillKindId::RK), &bills::KindOf(bills::BillKindId::RK));
}

} // namespace
