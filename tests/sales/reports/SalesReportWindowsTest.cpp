// The sales of goods per day, month and year and the two profit reports opened from their
// commands of the main menu "统计报表", run on the small book of trade bills for March 2026 as an
// operator would (period, "生成报表"), their footers checked against the book and each window saved
// as a picture (build/screenshots/sales-report-*.png). The month window's presets move its
// period: "上月" then "下月" comes back to the month shown. Rows come by period and goods code, the
// profit reports' by date and bill.
#include "support/Screenshot.h"
#include "support/TradeBookCase.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseQueryManager.h"
#include "core/rules/BillKinds.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QToolButton>
#include <memory>
#include <new>

namespace {

class SalesReportWindowsTest : public lztest::TradeBookCase
{
protected:
    void SetUp() override
    {
        TradeBookCase::SetUp();
        showMainWindow();
    }

    TfrmBaseQueryManager *open(const char *menuItem, const char *className)
    {
        auto *w = qobject_cast<TfrmBaseQueryManager *>(openFromMenu(menuItem, className));
        EXPECT_NE(w, nullptr) << className;
        return w;
    }
};

TEST_F(SalesReportWindowsTest, EachOpensFromItsCommandAndRunsOnTheBook)
{
    const struct
    {
        const char *menuItem, *className, *caption, *picture;
        int rows;
        // Footer sums: (field, sum) worked out from the book for March 2026.
        std::vector<std::pair<const char *, const char *>> sums;
        const char *note;
        bool prints;
    } cases[] = {
        // XS.1 3 + XS.2 4 + 1 + XS.6 3 + XS.3 (a draft) 1 = 12; 30 + 130 + 27 + 10 = 197.
        {"N30", "TfrmDaySale", "每日商品送货统计", "sales-report-day", 5, {{"SPQTY", "12"}, {"SPMONEY", "197"}},
         "统计已审核和未审核的送货单（可用审核状态筛选），不含销售退货", true},
        {"N34", "TfrmMonthSale", "每月商品送货统计", "sales-report-month", 4, {{"SPQTY", "12"}, {"SPMONEY", "197"}},
         "统计已审核和未审核的送货单（可用审核状态筛选），不含销售退货", true},
        {"N37", "TfrmYearSale", "年终销售报表", "sales-report-year", 4, {{"SPQTY", "12"}, {"SPMONEY", "197"}},
         "统计已审核和未审核的送货单（可用审核状态筛选），不含销售退货", true},
        // XS.1, XS.2, XS.6: due 25 + 130 + 27 = 182, cost 18 + 78 + 12 = 108, profit 74.
        {"mmBillLR", "TfrmBillLRSum", "整张销售送货单利润统计", "sales-report-bill-profit", 3,
         {{"BILLMONEY", "187"}, {"YHMONEY", "5"}, {"YSMONEY", "182"}, {"SPINMONEY", "108"}, {"MYMONEY", "74"}},
         "提醒：未审核单据不在统计范围内", false},
        // Five lines: quantities 3 + 4 + 1 + 2 + 1, amounts 30 + 80 + 50 + 18 + 9 = 187, profit 187 - 108 = 79.
        {"mmSpLR", "TfrmSpLR", "商品利润明细", "sales-report-line-profit", 5,
         {{"SPQTY", "11"}, {"SPMONEY", "187"}, {"SPINMONEY", "108"}, {"MYMONEY", "79"}}, "未审核单据不在统计范围内",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        TfrmBaseQueryManager *w = open(c.menuItem, c.className);
        if (!w)
            continue;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        w->dDate1->setDate(QDate(2026, 3, 1));
        w->dDate2->setDate(QDate(2026, 3, 31));
        w->btnCount->click();
        QApplication::processEvents();
        ASSERT_TRUE(w->DBGrid->dataSet() && w->DBGrid->dataSet()->isOpen());
        EXPECT_EQ(w->DBGrid->dataSet()->recordCount(), c.rows);
        for (const auto &[field, sum] : c.sums)
            EXPECT_EQ(w->DBGrid->footerSum(QString::fromLatin1(field)).toString(), QString::fromLatin1(sum)) << field;
        // The discount factor and the prices are not summed.
        for (const char *field : {"JK", "SPPRICE", "JKPRICE", "MYPRICE"})
            EXPECT_NE(w->DBGrid->footerType(QString::fromLatin1(field)), ui::FooterValueType::Sum) << field;
        auto *note = w->findChild<QLabel *>(QStringLiteral("lblNote1"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QString::fromUtf8(c.note));
        EXPECT_FALSE(w->btnView->isVisible());
        EXPECT_EQ(w->btnPrint->isVisible(), c.prints);
        if (QLatin1String(c.className) == "TfrmMonthSale") {
            // "上月" then "下月" returns to the month shown, the grid untouched until "生成报表".
            ASSERT_NE(w->cbbMonth, nullptr);
            for (const char *item : {"上月", "下月"}) {
                w->cbbMonth->setCurrentText(QString::fromUtf8(item));
                w->cbbMonthChange();
            }
            EXPECT_EQ(w->dDate1->date(), QDate(2026, 3, 1));
            EXPECT_EQ(w->dDate2->date(), QDate(2026, 3, 31));
            w->cbbMonth->setCurrentText(QStringLiteral("上月"));
            w->cbbMonthChange();
            EXPECT_EQ(w->dDate1->date(), QDate(2026, 2, 1));
            EXPECT_EQ(w->dDate2->date(), QDate(2026, 2, 28));
            EXPECT_EQ(w->DBGrid->dataSet()->recordCount(), c.rows);
            w->dDate1->setDate(QDate(2026, 3, 1));
            w->dDate2->setDate(QDate(2026, 3, 31));
        }
        if (QLatin1String(c.className) == "TfrmYearSale")
            EXPECT_NE(w->cbbYear, nullptr);
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(c.picture)).isEmpty());
    }
}

} // namespace

