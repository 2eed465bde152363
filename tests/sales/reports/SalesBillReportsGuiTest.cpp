// The five sales-total windows opened from their main-menu commands on the trade-report book
// (support/rules/TradeReportFixture.h), run for March 2026 as an operator runs them, and saved as
// pictures (build/screenshots/report-sales-*.png); the operator's rights reach export and print.
#include "support/TradeBookCase.h"
#include "support/Screenshot.h"
#include "support/rules/TradeReportFixture.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/Rights.h"
#include "core/UnitBaseQueryManager.h"
#include "core/UnitDm.h"
#include "core/rules/BillKinds.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <memory>

namespace {

// Drives the report windows through their own widgets and checks what the grid then shows, reading
// it through rows() as short texts. The first test opens each window from its menu command inside
// the main window and sets a fixed period before running, so the expected figures do not depend on
// today's date. The second takes windows straight from the factory, so it calls FormCreate itself
// where a check needs it. It switches to the restricted operator last, so the panel checks before
// it run under the rights the test started with.
class SalesBillReportsGuiTest : public lztest::TradeBookCase
{
protected:
    QWidget *open(const char *menuItem, const char *className) { return openFromMenu(menuItem, className); }

    // The grid's rows as "<first column> <YSMONEY>".
    static QStringList rows(TfrmBaseQueryManager *w, const QString &key)
    {
        QStringList out;
        db::DataSet *ds = w->DBGrid->dataSet();
        // A grid that has not been run gives an empty list instead of a failure, so callers can
        // also read a window before its first run.
        if (!ds || !ds->isOpen())
            return out;
        const int k = ds->fieldIndex(key), due = ds->fieldIndex(QStringLiteral("YSMONEY"));
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, k).asString().trimmed() + QLatin1Char(' ') + ds->value(r, due).asDecimal().toString();
        return out;
    }

};

TEST_F(SalesBillReportsGuiTest, EachWindowOpensFromItsCommandAndSumsTheDeliveries)
{
    showMainWindow();

    // The period figures build on each other: the four days 25 + 130 + 27 + 10 make the month's
    // 192, and April's XS.4 with 40 brings 2026 to 232. The 10 under 2025 is XS.5, which the
    // yearly period reaches by starting a year earlier.
    const struct
    {
        const char *menuItem, *className, *caption, *picture, *key, *keyTitle;
        QDate begin, end;
        bool party;          // per customer or handler: audit-state choice, print
        QStringList audited; // the rows with "统计已审核单据" (party) or as run (period)
        QStringList all;     // party: after "统计全部单据", which runs at once
    } windows[] = {
        // Drafts count unless filtered: XS.3 on 03-12. Due 25 + 130 + 27 + 10.
        {"N12", "TfrmDaySaleBill", "每日商品送货统计", "report-sales-bill-day", "DDATE", "日期", QDate(2026, 3, 1),
         QDate(2026, 3, 31), false, {"2026-03-03 25", "2026-03-10 130", "2026-03-11 27", "2026-03-12 10"}, {}},
        {"N32", "TfrmMonthSaleBill", "每月商品送货统计", "report-sales-bill-month", "DDATE", "月份", QDate(2026, 3, 1),
         QDate(2026, 3, 31), false, {"2026-03 192"}, {}},
        {"N35", "TfrmYearSaleBill", "年终销售报表", "report-sales-bill-year", "DDATE", "年份", QDate(2025, 1, 1),
         QDate(2026, 12, 31), false, {"2025 10", "2026 232"}, {}},
        // Audited: C1 XS.1 25 + XS.6 27; all: with the draft XS.3 10.
        {"mmkhsum", "TfrmKhSum", "按客户统计送货", "report-sales-per-customer", "CUSCODE", "客户编码",
         QDate(2026, 3, 1), QDate(2026, 3, 31), true, {"C1 52", "C2 130"}, {"C1 62", "C2 130"}},
        {"mmEmpSum", "TfrmEmpSum", "按经手人统计报表", "report-sales-per-handler", "BILLMAN", "经手人",
         QDate(2026, 3, 1), QDate(2026, 3, 31), true, {"张三 52", "李四 130"}, {"张三 62", "李四 130"}},
    };
    for (const auto &c : windows) {
        SCOPED_TRACE(c.className);
        auto *w = qobject_cast<TfrmBaseQueryManager *>(open(c.menuItem, c.className));
        // Ends the whole test, not just this row, because everything below dereferences the
        // window.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w->DBGrid->columnTitle(QString::fromLatin1(c.key)), QString::fromUtf8(c.keyTitle));
        // isVisibleTo asks whether the button would show whenever its window does, so the answer
        // does not depend on the window's ancestors being on screen.
        EXPECT_FALSE(w->btnView->isVisibleTo(w));
        EXPECT_EQ(w->btnPrint->isVisibleTo(w), c.party);
        EXPECT_EQ(w->RadioGroup1->isVisibleTo(w), c.party);
        auto *note = w->findChild<QLabel *>(QStringLiteral("lblNote1"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("退货单和订单不在统计范围内")));

        w->dDate1->setDate(c.begin);
        w->dDate2->setDate(c.end);
        w->btnCount->click();
        // No audit-state button has been touched yet, so for the party windows this also pins
        // audited as the starting choice: C1 shows 52, without the draft's 10.
        EXPECT_EQ(rows(w, QString::fromLatin1(c.key)), c.audited);
        if (c.party) {
            w->RadioButton3->click();
            // btnCount is not clicked again, so C1 going from 52 to 62 proves that the radio
            // button itself runs the report.
            EXPECT_EQ(rows(w, QString::fromLatin1(c.key)), c.all);
        }
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(c.picture)).isEmpty());
        w->close();
        QApplication::processEvents();
        // Cleared after closing, so a message raised while one window closes is not counted
        // against the next.
        msgs->clear();
    }
}

