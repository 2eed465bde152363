// The three picker windows: what they show at first, the lines that follow the current head, the
// keys, the warnings that keep them open, the choice they leave, and the other issue's hook.
#include "PickerBillsFixture.h"
#include "support/Unwire.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectBill.h"
#include "core/Unit_SelectDBill.h"
#include "core/Unit_SelectOtherBill.h"
#include "core/rules/BillKinds.h"
#include "masterdata/PickerHooks.h"
#include "platform/ui/DataGrid.h"
#include "wiring/Wiring.h"

#include <QScreen>
#include <QScrollBar>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs fn on the modal window once the modal loop that the caller starts next is running.
void onModal(std::function<void(QWidget *)> fn)
{
    // The timer has no parent and must outlive this call, since the caller blocks in the modal
    // loop only after it returns; it deletes itself once it has fired for good.
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, fn] {
        QWidget *w = QApplication::activeModalWidget();
        // Waits at most 500 ticks of 10 ms, about five seconds. The count rises only while no
        // modal window is found, and it sits behind a shared pointer because the lambda cannot
        // change its own captures.
        if (!w && ++*tries < 500)
            return;
        // Stopping comes before fn, because fn may process events itself and a running timer would
        // then call it a second time. deleteLater is needed as this code still runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (!w) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        fn(w);
    });
    timer->start(10);
}

// Going back first and then taking day 1 is safe for long months: from 31 March one month back,
// addMonths gives the last day of February, and the result is 1 February.
QDate monthStart(int monthsBack = 0)
{
    const QDate d = QDate::currentDate().addMonths(-monthsBack);
    return QDate(d.year(), d.month(), 1);
}