namespace {

class SalesReportOrderTest : public SalesReportWindowsTest
{
};

// The rows of the window's grid in their order: the key columns joined with " ".
QStringList rowKeys(TfrmBaseQueryManager &w, const QStringList &columns)
{
    db::DataSet *ds = w.DBGrid->dataSet();
    ds->fetchAll();
    QStringList rows;
    for (int r = 0; r < ds->recordCount(); ++r) {
        QStringList cells;
        for (const QString &c : columns) {
            const db::Value v = ds->value(r, c);
            cells << (v.type() == db::FieldType::Date ? v.asDate().toString(Qt::ISODate) : v.asString().trimmed());
        }
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

} // namespace

TEST_F(SalesReportOrderTest, RowsComeByPeriodThenGoodsCodeOrByBill)
{
    // A delivery later in March whose code sorts first, of goods whose key came last.
    exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, "
         "YHMONEY, YSMONEY) VALUES ('XS.0', 'XS', DATE '2026-03-20', 'C1', '客户甲', '张三', '主仓', TRUE, 1, 20, 0, 20)");
    exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, "
         "SPINMONEY) VALUES ('XS.0', 1, 'G2', '饼干', '盒', 1, 20, 1, 20, 20, 12, 12)");
    const struct
    {
        const char *menuItem, *className;
        QStringList columns, rows;
    } cases[] = {
        {"N30", "TfrmDaySale", {"DDATE", "SPCODE"},
         {"2026-03-03 G1", "2026-03-10 G2", "2026-03-10 G3", "2026-03-11 G4", "2026-03-12 G1", "2026-03-20 G2"}},
        {"N34", "TfrmMonthSale", {"DDATE", "SPCODE"}, {"2026-03 G1", "2026-03 G2", "2026-03 G3", "2026-03 G4"}},
        {"N37", "TfrmYearSale", {"DDATE", "SPCODE"}, {"2026 G1", "2026 G2", "2026 G3", "2026 G4"}},
        {"mmBillLR", "TfrmBillLRSum", {"BILLCODE"}, {"XS.1", "XS.2", "XS.6", "XS.0"}},
        {"mmSpLR", "TfrmSpLR", {"BILLCODE", "SPCODE"},
         {"XS.1 G1", "XS.2 G2", "XS.2 G3", "XS.6 G4", "XS.6 G4", "XS.0 G2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        TfrmBaseQueryManager *w = open(c.menuItem, c.className);
        if (!w)
            continue;
        w->dDate1->setDate(QDate(2026, 3, 1));
        w->dDate2->setDate(QDate(2026, 3, 31));
        w->btnCount->click();
        QApplication::processEvents();
        EXPECT_EQ(rowKeys(*w, c.columns), c.rows);
    }
}

// Two report cases in one process, each with its own data module: the second data module made
// where the first one was, as an allocator may well place it, still shows the goods' texts.
TEST_F(SalesReportOrderTest, ADataModuleMadeAgainShowsTheGoodsTextsOfItsOwnQuery)
{
    const QStringList rows = {"2026-03-03 G1", "2026-03-10 G2", "2026-03-10 G3", "2026-03-11 G4", "2026-03-12 G1"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            frm.reset();
            Tdm *at = tdm.release();
            at->~Tdm();
            tdm.reset(new (at) Tdm());
            dm = tdm.get();
            connect();
            showMainWindow();
        }
        TfrmBaseQueryManager *w = open("N30", "TfrmDaySale");
        ASSERT_NE(w, nullptr);
        w->dDate1->setDate(QDate(2026, 3, 1));
        w->dDate2->setDate(QDate(2026, 3, 31));
        msgs->clear();
        w->btnCount->click();
        QApplication::processEvents();
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('|').toStdString();
        ASSERT_TRUE(w->DBGrid->dataSet() && w->DBGrid->dataSet()->hasField(QStringLiteral("SPCODE")));
        EXPECT_EQ(rowKeys(*w, {"DDATE", "SPCODE"}), rows);
    }
}
