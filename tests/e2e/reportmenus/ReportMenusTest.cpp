// Every report of the menus "明细报表" and "统计报表" opened from its command in the main window,
// run on the trade book for March 2026 and pictured for review: each opens without a message,
// runs, and the purchasing and sales reports find the book's bills.
#include "support/Screenshot.h"
#include "support/TradeBookCase.h"

#include "core/UnitBaseQueryManager.h"
#include "core/UnitDm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolButton>
#include <memory>

namespace {

using mainroad::waitFor;

// The trade reports: the book has March bills of each (the others read kinds the book has none of).
const QSet<QString> kTradeReports = {
    "mmSXCHDetail", "mmSXTHDetail", "mmSXCHDDetail", "mmCKJHDetail", "mmCKTHDetail", "mmCKJHDDetail",
    "mmCKCount", "mmXSCount", "mmSXCHDCount", "mmCKJHDCount", "mmSpLR", "mmBillLR",
    "N12", "N30", "N32", "N34", "N35", "N37", "mmkhsum", "mmEmpSum"};

class ReportMenusTest : public lztest::TradeBookCase
{
protected:
    void SetUp() override
    {
        TradeBookCase::SetUp();
        showMainWindow();
    }

    // The commands of a menu and its submenus, in menu order.
    static QList<QAction *> commands(QMenu *menu)
    {
        QList<QAction *> out;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu())
                out += commands(a->menu());
            else
                out << a;
        }
        return out;
    }

    QMenu *topMenu(const char *name) const { return frm->MainMenu()->findChild<QMenu *>(QString::fromLatin1(name)); }
};

TEST_F(ReportMenusTest, EveryReportOpensFromItsCommandAndRunsOnTheBook)
{
    int trade = 0;
    for (const char *menuName : {"N14", "N8"}) {
        QMenu *menu = topMenu(menuName);
        ASSERT_NE(menu, nullptr) << menuName;
        for (QAction *a : commands(menu)) {
            const QString key = a->objectName();
            SCOPED_TRACE(key.toStdString() + " " + a->text().toStdString());
            ASSERT_TRUE(a->isEnabled());
            const QList<TfrmBaseQueryManager *> before = frm->findChildren<TfrmBaseQueryManager *>();
            msgs->clear();
            a->trigger();
            TfrmBaseQueryManager *w = nullptr;
            waitFor([&] {
                for (TfrmBaseQueryManager *c : frm->findChildren<TfrmBaseQueryManager *>())
                    if (!before.contains(c) && c->isVisible())
                        w = c;
                return w != nullptr;
            });
            if (!w) {
                ADD_FAILURE() << "no report window opened; messages: " << msgs->texts().join('|').toStdString();
                continue;
            }
            EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('|').toStdString();

            // March 2026, as the operator sets it, then "生成报表".
            if (auto *left = qobject_cast<TfrmBaseQueryManager *>(w); left && left->btnCount) {
                left->dDate1->setDate(QDate(2026, 3, 1));
                left->dDate2->setDate(QDate(2026, 3, 31));
                if (left->cbbYear)  // a yearly report: the year of March
                    left->dDate1->setDate(QDate(2026, 1, 1)), left->dDate2->setDate(QDate(2026, 12, 31));
                msgs->clear();
                left->btnCount->click();
            }
            ASSERT_TRUE(waitFor([w] { return w->DBGrid->dataSet() && w->DBGrid->dataSet()->isOpen(); }))
                << "the report did not run: " << msgs->texts().join('|').toStdString();
            EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('|').toStdString();
            if (kTradeReports.contains(key)) {
                ++trade;
                EXPECT_TRUE(w->HasRows()) << "the book's bills are not in the report";
            }
            QApplication::processEvents();
            lztest::SaveScreenshot(frm.get(), QStringLiteral("reportmenus_%1").arg(key));
            w->close();
            waitFor([w, &before, this] { return frm->findChildren<TfrmBaseQueryManager *>().size() == before.size(); });
        }
    }
    EXPECT_EQ(trade, kTradeReports.size());
}

} // namespace
