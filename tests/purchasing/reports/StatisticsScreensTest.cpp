// The four trade statistics of the menu "统计报表" opened from their commands in a main window of
// 1366 × 768 and run on the book of trade bills for March 2026: the rows, the footers in their
// masks, the grouping's own columns, the panel's captions and note, and no "查看" or "打印".
// Each window is saved as a picture (build/screenshots/trade-statistics-*.png) to be looked at.
#include "support/TradeBookCase.h"
#include "support/Screenshot.h"
#include "support/rules/TradeReportFixture.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseQueryManager.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <memory>

namespace {

class StatisticsScreensTest : public lztest::TradeBookCase
{
protected:
    void SetUp() override
    {
        TradeBookCase::SetUp();
        showMainWindow();
    }

    TfrmBaseQueryManager *open(const char *menuItem, const char *className)
    {
        return qobject_cast<TfrmBaseQueryManager *>(openFromMenu(menuItem, className));
    }

    // March 2026, then "生成报表".
    static void runMarch(TfrmBaseQueryManager *w)
    {
        w->dDate1->setDate(QDate(2026, 3, 1));
        w->dDate2->setDate(QDate(2026, 3, 31));
        w->btnCount->click();
        QApplication::processEvents();
    }

};

TEST_F(StatisticsScreensTest, EachStatisticsOpensFromItsCommandAndRunsOnTheBook)
{
    const struct
    {
        const char *menuItem, *className, *caption, *picture, *partnerCaption;
        int rows;
        int handlerRowsAll;       // by handler with the drafts (0: no grouping)
        QStringList columns;      // the first grouping's
        QStringList footers;      // as shown, in the order of the sums
    } windows[] = {
        // JH.1 G1 10/100.00 + G4 5/20.00, JH.3 G3 2/30.00; TH.1 G1 2/20.00.
        {"mmCKCount", "TfrmCKCount", "采购进货退货统计表", "trade-statistics-purchase", "供 应 商", 3, 5,
         {"供应商编码", "供应商名称", "商品编码", "货品名称", "规格型号", "单位", "颜色", "品牌", "条形码", "采购收货数量",
          "采购收货金额", "采购退货数量", "采购退货金额"},
         {"17.00", "150.00", "2.00", "20.00"}},
        // JD.1: G1 20/200.00 with 10 arrived, G2 4/32.00 with 4.
        {"mmCKJHDCount", "TfrmCKJHDCount", "采购订货单统计表", "trade-statistics-purchase-orders", "供应商", 2, 0,
         {"供应商编码", "供应商名称", "商品编码", "商品名称", "规格型号", "单位", "颜色", "品牌", "条形码", "订货数量",
          "订货金额", "已发货数量"},
         {"24.00", "232.00", "14.00"}},
        // XS.1 G1 3/30.00, XS.2 G2 4/80.00 + G3 1/50.00, XS.6 G4 3/27.00; XT.1 G1 1/10.00.
        {"mmXSCount", "TfrmXSCount", "销售送货退货统计表", "trade-statistics-sales", "客户名称", 4, 4,
         {"客户编码", "客户名称", "商品编码", "货品名称", "规格型号", "单位", "颜色", "品牌", "条形码", "销售送货数量",
          "销售送货金额", "销售退货数量", "销售退货金额"},
         {"11.00", "187.00", "1.00", "10.00"}},
        // XD.1: G1 5/50.00, 3 delivered.
        {"mmSXCHDCount", "TfrmSXCHDCount", "客户订单统计表", "trade-statistics-customer-orders", "客户名称", 1, 0,
         {"客户编码", "客户名称", "商品编码", "商品名称", "规格型号", "单位", "颜色", "品牌", "条形码", "订货数量", "订货金额",
          "已发货数量"},
         {"5.00", "50.00", "3.00"}},
    };
    for (const auto &r : windows) {
        SCOPED_TRACE(r.className);
        TfrmBaseQueryManager *w = open(r.menuItem, r.className);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(r.caption));
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        runMarch(w);
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        EXPECT_EQ(w->DBGrid->dataSet()->recordCount(), r.rows);
        EXPECT_EQ(w->DBGrid->fields(), r.columns);
        const QStringList sums = r.columns.mid(r.columns.size() - r.footers.size());
        for (int i = 0; i < sums.size(); ++i)
            EXPECT_EQ(w->DBGrid->footerText(sums.at(i)), r.footers.at(i)) << sums.at(i).toStdString();
        EXPECT_FALSE(w->btnView->isVisibleTo(w));
        EXPECT_FALSE(w->btnPrint->isVisibleTo(w));
        EXPECT_TRUE(w->RadioButton1->isChecked());
        auto *partner = w->findChild<QCheckBox *>(QStringLiteral("btnUnit"));
        ASSERT_NE(partner, nullptr);
        EXPECT_EQ(partner->text(), QString::fromUtf8(r.partnerCaption));
        auto *note = w->findChild<QLabel *>(QStringLiteral("lblNote1"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("已审核")));
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(r.picture)).isEmpty());
        // The end of the panel: the state options and the note.
        w->sbLeft->ensureWidgetVisible(note);
        QApplication::processEvents();
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(r.picture) + "-panel").isEmpty());

        if (w->cbbType) {
            // Choosing a grouping alone reruns nothing; "生成报表" then shows its own columns.
            w->cbbType->setCurrentIndex(1);
            EXPECT_EQ(w->DBGrid->fields(), r.columns);
            w->btnCount->click();
            QApplication::processEvents();
            EXPECT_EQ(w->DBGrid->fields().mid(0, 3), (QStringList{"经手人", "商品编码", "商品名称"}));
            // 张三 and 李四 each have rows of their own goods.
            EXPECT_EQ(w->DBGrid->dataSet()->recordCount(), r.rows);
            // "统计全部单据" reruns at once with the drafts: purchasing adds 李四's G1 (JH.2) and G2
            // (TH.2); sales adds only to rows it has (XS.3 张三 G1, XT.2 李四 G2).
            w->RadioButton3->click();
            QApplication::processEvents();
            EXPECT_EQ(w->DBGrid->dataSet()->recordCount(), r.handlerRowsAll);
            // Columns fitted again at each run still end at the grid's right edge.
            EXPECT_EQ(w->DBGrid->horizontalScrollBar()->maximum(), 0);
            // The drafts' quantity joins the first sum: JH.2 3 (17 + 3), XS.3 1 (11 + 1).
            EXPECT_EQ(w->DBGrid->footerText(sums.at(0)), r.handlerRowsAll == 5 ? "20.00" : "12.00");
            EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(r.picture) + "-by-handler-all").isEmpty());
        }
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        w->close();
        QApplication::processEvents();
        msgs->clear();
    }
}

} // namespace