TEST_F(SalesBillReportsGuiTest, PanelsPresetsAndRights)
{
    // The daily customer box takes typing and matches a name with an apostrophe exactly.
    std::unique_ptr<TfrmBaseQueryManager> day(
        qobject_cast<TfrmBaseQueryManager *>(TabWindowFactory(QStringLiteral("TfrmDaySaleBill"))()));
    ASSERT_NE(day, nullptr);
    day->FormCreate();
    // The box stays disabled until its check box is clicked, so the click must come before the
    // name is entered.
    EXPECT_FALSE(day->FilterBox(0)->isEnabled());
    day->FilterCheck(0)->click();
    ASSERT_TRUE(day->FilterBox(0)->lineEdit());
    EXPECT_FALSE(day->FilterBox(0)->lineEdit()->isReadOnly());
    day->FilterBox(0)->setEditText(QStringLiteral("客户'乙"));
    day->dDate1->setDate(QDate(2026, 3, 1));
    day->dDate2->setDate(QDate(2026, 3, 31));
    day->btnCount->click();
    // Only XS.2 belongs to this customer, so one day of the four remains.
    EXPECT_EQ(rows(day.get(), QStringLiteral("DDATE")), QStringList{"2026-03-10 130"});

    // The monthly and yearly boxes are picked only; their presets set the period without a run.
    std::unique_ptr<TfrmBaseQueryManager> month(
        qobject_cast<TfrmBaseQueryManager *>(TabWindowFactory(QStringLiteral("TfrmMonthSaleBill"))()));
    ASSERT_NE(month, nullptr);
    ASSERT_NE(month->cbbMonth, nullptr);
    // FormCreate is not called on this window, so the preset text and the read-only box must
    // already be there once the factory returns.
    EXPECT_EQ(month->cbbMonth->currentText(), QStringLiteral("本月"));
    EXPECT_TRUE(month->FilterBox(0)->lineEdit()->isReadOnly());
    std::unique_ptr<TfrmBaseQueryManager> year(
        qobject_cast<TfrmBaseQueryManager *>(TabWindowFactory(QStringLiteral("TfrmYearSaleBill"))()));
    ASSERT_NE(year, nullptr);
    ASSERT_NE(year->cbbYear, nullptr);
    year->FormCreate();
    // Taken before the preset changes, as the baseline for the last comparison: moving the period
    // must leave the grid as it was.
    const QStringList thisYear = rows(year.get(), QStringLiteral("DDATE"));
    const int y = QDate::currentDate().year();
    EXPECT_EQ(year->dDate1->date(), QDate(y, 1, 1));
    EXPECT_EQ(year->dDate2->date(), QDate(y, 12, 31));
    year->cbbYear->setCurrentText(QStringLiteral("去年"));
    // The handler is called directly after the text is set. With today in 2026, the period must
    // become 2025-01-01 to 2025-12-31.
    year->cbbYearChange();
    EXPECT_EQ(year->dDate1->date(), QDate(y - 1, 1, 1));
    EXPECT_EQ(year->dDate2->date(), QDate(y - 1, 12, 31));
    EXPECT_EQ(rows(year.get(), QStringLiteral("DDATE")), thisYear);

    // An operator without export of the daily totals and without print of the customer totals.
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    // The clerk starts with every module allowed, then loses two. A button is picked out by its
    // parent's key as well as its name, so the same button under other windows keeps its right.
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND ((MODULEENNAME='btnExcel'"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmDaySaleReport')) OR (MODULEENNAME='btnPrint'"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmkhsum')))");
    strUserCode = QStringLiteral("clerk");
    // Rights are loaded before the windows below are created, so each window is built with the
    // clerk's rights in force.
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    for (const char *cls : {"TfrmDaySaleBill", "TfrmKhSum", "TfrmEmpSum"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TfrmBaseQueryManager> w(
            qobject_cast<TfrmBaseQueryManager *>(TabWindowFactory(QString::fromLatin1(cls))()));
        ASSERT_NE(w, nullptr);
        w->FormCreate();
        const bool day = QLatin1String(cls) == QLatin1String("TfrmDaySaleBill");
        const bool kh = QLatin1String(cls) == QLatin1String("TfrmKhSum");
        // Each withdrawn right must disable one button in one window: the daily totals lose export
        // but keep print, the customer totals the reverse. The handler totals lose nothing and
        // show that neither right spills over.
        EXPECT_EQ(w->btnExcel->isEnabled(), !day);
        EXPECT_EQ(w->btnPrint->isEnabled(), !kh);
    }
}

} // namespace
