// Every report window of the inventory opened from the main menu of a main window of 1366 × 768,
// as an operator meets it: the key columns of each grid are in sight without scrolling sideways,
// and every control of a filter panel can be scrolled to. Each window is saved as a picture
// (build/screenshots/report-*.png) for a person to look at.
#include "support/RoadCase.h"
#include "support/Screenshot.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseQueryManager.h"
#include "core/UnitDm.h"
#include "core/rules/BillKinds.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"
#include "support/rules/Values.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

namespace {

using lztest::D;

// Each report goes through the same steps: open() triggers its menu action and fetches the tab
// window, columnInSight() checks the key columns, then the filter panel is scrolled to its last
// control. The rows from fill() are there so that the grids have real widths to lay out.
class ReportScreensTest : public lztest::RoadCase
{
protected:
    // The size is assigned before the base set-up runs, because anything that set-up builds from
    // it would not see a later value.
    void SetUp() override
    {
        screen = QSize(1366, 768);
        RoadCase::SetUp();
    }
    void seed() override { fill(); }

    // A small set: two warehouses, goods with long names, bills of every stock kind this month.
    void fill()
    {
        // The bills are dated today so that they fall in the current month. The 20250101 inside
        // the bill codes is only text and does not have to agree with DDATE.
        const QDate day = QDate::currentDate();
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('东区成品仓', TRUE)");
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('西区原料仓', TRUE)");
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '五金配件')");
        const char *goods[][3] = {{"SP0001", "不锈钢内六角螺丝", "M6×20"},
                                  {"SP0002", "镀锌平垫圈", "Φ8"},
                                  {"SP0003", "工业级液压油（46号）", "18L/桶"}};
        for (const auto &g : goods)
            exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, IMCODE, CLASSID, SPSTATE)"
                 " VALUES (:c, :n, :k, '个', '华东', '银色', :sn, 'BXG', 1, TRUE)",
                 {{"c", QString(g[0])}, {"n", QString::fromUtf8(g[1])}, {"k", QString::fromUtf8(g[2])},
                  {"sn", QString("69%1").arg(g[0])}});
        // This copies every goods row into the warehouse, three rows in all, so it has to stay
        // after the loop that inserts the goods.
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE)"
             " SELECT '东区成品仓', SPCODE, SPNAME, SPKG, SPDW, 1280, 3.25 FROM ZLSPINFO");
        // The wide extreme next to 1280 at 3.25: a quantity of eight digits and a price of five
        // put pressure on the column widths.
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE)"
             " VALUES ('西区原料仓', 'SP0003', '工业级液压油（46号）', '18L/桶', '桶', 99999999, 99999)");
        // Adds a bill head and one line that agree with each other: 200 pieces at 3.25 make the
        // 650 in both. The line is selected from ZLSPINFO, so without SP0001 the bill would have a
        // head and no line.
        auto rk = [&](const char *code, const char *type, bool audited) {
            exec("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, INOUTTYPE, CKNAME, ISSH,"
                 " BILLMONEY, BILLQTY, OPERMAN) VALUES (:c, :t, :d, 'KH001', '上海恒通机械有限公司', '张三', '赠品',"
                 " '东区成品仓', :s, 650, 200, '管理员')",
                 {{"c", QString(code)}, {"t", QString(type)}, {"d", day}, {"s", audited}});
            exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPRICE, SPQTY, SPMONEY)"
                 " SELECT :c, 1, SPCODE, SPNAME, SPKG, SPDW, 3.25, 200, 650 FROM ZLSPINFO WHERE SPCODE='SP0001'",
                 {{"c", QString(code)}});
        };
        rk("RK.20250101-0001", "RK", true);
        rk("RK.20250101-0002", "RK", false);
        rk("CK.20250101-0001", "CK", true);
        // Head and line agree here too: 5 × 3.25 = 16.25.
        exec("INSERT INTO DBBILL (BILLCODE, DDATE, BILLMAN, OUTCK, INCK, ISSH, BILLQTY, BILLMONEY)"
             " VALUES ('DB.1', :d, '李四', '东区成品仓', '西区原料仓', TRUE, 5, 16.25)", {{"d", day}});
        exec("INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPRICE, SPQTY, SPMONEY)"
             " VALUES ('DB.1', 1, 'SP0002', '镀锌平垫圈', 'Φ8', '个', 3.25, 5, 16.25)");
        exec("INSERT INTO PDBILL (BILLCODE, DDATE, BILLMAN, CKNAME, ISSH) VALUES ('PD.1', :d, '王五', '东区成品仓', TRUE)",
             {{"d", day}});
        // The difference is counted minus system stock: 18 - 20 = -2, which also puts a negative
        // figure in the grid.
        exec("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPSYSQTY, SPPDQTY, SPQTY)"
             " VALUES ('PD.1', 1, 'SP0003', '工业级液压油（46号）', '18L/桶', '桶', 20, 18, -2)");
        exec("INSERT INTO ZLEMPLOYEECLASS (PARENTID, CLASSNAME) VALUES (0, '装配车间')");
        exec("INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, BILLMAN, CKNAME, DEPTID, ISSH)"
             " VALUES ('LR.1', 'LR', :d, '赵六', '西区原料仓', 1, TRUE)", {{"d", day}});
        // Another wide amount: 2 × 99999 = 199998.
        exec("INSERT INTO LRBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPRICE, SPQTY, SPMONEY)"
             " VALUES ('LR.1', 1, 'SP0003', '工业级液压油（46号）', '18L/桶', '桶', 99999, 2, 199998)");
    }

    // Returns null after recording a failure, and the caller has to stop on it. The checks are
    // EXPECT because gtest's ASSERT macros need a function that returns void.
    QWidget *open(const char *menuItem, const char *className)
    {
        QAction *a = frm->MenuItem(QString::fromLatin1(menuItem));
        EXPECT_TRUE(a && a->isEnabled()) << menuItem;
        if (!a)
            return nullptr;
        a->trigger();
        // Pending show and layout events are delivered first, so that the window is looked up and
        // measured in its settled state.
        QApplication::processEvents();
        QWidget *w = TabWindow(QString::fromLatin1(className));
        EXPECT_NE(w, nullptr) << className;
        return w;
    }

    // The grid column of the field lies in the grid's viewport as the window opened.
    static bool columnInSight(ui::DataGrid *grid, const QString &field)
    {
        // The loop ends at the first match because its condition also asks for col < 0. Case is
        // ignored when names are compared.
        int col = -1;
        for (int c = 0; c < grid->model()->columnCount() && col < 0; ++c)
            if (grid->fieldAt(c).compare(field, Qt::CaseInsensitive) == 0)
                col = c;
        // A field that is absent or hidden counts as out of sight, so a misspelt key column fails
        // the test instead of being skipped.
        if (col < 0 || grid->isColumnHidden(col))
            return false;
        // The position is relative to the viewport's left edge, and the whole column has to fit.
        // At x = 1000 with a width of 120, a viewport 1100 wide fails, since 1120 > 1100.
        const int x = grid->columnViewportPosition(col);
        return x >= 0 && x + grid->columnWidth(col) <= grid->viewport()->width();
    }
};