// A key as the operator presses it on the widget.
void press(QWidget *w, int key)
{
    // Qt's item views search by the event's text, not its key code. Without a text for G, the
    // check that typing does not jump to a line would prove nothing.
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : key == Qt::Key_G ? QStringLiteral("G") : QString();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once, so the handlers have run by the time press returns and the test
    // can check the result directly.
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

void click(QWidget *w, const QPoint &pos)
{
    const QPointF global = w->mapToGlobal(QPointF(pos));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    // On release the left button is the one that changed, but no button is held any more, hence
    // NoButton.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// Ticks are the grid's row selection. Toggling through the selection model leaves the current row
// where it is, so ticks and current row can be tested apart.
void tick(ui::DataGrid *g, int row)
{
    g->selectionModel()->select(g->model()->index(row, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

} // namespace

// Orders spread over two months, shared by the tests below, with short ways to read what a picker
// shows.
class PickerWindowsTest : public PickerBillsTest
{
protected:
    void SetUp() override
    {
        PickerBillsTest::SetUp();
        // This month: two open purchase orders and a customer order of C1; last month two more.
        addOrder("PO.2", "JH", "C1", monthStart().addDays(1), "10", D("2"));
        // PO.2 is stored before PO.1 and PO.B before PO.A, though their days run the other way, so
        // a list in the right order shows that the picker sorts.
        addOrder("PO.1", "JH", "C1", monthStart(), "10", db::Value());
        addOrder("CO.1", "XS", "C1", monthStart(), "10", D("0"));
        addOrder("PO.B", "JH", "C1", monthStart(1).addDays(3), "5", D("0"));
        addOrder("PO.A", "JH", "C1", monthStart(1), "5", D("1"));
        // Line codes carry their order's code, so a list of lines also shows which order it
        // belongs to.
        for (const char *code : {"PO.1", "PO.2", "PO.A", "PO.B", "CO.1"}) {
            addOrderLine(code, 1, QStringLiteral("%1-G1").arg(code), "1");
            addOrderLine(code, 2, QStringLiteral("%1-G2").arg(code), "2");
        }
        // A third line on PO.2 alone makes the expected ticks grow from two to three when the
        // current order changes.
        addOrderLine("PO.2", 3, "PO.2-G3", "3");
    }

    static QStringList heads(TfrmSelectBillLines &f) { return column(*f.FDQuery1, "单据编号"); }
    static QStringList lineCodes(TfrmSelectBillLines &f, const QString &field = QStringLiteral("商品编码"))
    {
        return column(*f.fdQuery2, field);
    }
    // The row numbers 0 to n-1, which is what SelectedLines returns when n lines are all ticked:
    // rows(2) is 0 and 1.
    static QList<int> rows(int n)
    {
        QList<int> r;
        for (int i = 0; i < n; ++i)
            r << i;
        return r;
    }

    // The kind and partner must be set before FormShow, which runs the search with them. No window
    // has to appear for that.
    void purchaseOrders(TfrmSelectDBill &f, const QString &partner = QStringLiteral("C1"))
    {
        f.FstrBillType = QStringLiteral("DH");
        f.FstrOrderKind = QStringLiteral("JD");
        f.FstrCusCode = partner;
        f.FormShow();
    }
};

TEST_F(PickerWindowsTest, SourcePickerOffersTheOrdersOfItsKindWithEveryLineTicked)
{
    TfrmSelectDBill f;
    purchaseOrders(f);
    EXPECT_EQ(f.windowTitle(), "相关单据选择");
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f.date1->date(), monthStart());
    // First of next month less one day fits any month length: 1 April gives 1 May, then 30 April.
    EXPECT_EQ(f.date2->date(), monthStart().addMonths(1).addDays(-1));
    EXPECT_TRUE(f.strSQL.contains("DBILL"));
    EXPECT_TRUE(f.strSQL2.contains("DBILL_2"));
    EXPECT_EQ(heads(f), QStringList({"PO.1", "PO.2"}));   // never the customer order CO.1
    EXPECT_EQ(lineCodes(f), QStringList({"PO.1-G1", "PO.1-G2"}));
    EXPECT_EQ(f.SelectedLines(), rows(2));
    EXPECT_FALSE(f.DBGridDetail->isColumnVisible("成本"));
    EXPECT_FALSE(f.FIsSelect);

    // Moving to another order, by key or click, shows its lines, all ticked again.
    f.DBGrid->setFocus();
    press(f.DBGrid, Qt::Key_Down);
    EXPECT_EQ(f.CurrentBillCode(), "PO.2");
    EXPECT_EQ(lineCodes(f), QStringList({"PO.2-G1", "PO.2-G2", "PO.2-G3"}));
    EXPECT_EQ(f.SelectedLines(), rows(3));

    // All three lines are ticked, so this toggle unticks the middle one and leaves 0 and 2.
    tick(f.DBGridDetail, 1);
    press(f.DBGridDetail, Qt::Key_Return);   // Enter in the lines confirms
    EXPECT_TRUE(f.FIsSelect);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // After confirming, the head query still stands on the chosen order, so a caller can read it
    // from there.
    EXPECT_EQ(f.FDQuery1->field("单据编号").asString(), "PO.2");
    EXPECT_EQ(f.SelectedLines(), QList<int>({0, 2}));
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(PickerWindowsTest, NewDatesAndEnterShowTheNewFirstOrderAllTicked)
{
    TfrmSelectDBill f;
    purchaseOrders(f);
    // With the ticks cleared first, the full ticks found after the search can only come from the
    // search.
    f.btnSelectNone->click();
    EXPECT_TRUE(f.SelectedLines().isEmpty());
    f.date1->setDate(monthStart(1));
    // The day before this month's first is last month's last day, so the two boxes cover exactly
    // the previous month.
    f.date2->setDate(monthStart().addDays(-1));
    press(f.date2, Qt::Key_Return);          // Enter in a date box searches
    EXPECT_EQ(heads(f), QStringList({"PO.A", "PO.B"}));
    EXPECT_EQ(lineCodes(f), QStringList({"PO.A-G1", "PO.A-G2"}));
    EXPECT_EQ(f.SelectedLines(), rows(2));

    // Enter on the heads confirms the current order.
    press(f.DBGrid, Qt::Key_Return);
    EXPECT_TRUE(f.FIsSelect);
    EXPECT_EQ(f.CurrentBillCode(), "PO.A");
}

TEST_F(PickerWindowsTest, SourcePickerWarningsKeepItOpen)
{
    TfrmSelectDBill f;
    purchaseOrders(f);
    f.btnSelectNone->click();
    f.btnOK->click();
    EXPECT_EQ(msgs->last().msg, "请选择明细信息。");
    EXPECT_EQ(msgs->last().title, "系统警告");
    EXPECT_FALSE(f.FIsSelect);
    // The result is still the dialog's initial 0, so the warning did not close it.
    EXPECT_EQ(f.result(), 0);
    f.btnSelectAll->click();
    EXPECT_EQ(f.SelectedLines(), rows(2));

    TfrmSelectDBill none;
    // C9 has no orders, which leaves the head list open but empty.
    purchaseOrders(none, "C9");
    EXPECT_TRUE(heads(none).isEmpty());
    // Without a current head there is no code to look lines up by, so the line query is not opened
    // at all.
    EXPECT_FALSE(none.fdQuery2->isOpen());
    // The signal is sent directly, since an empty grid has no row to double-click; confirming must
    // still warn and choose nothing.
    emit none.DBGrid->rowDoubleClicked(0);
    EXPECT_EQ(msgs->last().msg, "没有信息。");
    EXPECT_FALSE(none.FIsSelect);

    // A caller that names no order kind gets an error and no orders, never both kinds.
    TfrmSelectDBill unkind;
    unkind.FstrBillType = "DH";
    unkind.FstrCusCode = "C1";
    // Clears the earlier warnings so that the count of one below belongs to this FormShow alone.
    msgs->clear();
    unkind.FormShow();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_FALSE(unkind.FDQuery1->isOpen());
}

TEST_F(PickerWindowsTest, BillOfMaterialsMode)
{
    addBom("BOM.1", monthStart(), true, true);
    // Differs from BOM.1 only in the in-use flag, so its absence from the list is due to that
    // flag.
    addBom("BOM.2", monthStart(), false, true);
    addBomLine("BOM.1", 1, "M1");
    addBomLine("BOM.1", 2, "M2");
    TfrmSelectDBill f;
    f.FstrBillType = "bom";
    f.FormShow();
    EXPECT_EQ(heads(f), QStringList({"BOM.1"}));
    // In this mode the line query names its goods column differently, hence the explicit field.
    EXPECT_EQ(lineCodes(f, "物料编码"), QStringList({"M1", "M2"}));
    EXPECT_EQ(f.SelectedLines(), rows(2));
}

TEST_F(PickerWindowsTest, OtherBillPickerTicksNothingAtFirst)
{
    // Not audited and stored first, yet expected second: this picker offers unaudited bills too,
    // and on the same day the code decides the order.
    addStockBill("RKBILL", "RK.2", "RK", monthStart(), false);
    addStockBill("RKBILL", "RK.1", "RK", monthStart(), true);
    // An issue in the same table on the same day; only its type keeps it off the list.
    addStockBill("RKBILL", "CK.1", "CK", monthStart(), true);
    addStockLine("RKBILL_2", "RK.1", 1, "G1", "2", "3", "6");
    addStockLine("RKBILL_2", "RK.1", 2, "G2", "1.5", "4", "6", "散装");
    addStockLine("RKBILL_2", "RK.2", 1, "G9", "1", "1", "1");

    TfrmSelectOtherBill f;
    f.FstrBillType = "RK";
    f.show();   // the show runs the search
    EXPECT_EQ(f.windowTitle(), "单据选择");
    EXPECT_EQ(f.dt1->date(), monthStart());
    EXPECT_EQ(heads(f), QStringList({"RK.1", "RK.2"}));
    EXPECT_EQ(lineCodes(f), QStringList({"G1", "G2"}));
    EXPECT_TRUE(f.SelectedLines().isEmpty());
    EXPECT_FALSE(f.DBGridDetail->isColumnVisible("SPINPRICE"));
    press(f.DBGridDetail, Qt::Key_G);   // typing a code neither jumps to it nor ticks it
    EXPECT_TRUE(f.SelectedLines().isEmpty());
    EXPECT_EQ(f.DBGridDetail->currentRow(), 0);

    f.btnOK->click();
    EXPECT_EQ(msgs->last().msg, "请选择商品明细。");
    EXPECT_EQ(msgs->last().title, "系统警告");
    EXPECT_FALSE(f.FIsSelect);

    // A click on a line's tick box ticks it; a second click unticks it.
    QHeaderView *box = f.DBGridDetail->verticalHeader();
    ASSERT_TRUE(box->isVisible());
    // Half the header's width and half of row 1's height below its top, in viewport coordinates,
    // so the click hits the second line whatever the row height.
    const QPoint second(box->width() / 2, box->sectionViewportPosition(1) + box->sectionSize(1) / 2);
    // Qt's scrolling views take mouse events on their viewport, so the click goes there and not to
    // the header itself.
    click(box->viewport(), second);
    EXPECT_EQ(f.SelectedLines(), QList<int>({1}));
    click(box->viewport(), second);
    EXPECT_TRUE(f.SelectedLines().isEmpty());
    click(box->viewport(), second);

    // Space ticks and unticks the current line.
    EXPECT_EQ(f.DBGridDetail->currentRow(), 1);   // the clicked line became the current one
    f.DBGridDetail->setCurrentRow(0);
    press(f.DBGridDetail, Qt::Key_Space);
    EXPECT_EQ(f.SelectedLines(), QList<int>({0, 1}));
    press(f.DBGridDetail, Qt::Key_Space);
    EXPECT_EQ(f.SelectedLines(), QList<int>({1}));

    f.btnOK->click();
    EXPECT_TRUE(f.FIsSelect);
    // The line query stays open after confirming, so a caller can read the chosen rows by number.
    EXPECT_EQ(f.fdQuery2->value(1, "备注").asString(), "散装");

    TfrmSelectOtherBill wrong;
    // A kind this picker does not take brings an error and no bills, so OK then complains of a
    // missing bill, not of missing lines.
    wrong.FstrBillType = "LT";
    msgs->clear();
    wrong.FormShow();
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    wrong.btnOK->click();
    EXPECT_EQ(msgs->last().msg, "没有单据信息。");
}

TEST_F(PickerWindowsTest, UnsettledBillPickerChoosesTheCurrentRowWhenNoneIsTicked)
{
    const QDate day = monthStart().addDays(2);
    addGoodsBill("XS.1", "XS", "C1", day, true, D("100"), D("30"));
    addGoodsBill("XT.1", "XT", "C1", day, true, D("20"), db::Value());
    addOpening("QC.1", 1, "C1", monthStart(), "50", db::Value());
    // Carries the settled flag as well, while QC.2 below has no such flag and drops out through
    // its amounts alone, 50 of 50.
    addGoodsBill("XS.2", "XS", "C1", day, true, D("100"), D("100"), db::Value(true));   // settled
    addOpening("QC.2", 1, "C1", monthStart(), "50", D("50"));                            // settled

    TfrmSelectBill f;
    f.FCusCode = "C1";
    f.FstrBillType = "XS";
    f.Search();
    // QC.1 leads because its day is earlier; XS.1 and XT.1 share a day and follow by code.
    EXPECT_EQ(column(dm->fdSelectBill, "BILLCODE"), QStringList({"QC.1", "XS.1", "XT.1"}));
    // A return counts against what is owed, and says what it is: the foot is what the customer owes.
    EXPECT_EQ(column(dm->fdSelectBill, "BILLKIND"), QStringList({"期初应收款", "销售送货单", "销售退货单"}));
    EXPECT_EQ(f.DBGrid->columnTitle("BILLKIND"), "单据类型");
    EXPECT_EQ(dm->fdSelectBill.value(2, "NOMONEY").asDecimal().toString(), "-20");
    // Open amounts: 50 from the opening balance, 100 - 30 = 70 from the delivery and -20 from the
    // return, together 100.
    EXPECT_EQ(f.DBGrid->footerSum("NOMONEY").toString(), "100");
    EXPECT_EQ(f.DBGrid->columnTitle("NOMONEY"), "未收付款金额");

    f.DBGrid->setCurrentRow(1);
    // Nothing is ticked, so the choice falls back to the current row, number 1.
    f.btnSelect->click();
    EXPECT_TRUE(f.FisSelect);
    EXPECT_EQ(f.SelectedRows(), QList<int>({1}));
    // The dataset belongs to the data module and outlives the form, so the test closes it.
    dm->fdSelectBill.close();
}

TEST_F(PickerWindowsTest, UnsettledBillPickerSortsByTitleAndKeepsTheTicks)
{
    const QDate day = monthStart().addDays(2);
    addGoodsBill("XS.1", "XS", "C1", day, true, D("100"), D("30"));
    addGoodsBill("XS.2", "XS", "C1", day, true, D("10"), db::Value());
    // Open amounts are 70, 10 and 40. XS.3 has the earliest day and is listed first, which puts
    // XS.2 in row 2 before any sorting.
    addGoodsBill("XS.3", "XS", "C1", monthStart(), true, D("40"), db::Value());

    TfrmSelectBill f;
    f.FCusCode = "C1";
    f.FstrBillType = "XS";
    f.Search();
    tick(f.DBGrid, 2);   // XS.2
    const int col = f.DBGrid->dataModel()->columnOf("NOMONEY");
    // The first click sorts upwards, 10, 40, 70, and the second downwards. The ticked XS.2 moves
    // from row 2 to row 0 and back to row 2, so ticks must follow the bill, not the row number.
    emit f.DBGrid->horizontalHeader()->sectionClicked(col);
    EXPECT_EQ(column(dm->fdSelectBill, "BILLCODE"), QStringList({"XS.2", "XS.3", "XS.1"}));
    EXPECT_EQ(f.SelectedRows(), QList<int>({0}));
    emit f.DBGrid->horizontalHeader()->sectionClicked(col);
    EXPECT_EQ(column(dm->fdSelectBill, "BILLCODE"), QStringList({"XS.1", "XS.3", "XS.2"}));
    EXPECT_EQ(f.SelectedRows(), QList<int>({2}));

    // A double click chooses its row with the ticked ones, even when its first click unticked it.
    tick(f.DBGrid, 0);
    // Two toggles leave row 0 unticked, as after a first click that took its tick away. The double
    // click must then add it to the ticked row 2.
    tick(f.DBGrid, 0);
    emit f.DBGrid->rowDoubleClicked(0);
    EXPECT_TRUE(f.FisSelect);
    EXPECT_EQ(f.SelectedRows(), QList<int>({0, 2}));
    dm->fdSelectBill.close();
}

TEST_F(PickerWindowsTest, ShowMeRunsModallyAndEnterInADateSearches)
{
    addGoodsBill("JH.1", "JH", "S1", monthStart(), true, D("70"), D("10"));
    // Dated last month, so it stays hidden until the start date is moved back.
    addGoodsBill("JH.0", "JH", "S1", monthStart(1), true, D("70"), db::Value());
    TfrmSelectBill f;
    f.FCusCode = "S1";
    QStringList seen;
    // The handler is set up before ShowMe, which does not return until the window closes. It
    // gathers its findings in seen, to be compared afterwards.
    onModal([&](QWidget *w) {
        auto *p = qobject_cast<TfrmSelectBill *>(w);
        ASSERT_NE(p, nullptr);
        seen << p->windowTitle() << column(dm->fdSelectBill, "BILLCODE");
        // Every column shows whole, the last one ("应收付款金额") too, unless the screen is narrower;
        // the frame stays within the screen.
        QCoreApplication::processEvents();
        const QRect avail = p->screen()->availableGeometry();
        EXPECT_TRUE(avail.contains(p->frameGeometry())) << p->frameGeometry().width() << " " << avail.width();
        // A scroll range above zero means some columns do not fit, which is accepted only when the
        // frame already takes the full width of the screen.
        if (p->DBGrid->horizontalScrollBar()->maximum() > 0)
            EXPECT_EQ(p->frameGeometry().width(), avail.width());
        p->dDate1->setDate(monthStart(1));
        press(p->dDate1, Qt::Key_Return);
        seen << column(dm->fdSelectBill, "BILLCODE");
        // Ends the modal loop and lets ShowMe return, with nothing chosen.
        p->reject();
    });
    // The blanks around the type are deliberate: the form must hold it trimmed, as checked below.
    f.ShowMe(" JH ");
    EXPECT_EQ(seen, QStringList({"单据选择（双击选择）", "JH.1", "JH.0", "JH.1"}));
    EXPECT_FALSE(f.FisSelect);
    EXPECT_EQ(f.FstrBillType, "JH");
    dm->fdSelectBill.close();
}

// The size the picker opens with on the screens in use (a task bar below, a second screen to the
// right): as wide as its columns, but with its frame never wider or higher than the screen leaves.
TEST(SelectBillGeometry, OpensToItsColumnsWithinTheScreen)
{
    // The frame takes 4 + 4 = 8 from the width and 30 + 4 = 34 from the height. So 1366 leaves
    // 1358, 1920 leaves 1912, and a height of 500 leaves 466.
    const QMargins frame(4, 30, 4, 4);
    const struct
    {
        QRect available;
        int columns;
        QSize opens;
    } cases[] = {
        {{0, 0, 1366, 728}, 1220, {1220, 560}},     {{0, 0, 1366, 728}, 1500, {1358, 560}},
        {{0, 0, 1920, 1040}, 1220, {1220, 560}},    {{0, 0, 1920, 1040}, 1912, {1912, 560}},
        {{0, 0, 1920, 1040}, 1913, {1912, 560}},    {{0, 0, 2560, 1400}, 1220, {1220, 560}},
        {{1920, 0, 1366, 500}, 1220, {1220, 466}},
    };
    for (const auto &c : cases) {
        // The height starts from the 560 passed here, while the width follows the columns. With
        // 1920 available, 1912 columns just fit and 1913 are cut to 1912. The last case starts at
        // x 1920, which must not count as width.
        const QSize got = TfrmSelectBill::OpeningSize(c.available, QSize(1000, 560), c.columns, frame);
        EXPECT_EQ(got, c.opens) << c.available.width() << " " << c.columns;
        EXPECT_LE(got.width() + frame.left() + frame.right(), c.available.width());
    }
}

// The other issue's "从其它入库单中选择" reaches the picker through the hook installed at start-up.
class OtherIssueHookTest : public PickerWindowsTest
{
protected:
    void SetUp() override
    {
        PickerWindowsTest::SetUp();
        // Empties the registry first, so that registration starts from nothing whatever an earlier
        // test left there.
        ClearRegistry();
        RegisterAllSubsystems();
    }
    void TearDown() override
    {
        // The hooks go before the data set they work on is closed, the reverse of SetUp.
        lztest::UnwireAllSubsystems();
        PickerWindowsTest::TearDown();
    }
};

TEST_F(OtherIssueHookTest, TickedLinesOfAnOtherReceiptComeBackInListOrder)
{
    // The first line's code is stored with a leading blank, and both its code and its name must
    // come back without it.
    addStockBill("RKBILL", "RK.1", "RK", monthStart(), true);
    addStockLine("RKBILL_2", "RK.1", 1, " G1", "2", "3", "6", "一");
    addStockLine("RKBILL_2", "RK.1", 2, "G2", "1.5", "4", "6");
    addStockLine("RKBILL_2", "RK.1", 3, "G3", "1", "1", "1", "三");
    ASSERT_TRUE(bool(BillHooks().selectOtherBillLines));

    onModal([](QWidget *w) {
        auto *p = qobject_cast<TfrmSelectOtherBill *>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->FstrBillType, "RK");
        // Ticked from the bottom up, so getting G1 before G3 shows that the list's order counts
        // and not the order of ticking.
        tick(p->DBGridDetail, 2);
        tick(p->DBGridDetail, 0);
        p->btnOK->click();
    });
    const auto lines = BillHooks().selectOtherBillLines("RK");
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2);
    auto f = [&](size_t line, const char *field) { return bills::ColumnValue(lines->at(line), field); };
    EXPECT_EQ(f(0, "SPCODE").asString(), "G1");
    EXPECT_EQ(f(0, "SPNAME").asString(), "G1名");
    EXPECT_EQ(f(0, "SPKG").asString(), "M4");
    EXPECT_EQ(f(0, "SPDW").asString(), "个");
    EXPECT_EQ(f(0, "SPSN").asString(), "690");
    EXPECT_EQ(f(0, "SPPINPAI").asString(), "牌");
    EXPECT_EQ(f(0, "SPCOLOR").asString(), "黑");
    EXPECT_EQ(f(0, "SPPRICE").asDecimal(), db::Decimal4::fromString(u"2"));
    EXPECT_EQ(f(0, "SPQTY").asDecimal(), db::Decimal4::fromString(u"3"));
    EXPECT_EQ(f(0, "SPMONEY").asDecimal(), db::Decimal4::fromString(u"6"));
    EXPECT_EQ(f(0, "SPNOTE").asString(), "一");
    EXPECT_EQ(f(1, "SPCODE").asString(), "G3");
    EXPECT_EQ(f(1, "SPNOTE").asString(), "三");
    // A line without a discount of its own: discount 1, its one price after discount and as cost.
    EXPECT_EQ(f(0, "JK").asDecimal(), db::Decimal4::fromString(u"1"));
    EXPECT_EQ(f(0, "JKPRICE").asDecimal(), db::Decimal4::fromString(u"2"));
    EXPECT_EQ(f(0, "SPINPRICE").asDecimal(), db::Decimal4::fromString(u"2"));

    // Leaving the picker without confirming chooses nothing.
    onModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    // Cancelling gives no value at all, which a caller can tell apart from an empty list of lines.
    EXPECT_FALSE(BillHooks().selectOtherBillLines("RK").has_value());

    // A purchase receipt's line keeps its discount, price after it and cost.
    addGoodsBill("JH.1", "JH", "S1", monthStart(), true);
    addGoodsLine("JH.1", 1, "G1");
    onModal([](QWidget *w) { static_cast<TfrmSelectOtherBill *>(w)->btnSelectAll->click();
                             static_cast<TfrmSelectOtherBill *>(w)->btnOK->click(); });
    const auto jh = BillHooks().selectOtherBillLines("JH");
    ASSERT_TRUE(jh && jh->size() == 1);
    // None of these equals what a line without its own discount would get, discount 1 and price 10
    // as net price and cost, so a wrongly applied default would show.
    const std::pair<const char *, const char *> kept[] = {
        {"SPPRICE", "10"}, {"JK", "0.8"}, {"JKPRICE", "8"}, {"SPINPRICE", "6.5"}};
    for (const auto &[field, value] : kept)
        EXPECT_EQ(bills::ColumnValue(jh->front(), field).asDecimal(), db::Decimal4::fromString(QString::fromLatin1(value)))
            << field;
}

TEST_F(OtherIssueHookTest, AnOrderPickBringsItsHeadAndWhatIsStillToDeliver)
{
    addOrder("JD.1", "JH", "S1", monthStart(), "10", D("4"));
    // addOrder leaves these columns unset. Each gets a value of its own here, so a head column
    // copied from the wrong place is noticed.
    exec("UPDATE DBILL SET CKNAME='东仓', CUSADDR='江边路1号', WLMONEY=12.5, YHMONEY=3, BILLNOTE='急' WHERE BILLCODE='JD.1'");
    addOrderLine("JD.1", 1, "G1", "6");
    addOrderLine("JD.1", 2, "G2", "4");
    exec("UPDATE DBILL_2 SET SPDHQTY=4 WHERE BILLCODE='JD.1' AND SH=1");
    exec("UPDATE DBILL_2 SET SPDHQTY=4 WHERE BILLCODE='JD.1' AND SH=2");
    ASSERT_TRUE(bool(BillHooks().selectSourceBill));
    onModal([](QWidget *w) {
        auto *p = qobject_cast<TfrmSelectDBill *>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->FstrCusCode, "S1");
        p->btnOK->click();   // every line ticked at first
    });
    const auto pick = BillHooks().selectSourceBill("DH", "JD", "S1");
    ASSERT_TRUE(pick.has_value());
    auto head = [&](const char *c) { return bills::ColumnValue(pick->head, c); };
    // The order's code comes back under DBILLCODE, the name under which the new bill's head refers
    // to it.
    EXPECT_EQ(head("DBILLCODE").asString(), "JD.1");
    EXPECT_EQ(head("CUSCODE").asString(), "S1");
    EXPECT_EQ(head("CUSNAME").asString(), "S1公司");
    EXPECT_EQ(head("CKNAME").asString(), "东仓");
    EXPECT_EQ(head("CUSADDR").asString(), "江边路1号");
    EXPECT_EQ(head("WLMONEY").asDecimal(), db::Decimal4::fromString(u"12.5"));
    EXPECT_EQ(head("YHMONEY").asDecimal(), db::Decimal4::fromString(u"3"));
    EXPECT_EQ(head("BILLNOTE").asString(), "急");
    // Ordered 6 with 4 delivered leaves 2; a line delivered in full does not come.
    ASSERT_EQ(pick->lines.size(), 1);
    EXPECT_EQ(bills::ColumnValue(pick->lines[0], "SPCODE").asString(), "G1");
    EXPECT_EQ(bills::ColumnValue(pick->lines[0], "SPQTY").asDecimal(), db::Decimal4::fromString(u"2"));
    EXPECT_EQ(bills::ColumnValue(pick->lines[0], "SPINPRICE").asDecimal(), db::Decimal4::fromString(u"1.5"));
    EXPECT_EQ(bills::ColumnValue(pick->lines[0], "JKPRICE").asDecimal(), db::Decimal4::fromString(u"2"));
}