TEST_F(ReportScreensTest, EveryInventoryReportShowsItsKeyColumnsAndFiltersAt1366x768)
{
    // The key columns are the grid's field names, not its titles. The statistics report has
    // Chinese ones because its fields themselves are named that way.
    const struct
    {
        const char *menuItem, *className, *picture;
        QStringList keyColumns;
    } reports[] = {
        {"mmSPRKDetail", "TfrmSPRKDetail", "report-other-receipt-lines", {"BILLCODE", "DDATE", "CUSNAME"}},
        {"mmSPCKDetail", "TfrmSPCKDetail", "report-other-issue-lines", {"BILLCODE", "DDATE", "CUSNAME"}},
        {"mmKCPDDetail", "TfrmKCPDDetail", "report-stocktaking-lines", {"BILLCODE", "CKNAME", "SPCODE", "SPNAME"}},
        {"mmCKDBDetail", "TfrmCKDBDetail", "report-transfer-lines", {"BILLCODE", "OUTCK", "INCK"}},
        {"mmOtherCount", "TfrmOtherCount", "report-other-statistics", {"单位名称", "商品编码", "出库数量", "入库数量"}},
        {"mmJXCDetail", "TfrmInOutDetail", "report-stock-ledger", {"CKNAME", "BILLCODE", "STYPE", "SPQTY", "SPNAME"}},
        {"mmInOutDetailByUnit", "TfrmInOutDetailByUnit", "report-partner-ledger", {"BILLCODE", "CUSNAME", "SPQTY"}},
        {"mmInOutDetailByDept", "TfrmInOutDetailByDept", "report-department-ledger", {"CLASSNAME", "BILLCODE", "SPQTY"}},
        {"mmJXCSUM", "TfrmInOutSum", "report-inout-summary", {"SPCODE", "SPNAME", "CKNAME"}},
        {"mmViewStock", "TfrmViewStock", "report-stock-view", {"CKNAME", "SPCODE", "SPNAME", "SPQTY"}},
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.className);
        // The cast gives null both for a window that did not open and for one of another base
        // class. The ASSERT ends the test there, as everything below dereferences w.
        auto *w = qobject_cast<TfrmBaseQueryManager *>(open(r.menuItem, r.className));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(r.picture)).isEmpty());
        for (const QString &field : r.keyColumns)
            EXPECT_TRUE(columnInSight(w->DBGrid, field)) << field.toStdString();
        // The panel's last control can be scrolled into sight.
        if (auto *left = qobject_cast<TfrmBaseQueryManager *>(w); left && left->btnCount) {
            // The lowest control is the count button, or the third state button when the radio
            // group is shown. isVisibleTo() asks about the group relative to the window, whatever
            // the state of the window's own parents.
            QWidget *last = left->btnCount;
            if (left->RadioGroup1->isVisibleTo(left))
                last = left->RadioButton3;
            left->sbLeft->ensureWidgetVisible(last);
            QApplication::processEvents();
            // The control's rectangle is taken in viewport coordinates after the scrolling, and
            // contains() demands all of it, so a half-visible button fails.
            const QRect at(last->mapTo(left->sbLeft->viewport(), QPoint(0, 0)), last->size());
            EXPECT_TRUE(left->sbLeft->viewport()->rect().contains(at)) << last->objectName().toStdString();
            if (left->RadioGroup1->isVisibleTo(left))
                EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(r.picture) + "-scrolled").isEmpty());
        }
        // The window is closed and the messages are dropped before the next report, whose check
        // expects a message count of zero.
        w->close();
        QApplication::processEvents();
        msgs->clear();
    }
}

} // namespace
