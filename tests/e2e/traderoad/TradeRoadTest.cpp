// The trade road walked as an operator walks it, through the main window's menus and the real
// modal windows: a purchase order (supplier and goods from their pickers, figures typed key by
// key), two receipts taken from it through the order picker (part, then the rest), a customer
// order, a delivery taken from it, a sales return taken from the delivery through "更多"; each
// saved, audited and seen in its list with its state; the stock the goods picker then shows.
// On the way: the recent-price window, the one-key discount, printing from the editor and the
// list (the printed bill is the one marked), an audited bill refused to change and delete, and
// an un-audit from the list giving back stock and order progress.
#include "e2e/mainroad/UiDriver.h"

#include "support/RoadCase.h"
#include "support/Screenshot.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectDBill.h"
#include "core/Unit_SelectOtherBill.h"
#include "core/Unit_strGridColSet.h"
#include "core/rules/BillKinds.h"
#include "masterdata/PickerCommon.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_EditType.h"
#include "masterdata/Unit_Group.h"
#include "masterdata/Unit_QueryPrice.h"
#include "masterdata/Unit_SelectCustom.h"
#include "masterdata/Unit_SelectEmp.h"
#include "masterdata/Unit_SelectSp.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StringGrid.h"
#include "purchasing/Unit_CKJH.h"
#include "purchasing/Unit_CKJHBill.h"
#include "purchasing/Unit_CKJHD.h"
#include "purchasing/Unit_CKJHDBill.h"
#include "purchasing/Unit_CKTH.h"
#include "purchasing/Unit_CKTHBill.h"
#include "sales/Unit_SXCH.h"
#include "sales/Unit_SXCHBill.h"
#include "sales/Unit_SXCHD.h"
#include "sales/Unit_SXCHDBill.h"
#include "sales/Unit_SXTH.h"
#include "sales/Unit_SXTHBill.h"
#include "shell/UnitMain.h"
#include "shell/Unit_BillReport.h"
#include "wiring/Wiring.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using mainroad::expectAllModalStepsRan;
using mainroad::keyClick;
using mainroad::mouseClick;
using mainroad::pressEnter;
using mainroad::typeText;
using mainroad::waitFor;
using mainroad::whenModal;

namespace {

using lztest::kAskAudit;
// Second of the two messages a save that audits must give: saveAndAudit compares the whole message
// list with the audit question followed by this text, so a change of its wording in the program
// fails each bill audited that way.
const QString kAudited = QStringLiteral("单据信息已审核入账成功。");
const QString kWarehouse = QStringLiteral("主仓");
// The codes here and the literals in seed's tables must stay the same: the tables spell the codes
// out again, and the pickers, stock queries and line checks look rows up by these constants.
const QString kSupplier = QStringLiteral("GYS01");
const QString kCustomer = QStringLiteral("KH01");
const QString kScrew = QStringLiteral("SP01");
const QString kWasher = QStringLiteral("SP02");

using lztest::D;

// The screen the pictures are taken at.
const QSize kScreen(1366, 768);

using lztest::ClickRow;

using lztest::RowOf;

// Runs act on the menu that pops up next (a tool button's menu, a context menu).
void whenPopup(std::function<void(QMenu *)> act)
{
    // The timer ticks in whatever event loop is running, so it also fires inside the menu's own
    // loop after the click that opened it. Queue the step before that click. These steps are not
    // in pendingModalSteps, so expectAllModalStepsRan does not see one still waiting; the try
    // count reports it instead.
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            // With a tick each 10 ms, the 501st tick without a menu gives up, which is roughly
            // five seconds of running events. The counter is shared through a pointer because the
            // lambda is not mutable and its own copy could not be incremented.
            if (++*tries > 500) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no menu popped up";
            }
            return;
        }
        // Stopped before act runs, because act opens modal windows whose event loops would let the
        // timer fire again and run the step twice. deleteLater is used since the timer is still
        // inside its own signal here.
        timer->stop();
        timer->deleteLater();
        act(menu);
    });
    timer->start(10);
}

// The menu entry with the text, chosen with the keyboard as an operator would: arrows, Enter.
void chooseInMenu(QMenu *menu, const QString &text)
{
    QAction *target = nullptr;
    // Hidden entries are passed over, so an entry the program hides counts as lacking. If two
    // visible entries had the same text, the later one would be taken.
    for (QAction *a : menu->actions())
        if (a->isVisible() && a->text() == text)
            target = a;
    if (!target) {
        QStringList shown;
        for (QAction *a : menu->actions())
            if (a->isVisible())
                shown << a->text();
        ADD_FAILURE() << "the menu lacks " << text.toStdString() << "; it shows " << shown.join('|').toStdString();
        // An open menu would keep its event loop running and block the click that opened it.
        // Closing it lets the caller go on to expectAllModalStepsRan, which then also reports the
        // window this entry should have opened.
        menu->close();
        return;
    }
    EXPECT_TRUE(target->isEnabled()) << text.toStdString();
    // The number of entries bounds the walk, so an entry the arrow key cannot reach ends in the
    // failed check below rather than in an endless loop around the menu.
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != target; ++i)
        keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), target);
    pressEnter(menu);
}

// Fixture with the operator's moves as helpers. They share one pattern: queue the step with
// whenModal, do the action that opens the window, then call expectAllModalStepsRan. The order
// matters, because the action does not return until the modal window has closed. The steps capture
// locals by reference; that holds because the closing call drops a step that has not run before
// those locals go out of scope.
class TradeRoadTest : public lztest::RoadCase
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the size is already in place
    // when any set-up code runs.
    TradeRoadTest() { screen = kScreen; }

    // A warehouse, a supplier, a customer and two goods, as master data would have them.
    void seed() override
    {
        // No employee and no stock row is inserted here. The walk relies on both: the employee
        // picker must report that there is nobody to choose, and the stock figures checked later
        // come from the road's own bills alone.
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", kWarehouse}});
        // The columns are bound by position: code, name, address, phone, contact, IMCODE. The
        // names matter to the pickers' steps: the keywords typed later (华南, 五金, 东方, 商贸) each occur
        // in one of the two names, so a search must leave exactly one row.
        const char *partners[][6] = {
            {"GYS01", "华南五金批发部", "广州市越秀区解放路8号", "020-83331234", "陈经理", "HNWJPFB"},
            {"KH01", "东方商贸有限公司", "深圳市福田区深南大道1号", "0755-26668888", "李小姐", "DFSMYXGS"},
        };
        for (const auto &p : partners)
            exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSADDR, CUSPHONE, CUSMAN, IMCODE, CUSSTATE)"
                                " VALUES (:c, :n, :a, :p, :m, :i, TRUE)"),
                 {{"c", QString::fromUtf8(p[0])}, {"n", QString::fromUtf8(p[1])}, {"a", QString::fromUtf8(p[2])},
                  {"p", QString::fromUtf8(p[3])}, {"m", QString::fromUtf8(p[4])}, {"i", QString::fromUtf8(p[5])}});
        // The last two columns are the purchase and the sale price, kept as text and turned into
        // decimals by D. Later figures follow from them: 12.5 at discount 0.8 gives 10, and 18 at
        // 0.9 gives 16.2, so a new price here means new expected sums throughout the test.
        const char *goods[][8] = {
            {"SP01", "不锈钢螺丝", "M6×20", "盒", "6901234500011", "BXGLS", "12.5", "18"},
            {"SP02", "镀锌垫圈", "Φ8", "包", "6901234500028", "DXDQ", "3.2", "5"},
        };
        // Both goods get the same brand, 华东, written into the statement. pickBothGoods types that
        // word as its keyword and expects two rows, so a third article of this brand would break
        // it.
        for (const auto &g : goods)
            exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, IMCODE, SPINPRICE, SPOUTPRICE,"
                                " SPPINPAI, SPSTATE) VALUES (:c, :n, :k, :d, :s, :i, :ip, :op, '华东', TRUE)"),
                 {{"c", QString::fromUtf8(g[0])}, {"n", QString::fromUtf8(g[1])}, {"k", QString::fromUtf8(g[2])},
                  {"d", QString::fromUtf8(g[3])}, {"s", QString::fromUtf8(g[4])}, {"i", QString::fromUtf8(g[5])},
                  {"ip", D(g[6])}, {"op", D(g[7])}});
    }

    // Opens the tab window of a menu item, checking the item's caption, and waits for its rows.
    template <class W>
    W *openList(const char *menuItem, const QString &caption, const char *className)
    {
        // Returns null when the menu item or the window is lacking, and callers assert on that.
        // The checks are EXPECT ones because the ASSERT macros need a function returning void. A
        // list that loads nothing is reported as a failure but still returned.
        QAction *a = frm->MenuItem(QString::fromLatin1(menuItem));
        EXPECT_TRUE(a && a->isEnabled()) << menuItem;
        if (!a)
            return nullptr;
        EXPECT_EQ(a->text(), caption);
        a->trigger();
        auto *w = qobject_cast<W *>(TabWindow(QString::fromLatin1(className)));
        EXPECT_NE(w, nullptr) << className;
        if (!w)
            return nullptr;
        EXPECT_TRUE(waitFor([w] { return w->DBGridMain->dataSet() && w->DBGridMain->dataSet()->isOpen(); }))
            << className << " loaded nothing";
        return w;
    }

    // The editor at the size it takes on a screen of 1366 x 768.
    static void fitToScreen(QWidget *e)
    {
        // 40 pixels of the height are kept back, so DefaultSize is given 1366 x 728. Running the
        // pending events afterwards lets the new layout settle before a helper asks the grid where
        // a cell is.
        e->resize(TfrmBaseBillForm::DefaultSize(QSize(kScreen.width(), kScreen.height() - 40)));
        QApplication::processEvents();
    }

    // The partner picker through Enter in the partner box: a Chinese keyword typed, Enter to
    // search, Enter on the one row found to choose it.
    void pickPartner(TfrmBaseBillForm *e, const QString &keyword, const QString &code)
    {
        // Queued before the Enter further down, since that key press opens the picker and returns
        // after it has closed. The keyword must match one partner only; code is the one expected
        // to be found.
        whenModal("TfrmSelectCustom", [&](QDialog *d) {
            auto *pick = static_cast<TfrmSelectCustom *>(d);
            EXPECT_EQ(pick->windowTitle(), QStringLiteral("往来单位选择"));
            mouseClick(pick->edtCustom);
            typeText(pick->edtCustom, keyword);
            pressEnter(pick->edtCustom);
            // A failed ASSERT in a step leaves just the lambda, not the test. The window is then
            // still open, so whenModal reports it a second time and rejects it, and the walk goes
            // on with no partner chosen.
            ASSERT_EQ(pick->gdGrid->rowCount(), 1) << "searching " << keyword.toStdString();
            EXPECT_EQ(dm->fdSelectCustom.field(QStringLiteral("CUSCODE")).asString().trimmed(), code);
            EXPECT_FALSE(lztest::SaveScreenshot(pick, QStringLiteral("road-partner-picker")).isEmpty());
            pick->gdGrid->setFocus();
            pressEnter(pick->gdGrid);
        });
        e->Head().edtCustom->setFocus();
        pressEnter(e->Head().edtCustom);
        expectAllModalStepsRan("partner");
        // The box shows code, a closing bracket and the name, as in GYS01)华南五金批发部. Including the
        // bracket in the prefix keeps a longer code that merely begins with the same characters
        // from passing.
        EXPECT_TRUE(e->Head().edtCustom->text().startsWith(code + QLatin1Char(')')))
            << e->Head().edtCustom->text().toStdString();
    }

    // Chooses the warehouse from the drop-down list, as with the keyboard.
    static void chooseWarehouse(TfrmBaseBillForm *e, const QString &name)
    {
        auto *cbb = e->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        ASSERT_NE(cbb, nullptr);
        // Opened before the name is looked up, so that entries filled in on opening would be there
        // to find. The popup's view also has to exist on screen for the Enter below to count as a
        // choice.
        cbb->showPopup();
        const int i = cbb->findText(name);
        ASSERT_GE(i, 0) << "the warehouse list lacks " << name.toStdString();
        QAbstractItemView *view = cbb->view();
        // Moving the view's current row does not change the combo box yet; the Enter sent to the
        // view commits it and closes the popup. The index uses modelColumn because that is the
        // column findText searched.
        view->setCurrentIndex(view->model()->index(i, cbb->modelColumn()));
        pressEnter(view);
        EXPECT_EQ(e->WarehouseName(), name);
    }

    // Both goods from the goods picker: a keyword, Enter, "全选", "选择"; the stock shown for each.
    QStringList pickBothGoods(TfrmBaseBillForm *e, bool choose = true)
    {
        // The step fills this list while btnSelectSP's click is still running, so it is complete
        // when the function returns. The texts stand in the order screws, washers, and a product
        // not found is left out, which makes the list shorter. A warehouse must have been chosen
        // before, as the step expects the picker to carry kWarehouse.
        QStringList stockShown;
        whenModal("TfrmSelectSp", [&](QDialog *d) {
            auto *pick = static_cast<TfrmSelectSp *>(d);
            EXPECT_EQ(pick->windowTitle(), QStringLiteral("商品选择"));
            EXPECT_EQ(pick->FCKName, kWarehouse);
            EXPECT_TRUE(pick->lblStockQty->isVisible());
            mouseClick(pick->edtSpKey);
            typeText(pick->edtSpKey, QStringLiteral("华东"));   // the brand of both
            pressEnter(pick->edtSpKey);
            EXPECT_EQ(pick->gdGrid->rowCount(), 2);
            for (const QString &code : {kScrew, kWasher}) {
                const int r = RowOf(dm->fdSelectSP, QStringLiteral("SPCODE"), code);
                EXPECT_GE(r, 0) << code.toStdString();
                if (r < 0)
                    continue;
                // The stock label follows the current row, so each product has to be clicked
                // before its figure is read.
                ClickRow(pick->gdGrid, r);
                stockShown << pick->lblStockQty->text();
            }
            EXPECT_FALSE(lztest::SaveScreenshot(pick, QStringLiteral("road-goods-picker")).isEmpty());
            if (!choose) {
                // With choose false the picker serves as a stock display: it is closed without
                // taking anything over, and the bill behind it gets no lines.
                pick->btnClose->click();
                return;
            }
            pick->btnSelectAll->click();
            pick->btnSelect->click();
        });
        e->btnSelectSP->click();
        expectAllModalStepsRan("goods");
        return stockShown;
    }

    // The window active again, as a desktop makes it when a window it opened closes.
    static void activate(QWidget *w)
    {
        // A window becomes active through events, not within the call, so the helper waits for it.
        // Without an active window a clicked cell editor or box would not hold the keyboard focus
        // that typeCell asserts.
        w->activateWindow();
        EXPECT_TRUE(waitFor([w] { return w->isActiveWindow(); }));
    }

    // Clicks a line cell and types into its editor key by key, then Enter.
    static void typeCell(TfrmBaseBillForm *e, const char *field, int row, const QString &text, bool enter = true)
    {
        // Finds the cell by field name, so the test does not depend on column positions. Rows
        // count bill lines from 1. The function is void so it can use ASSERT; a failed one returns
        // from here only, and the caller's following checks show the cell unchanged.
        const int col = e->ColumnOfField(QLatin1String(field));
        ASSERT_GE(col, 0) << field;
        activate(e);
        const QRect r = e->strGrid->cellRect(col, row);
        ASSERT_FALSE(r.isEmpty()) << field << " of line " << row << " is not in view";
        // The click lands on what covers the cell: the open editor of the current cell, or the grid.
        QWidget *vp = e->strGrid->viewport();
        // childAt takes viewport coordinates while the click is given in those of the widget hit,
        // hence the mapFrom. Clicking the viewport under an open editor would bypass the widget a
        // real mouse would reach.
        if (QWidget *over = vp->childAt(r.center()))
            mouseClick(over, over->mapFrom(vp, r.center()));
        else
            mouseClick(vp, r.center());
        QLineEdit *ed = e->strGrid->cellEditor();
        ASSERT_NE(ed, nullptr) << "no editor in " << field << " of line " << row;
        ASSERT_TRUE(ed->hasFocus() || QApplication::focusWidget() == ed) << "the cell editor has no focus";
        // Selecting the old content makes the first typed character replace it. Without this, 13
        // typed over a price of 12.5 would be added to the old digits instead of becoming the new
        // price.
        keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        typeText(ed, text);
        // With enter false the editor stays open on the cell, which callers need when they go on
        // to check or click a button lying over that cell.
        if (enter)
            pressEnter(ed);
    }

    // The open cell editor shows its text left of the button over the cell, none of it under it.
    static void expectTextClearOf(TfrmBaseBillForm *e, QWidget *button)
    {
        QLineEdit *ed = e->strGrid->cellEditor();
        ASSERT_NE(ed, nullptr);
        // Both edges are mapped into the editor window's coordinates so they can be compared. For
        // example, a cell editor starting at 100, 80 wide with a right margin of 20, ends its text
        // at 160; a button starting at 160 or further right passes.
        const int textEnd = ed->mapTo(e, QPoint(ed->width() - ed->textMargins().right(), 0)).x();
        EXPECT_LE(textEnd, button->mapTo(e, QPoint(0, 0)).x()) << "the text runs under the button";
    }

    // The text the cell displays, against exact, which gives the number behind it at four
    // decimals. A discount reads 0.8 here, while a price of 12.5 reads 12.5000 there, so a
    // rounding of the display cannot hide a wrong value.
    static QString shown(TfrmBaseBillForm *e, const char *field, int row)
    {
        return e->strGrid->cell(e->ColumnOfField(QLatin1String(field)), row);
    }
    static QString exact(TfrmBaseBillForm *e, const char *field, int row)
    {
        // The grid returns an optional number. An empty one becomes the word none, so a cell
        // without a number fails a comparison readably and is not mistaken for zero.
        const auto n = e->strGrid->number(e->ColumnOfField(QLatin1String(field)), row);
        return n ? n->toString(4) : QStringLiteral("none");
    }

    // Saves and answers the audit question with yes: the messages of a save that audits.
    void saveAndAudit(TfrmBaseBillForm *e)
    {
        // Cleared first because the whole message list is compared. The answer must be queued
        // before the click, as the question is asked while the click is running. No pending answer
        // afterwards shows the question really used it, and the disabled buttons show that an
        // audited bill can be neither saved nor audited again from the editor.
        msgs->clear();
        msgs->queueAnswer(true);
        e->btnSave->click();
        EXPECT_EQ(msgs->texts(), (QStringList{kAskAudit, kAudited}));
        EXPECT_EQ(msgs->pendingAnswers(), 0);
        EXPECT_TRUE(e->imgYes->isVisible());
        EXPECT_FALSE(e->btnSave->isEnabled());
        EXPECT_FALSE(e->btnSH->isEnabled());
        msgs->clear();
    }

    QString stock(const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c"));
        q.setParam("w", kWarehouse);
        q.setParam("c", code);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("none");
        return q.field("SPQTY").asDecimal().toString(4) + QLatin1Char('@') + q.field("SPPRICE").asDecimal().toString(4);
    }
    // What arrived of an order: the head's total and each line's, "total|l1/l2".
    QString progress(const QString &order)
    {
        // The head's total and the line figures are stored separately and read separately, so a
        // program that updates one and forgets the other is caught. After 4 screws and 20 washers
        // the text is 24.0000|4.0000/20.0000.
        const QString head = scalar(QStringLiteral("SELECT BILLDHQTY FROM DBILL WHERE BILLCODE=:c"), {{"c", order}})
                                 .asDecimal()
                                 .toString(4);
        // Ordering by line number fixes which figure stands first; the expected texts rely on
        // screws before washers.
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPDHQTY FROM DBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
        q.setParam("c", order);
        q.open();
        q.fetchAll();
        QStringList lines;
        for (int r = 0; r < q.recordCount(); ++r)
            lines << q.value(r, 0).asDecimal().toString(4);
        return head + QLatin1Char('|') + lines.join(QLatin1Char('/'));
    }

    // The list's row of the bill after a refresh: audited, its state text and colour checked by
    // the caller.
    int listRow(TfrmBaseDataManager *list, const QString &code)
    {
        // Besides finding the row, this makes the bill the list's current one, and the list's
        // buttons pressed afterwards act on it. It refreshes the list and expects the bill to be
        // audited, so steps about a draft, an un-audited bill or what the list shows without a
        // refresh call RowOf directly.
        list->btnRefresh->click();
        db::DataSet *ds = list->DBGridMain->dataSet();
        EXPECT_TRUE(waitFor([ds] { return ds->isOpen(); }));
        const int row = RowOf(*ds, QStringLiteral("BILLCODE"), code);
        EXPECT_GE(row, 0) << "the list does not show " << code.toStdString();
        EXPECT_TRUE(list->WaitForTotals(10000));
        if (row >= 0) {
            EXPECT_TRUE(ds->value(row, QStringLiteral("ISSH")).asBool()) << code.toStdString();
            ClickRow(list->DBGridMain, row);
            EXPECT_EQ(list->CurrentBillCode(), code);
        }
        return row;
    }

    // Searches the list on one field for text typed into the search box, Enter to search.
    static int searchList(TfrmBaseDataManager *list, const QString &fieldCaption, const QString &text)
    {
        list->cbbField->showPopup();   // filled as it drops down
        // The captions exist once the list has dropped down, so the lookup has to follow
        // showPopup. The choice is then committed with Enter on the view, as in chooseWarehouse.
        const int i = list->cbbField->findText(fieldCaption);
        EXPECT_GE(i, 0) << "no search field " << fieldCaption.toStdString();
        QAbstractItemView *view = list->cbbField->view();
        view->setCurrentIndex(view->model()->index(i, list->cbbField->modelColumn()));
        pressEnter(view);
        mouseClick(list->edtKey);
        // Selecting and deleting empties the box even when text is empty and typeText sends no key
        // at all. Without the Backspace, a search meant to show everything would repeat the
        // previous keyword.
        keyClick(list->edtKey, Qt::Key_A, Qt::ControlModifier);
        keyClick(list->edtKey, Qt::Key_Backspace);
        typeText(list->edtKey, text);
        pressEnter(list->edtKey);
        db::DataSet *ds = list->DBGridMain->dataSet();
        EXPECT_TRUE(waitFor([ds] { return ds->isOpen(); }));
        // All rows are fetched before counting, so the result is the number of matches and not of
        // the rows the grid happened to have loaded.
        ds->fetchAll();
        return ds->recordCount();
    }

    // The print window from an editor or a list: a preview first (the window closes after it),
    // then a print into a file.
    void previewThenPrint(QToolButton *printButton, const QString &picture)
    {
        // The print window closes after a preview, so the button is pressed twice with a step
        // queued for each opening. The preview is a second modal window inside the first; its step
        // is queued just before btnYes opens it and is matched by the class name with its
        // namespace.
        whenModal("TfrmBillReport", [&](QDialog *d) {
            auto *w = static_cast<TfrmBillReport *>(d);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("单据格式管理"));
            EXPECT_GT(w->TemplateCount(), 0) << "no ready template";
            whenModal("report::PreviewDialog", [&](QDialog *p) {
                auto *preview = static_cast<report::PreviewDialog *>(p);
                EXPECT_GE(preview->pageCount(), 1);
                preview->resize(1100, 700);
                EXPECT_FALSE(lztest::SaveScreenshot(preview, picture).isEmpty());
                preview->reject();
            });
            w->btnYes->click();
        });
        printButton->click();
        expectAllModalStepsRan("preview");
        whenModal("TfrmBillReport", [&](QDialog *d) {
            auto *w = static_cast<TfrmBillReport *>(d);
            // Replaces the window's printing hook, so that no printer is needed: the report is
            // rendered into a PDF file in the fixture's folder. Returning true reports success.
            // The hook ignores its other two arguments, so the text put into ComboBox1 has no
            // effect on where the output goes.
            w->PrintReport = [this](report::Report &r, const QString &, bool) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(out.filePath(QStringLiteral("bill.pdf")));
                r.printTo(printer);
                return true;
            };
            w->ComboBox1->setEditText(QStringLiteral("PDF"));
            w->btnPrint->click();
        });
        printButton->click();
        expectAllModalStepsRan("print");
        // A size of zero also covers a file that was not written. The file is removed afterwards
        // because the helper runs more than once under the same name, and a leftover would let a
        // later print pass without output.
        EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("bill.pdf"))).size(), 0);
        QFile::remove(out.filePath(QStringLiteral("bill.pdf")));
    }

    QStringList printedBills(const QString &table)
    {
        // A table name cannot be a bound parameter, so it is joined into the statement; callers
        // pass fixed names. The result lists every bill marked as printed in the table, and
        // comparing it with a single code therefore also proves that no other bill was marked.
        db::Query q(tdm->fdCon, QStringLiteral("SELECT BILLCODE FROM ") + table +
                                    QStringLiteral(" WHERE ISPRINT = TRUE ORDER BY BILLCODE"));
        q.open();
        q.fetchAll();
        // This local list hides the member of the same name, the folder that holds the printed
        // file.
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString().trimmed();
        return out;
    }

    // The folder and whatever is left in it are removed when the fixture is destroyed, after the
    // test body has ended.
    QTemporaryDir out;
};

// One long case, because each stage uses the bills and stock of those before it. Screws go 0, 4,
// 10 by two receipts, 5 after the delivery, 3 after the purchase return; washers go 20, 12 after
// the delivery, 15 after the sales return. Audits undone on the way are made again before the walk
// goes on, or the later figures would not hold. Inserting or moving a stage means recomputing what
// follows.
TEST_F(TradeRoadTest, OrderReceiveSellTakeBackAndTheStockThePickerShows)
{
    // Five minutes for the whole walk, well above the one minute a single wait may take by
    // default. Being the first local, it is destroyed last and guards the windows until the test
    // body ends.
    mainroad::Watchdog watchdog(300000);

    // ---- 采购订单: supplier, goods, figures typed, saved and audited ---------------------------
    auto *orders = openList<TfrmCKJHD>("mmCKJHD", QStringLiteral("采购订单管理"), "TfrmCKJHD");
    ASSERT_NE(orders, nullptr);
    // Set inside the step while the add button's click is running. If the step breaks off early it
    // stays empty, and the check of its prefix after the click stops the test before later stages
    // look for a bill that does not exist.
    QString order;
    whenModal("TfrmCKJHDBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmCKJHDBill *>(d);
        fitToScreen(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("新建采购订单"));
        EXPECT_EQ(e->lbTitle->text(), QStringLiteral("采购订货单"));
        // The handler's picker: no employees yet, so nothing to choose; the handler stays.
        whenModal("TfrmSelectEmp", [&](QDialog *d2) {
            auto *pick = static_cast<TfrmSelectEmp *>(d2);
            EXPECT_EQ(pick->windowTitle(), QStringLiteral("员工选择"));
            // With nothing to choose, the select button gives a message and leaves the picker
            // open, so the step has to close it itself; whenModal would otherwise report a window
            // that stayed open.
            pick->btnSelect->click();
            EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("没有职员信息。")});
            pick->btnClose->click();
        });
        e->edtEmp->actions().first()->trigger();
        expectAllModalStepsRan("employees");
        EXPECT_EQ(e->edtEmp->text(), QStringLiteral("管理员"));
        msgs->clear();
        pickPartner(e, QStringLiteral("华南"), kSupplier);
        EXPECT_EQ(e->Head().edtMan->text(), QStringLiteral("陈经理"));
        chooseWarehouse(e, kWarehouse);
        pickBothGoods(e);
        ASSERT_EQ(e->strGrid->cell(1, 1), kScrew);
        ASSERT_EQ(e->strGrid->cell(1, 2), kWasher);
        EXPECT_EQ(exact(e, "SPPRICE", 1), QStringLiteral("12.5000"));   // the goods' purchase price
        // Worked figures: 12.5 x 0.8 is 10 after discount, and 10 pieces make 100; the washers
        // keep 3.2 without discount, and 20 make 64. The head must then show 30 pieces and 164 in
        // money.
        typeCell(e, "SPQTY", 1, QStringLiteral("10"));
        typeCell(e, "JK", 1, QStringLiteral("0.8"));
        typeCell(e, "SPQTY", 2, QStringLiteral("20"));
        EXPECT_EQ(exact(e, "JKPRICE", 1), QStringLiteral("10.0000"));
        EXPECT_EQ(exact(e, "SPMONEY", 1), QStringLiteral("100.0000"));
        EXPECT_EQ(shown(e, "JK", 1), QStringLiteral("0.8"));
        EXPECT_EQ(exact(e, "SPMONEY", 2), QStringLiteral("64.0000"));
        EXPECT_EQ(e->Head().edtSumQty->text(), QStringLiteral("30.00"));
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("164.00"));
        EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("164.00"));
        typeText(e->edtNote, QStringLiteral("月底前送到"));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-purchase-order-editor")).isEmpty());
        saveAndAudit(e);
        // Read after the save, so it is the number the bill was stored under, which later stages
        // search for in the lists and the database.
        order = e->edtCode->text();
        e->btnClose->click();
    });
    orders->btnAdd->click();
    expectAllModalStepsRan("purchase order");
    ASSERT_TRUE(order.startsWith(QStringLiteral("JD."))) << order.toStdString();
    // The audit alone must not count as an arrival: progress moves only through receipts taken
    // from the order.
    EXPECT_EQ(progress(order), QStringLiteral("0.0000|0.0000/0.0000"));
    {
        const int row = listRow(orders, order);
        ASSERT_GE(row, 0);
        EXPECT_EQ(orders->DBGridMain->cellValue(row, QStringLiteral("DHState")).asString(), QStringLiteral("未到货"));
        EXPECT_EQ(orders->DBGridMain->cellValue(row, QStringLiteral("BILLNOTE")).asString().trimmed(),
                  QStringLiteral("月底前送到"));
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-purchase-order-list")).isEmpty());
    }

    // ---- 采购进货 from the order: part of it ----------------------------------------------------
    auto *receipts = openList<TfrmCKJH>("mmCKJH", QStringLiteral("采购进货管理"), "TfrmCKJH");
    ASSERT_NE(receipts, nullptr);
    QString receipt1;
    // One receipt from the order, used for both deliveries of the supplier. qtyScrew is typed into
    // the first line. dropWasher marks the second call, when the washers have all arrived: it
    // expects a single offered line, and adds the recent-price and printing checks. The lambda
    // reads order and receipt1 by reference, so the second call sees the number the first one
    // returned. The return value is the new receipt's number.
    auto receive = [&](const QString &qtyScrew, bool dropWasher, const QString &picture) {
        QString code;
        whenModal("TfrmCKJHBill", [&](QDialog *d) {
            auto *e = static_cast<TfrmCKJHBill *>(d);
            fitToScreen(e);
            EXPECT_EQ(e->windowTitle(), QStringLiteral("新建采购进货单"));
            pickPartner(e, QStringLiteral("五金"), kSupplier);
            whenModal("TfrmSelectDBill", [&](QDialog *d2) {
                auto *pick = static_cast<TfrmSelectDBill *>(d2);
                EXPECT_EQ(pick->windowTitle(), QStringLiteral("相关单据选择"));
                // The supplier has one audited order with goods still to come, so one row is
                // expected on both calls, the second included, because six screws are still open
                // then.
                ASSERT_EQ(pick->DBGrid->rowCount(), 1) << "the order picker offers other orders";
                EXPECT_EQ(pick->CurrentBillCode(), order);
                // Every line still to come is offered and ticked; the washers, all arrived, are not.
                EXPECT_EQ(pick->SelectedLines(), (dropWasher ? QList<int>{0} : QList<int>{0, 1}));
                pick->resize(kScreen.width(), kScreen.height() - 40);
                EXPECT_FALSE(lztest::SaveScreenshot(pick, picture + QStringLiteral("-order-picker")).isEmpty());
                pick->btnOK->click();
            });
            e->Goods().edtDBillCode->actions().first()->trigger();
            expectAllModalStepsRan("order picker");
            EXPECT_EQ(e->Goods().edtDBillCode->text(), order);
            EXPECT_EQ(e->WarehouseName(), kWarehouse);
            EXPECT_EQ(e->strGrid->cell(1, 1), kScrew);
            EXPECT_EQ(shown(e, "JK", 1), QStringLiteral("0.8"));
            // In the first call the washer line is left as the picker filled it, with the full 20
            // still to come; that is why the order's progress reads 4 and 20 after it.
            typeCell(e, "SPQTY", 1, qtyScrew);
            // Enter moved on to the price, which shows the recent-price button.
            EXPECT_EQ(e->strGrid->col(), e->ColumnOfField(QStringLiteral("SPPRICE")));
            EXPECT_TRUE(e->btnSelectPrice->isVisible());
            expectTextClearOf(e, e->btnSelectPrice);
            if (!dropWasher) {
                // Enter walks the line: price, discount, price after discount, note, then the
                // next line's goods code.
                for (const char *field : {"JK", "JKPRICE", "SPNOTE"}) {
                    // The cell editor is fetched anew for each press, because Enter moves on to
                    // another cell and the editor belongs to the cell being edited.
                    pressEnter(e->strGrid->cellEditor());
                    EXPECT_EQ(e->strGrid->col(), e->ColumnOfField(QLatin1String(field)));
                }
                pressEnter(e->strGrid->cellEditor());
                EXPECT_EQ(e->strGrid->col(), 1);
                EXPECT_EQ(e->strGrid->row(), 2);
                // 4 screws at 10 after discount. It also shows that walking through price,
                // discount and note with Enter alone changes none of them.
                EXPECT_EQ(exact(e, "SPMONEY", 1), QStringLiteral("40.0000"));
            }
            if (dropWasher) {
                // A price of the operator's own, then the last receipt's from the recent prices.
                typeCell(e, "SPPRICE", 1, QStringLiteral("13"), false);
                whenModal("TfrmQueryPrice", [&](QDialog *d2) {
                    auto *prices = static_cast<TfrmQueryPrice *>(d2);
                    EXPECT_EQ(prices->windowTitle(), QStringLiteral("近期价格比较"));
                    // One row, because the first receipt is the only one so far that carries this
                    // product.
                    ASSERT_EQ(prices->DBGridEh1->rowCount(), 1);
                    EXPECT_FALSE(lztest::SaveScreenshot(prices, QStringLiteral("road-recent-prices")).isEmpty());
                    prices->DBGridEh1->setFocus();
                    pressEnter(prices->DBGridEh1);
                });
                mouseClick(e->btnSelectPrice);
                expectAllModalStepsRan("recent prices");
                // The picked price replaces the typed 13 and the amount follows it: 12.5 x 0.8 x 6
                // is 60. Had 13 stayed, the amount would be 62.40.
                EXPECT_EQ(exact(e, "SPPRICE", 1), QStringLiteral("12.5000"));
                EXPECT_EQ(exact(e, "SPMONEY", 1), QStringLiteral("60.0000"));
            }
            code = e->edtCode->text();
            EXPECT_FALSE(lztest::SaveScreenshot(e, picture).isEmpty());
            saveAndAudit(e);
            code = e->edtCode->text();
            if (dropWasher) {
                // Printed from the editor with the kind's ready template: this receipt is the one
                // marked, not the one current in the list behind.
                EXPECT_EQ(receipts->CurrentBillCode(), receipt1);
                previewThenPrint(e->btnPrint, QStringLiteral("road-receipt-preview"));
                EXPECT_EQ(printedBills(QStringLiteral("BUSBILL")), QStringList{code});
            }
            e->btnClose->click();
        });
        receipts->btnAdd->click();
        expectAllModalStepsRan("receipt");
        return code;
    };
    // The first receipt brings 4 of the 10 screws and all 20 washers, so the order stands at 24 of
    // 30 and must be shown as partly arrived.
    receipt1 = receive(QStringLiteral("4"), false, QStringLiteral("road-receipt-editor"));
    ASSERT_TRUE(receipt1.startsWith(QStringLiteral("JH."))) << receipt1.toStdString();
    EXPECT_EQ(progress(order), QStringLiteral("24.0000|4.0000/20.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("4.0000@10.0000"));   // at the price after discount
    EXPECT_EQ(stock(kWasher), QStringLiteral("20.0000@3.2000"));
    ASSERT_GE(listRow(receipts, receipt1), 0);
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-receipt-list")).isEmpty());
    {
        frm->MenuItem(QStringLiteral("mmCKJHD"))->trigger();
        const int row = listRow(orders, order);
        ASSERT_GE(row, 0);
        EXPECT_EQ(orders->DBGridMain->cellValue(row, QStringLiteral("DHState")).asString(), QStringLiteral("部份到货"));
        // An invalid colour means the row has none of its own. A partly arrived order stays plain,
        // whereas the completed one below must have a colour.
        EXPECT_FALSE(orders->DBGridMain->rowColor(row).isValid());
    }

    // ---- 采购进货: the rest; the order is complete and green -----------------------------------
    frm->MenuItem(QStringLiteral("mmCKJH"))->trigger();
    // The remaining 6 screws complete the order. Stock cost stays at 10, since both receipts came
    // in at 12.5 x 0.8; with the typed price of 13 the average would have become (40 + 62.4) / 10,
    // or 10.24.
    const QString receipt2 = receive(QStringLiteral("6"), true, QStringLiteral("road-receipt2-editor"));
    EXPECT_EQ(progress(order), QStringLiteral("30.0000|10.0000/20.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("10.0000@10.0000"));
    {
        frm->MenuItem(QStringLiteral("mmCKJHD"))->trigger();
        const int row = listRow(orders, order);
        ASSERT_GE(row, 0);
        EXPECT_EQ(orders->DBGridMain->cellValue(row, QStringLiteral("DHState")).asString(), QStringLiteral("已完成"));
        EXPECT_TRUE(orders->DBGridMain->rowColor(row).isValid());
        // The lines show what arrived of each.
        db::DataSet *lines = orders->DBGridDetail->dataSet();
        ASSERT_TRUE(lines && lines->isOpen());
        lines->fetchAll();
        ASSERT_EQ(lines->recordCount(), 2);
        EXPECT_EQ(lines->value(0, QStringLiteral("SPDHQTY")).asDecimal(), D("10"));
        EXPECT_EQ(lines->value(1, QStringLiteral("SPDHQTY")).asDecimal(), D("20"));
        const QModelIndex state = orders->DBGridMain->model()->index(
            row, orders->DBGridMain->dataSet()->fieldIndex(QStringLiteral("DHState")));
        // Scrolled so that the state column is in the picture taken next; it has no effect on the
        // checks.
        orders->DBGridMain->scrollTo(state);
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-purchase-order-list-complete")).isEmpty());

        // Un-audited, the order still cannot go while audited receipts stand on it.
        msgs->clear();
        orders->btnNoSh->click();
        EXPECT_EQ(msgs->last().msg, QStringLiteral("去审成功。"));
        msgs->clear();
        msgs->queueAnswer(true);
        orders->btnDel->click();
        // Two messages: the delete question, answered yes from the queue, and then the refusal,
        // which must name the first receipt. The line count below shows that the refusal came
        // before anything was removed.
        ASSERT_EQ(msgs->count(), 2) << msgs->texts().join('|').toStdString();
        EXPECT_TRUE(msgs->last().msg.contains(receipt1)) << msgs->last().msg.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBILL_2 WHERE BILLCODE=:c"), {{"c", order}}).asInt(), 2);
        // Audited again so that the later stages find the order as it was. The progress must come
        // through the un-audit and the new audit unchanged, as it belongs to the receipts and not
        // to the order's own state.
        orders->btnSh->click();
        EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功"));
        EXPECT_EQ(progress(order), QStringLiteral("30.0000|10.0000/20.0000"));
        msgs->clear();
    }

    // ---- From the receipt list: an audited bill is neither changed nor deleted; un-audit gives
    // back the stock and the order's progress, a new audit takes them again ---------------------
    frm->MenuItem(QStringLiteral("mmCKJH"))->trigger();
    ASSERT_GE(listRow(receipts, receipt2), 0);
    msgs->clear();
    // No answer is queued and no window step is waiting: both buttons must refuse with a message
    // before they ask a question or open the editor. listRow above has made the second receipt the
    // bill they act on.
    receipts->btnMod->click();
    receipts->btnDel->click();
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"),
                                          QStringLiteral("单据已审核不能删除，请点击去审后再删除。")}));
    msgs->clear();
    receipts->btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("去审成功。"));
    // Exactly the second receipt is taken back: 30 - 6 is 24 for the order and 10 - 6 is 4 for the
    // screws, with the cost unchanged.
    EXPECT_EQ(progress(order), QStringLiteral("24.0000|4.0000/20.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("4.0000@10.0000"));
    {
        const int row = RowOf(*receipts->DBGridMain->dataSet(), QStringLiteral("BILLCODE"), receipt2);
        ASSERT_GE(row, 0);
        EXPECT_FALSE(receipts->DBGridMain->dataSet()->value(row, QStringLiteral("ISSH")).asBool());
        EXPECT_TRUE(receipts->DBGridMain->rowColor(row).isValid());   // red: not audited
    }
    msgs->clear();
    // The new audit must book the same amounts again, no more and no less, because the delivery
    // further on counts on 10 screws in stock.
    receipts->btnSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功"));
    EXPECT_EQ(progress(order), QStringLiteral("30.0000|10.0000/20.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("10.0000@10.0000"));
    msgs->clear();

    // ---- 客户订单: the customer, goods with the stock they now have, the one-key discount -------
    auto *customerOrders = openList<TfrmSXCHD>("mmSXCHD", QStringLiteral("客户订单管理"), "TfrmSXCHD");
    ASSERT_NE(customerOrders, nullptr);
    QString customerOrder;
    whenModal("TfrmSXCHDBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmSXCHDBill *>(d);
        fitToScreen(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("新建客户订单"));
        pickPartner(e, QStringLiteral("东方"), kCustomer);
        chooseWarehouse(e, kWarehouse);
        // The first goods by its name typed into the code cell, Enter; the picker shows what
        // matches with the stock the warehouse has, Enter there chooses it.
        whenModal("TfrmSelectSp", [&](QDialog *d2) {
            // This step waits for the Enter sent after the typing, not for the typing itself. The
            // cell is left open in between so that its text can be checked against the button
            // lying over it. The 10.00 shown is the stock of both receipts.
            auto *pick = static_cast<TfrmSelectSp *>(d2);
            ASSERT_EQ(pick->gdGrid->rowCount(), 1);
            ClickRow(pick->gdGrid, 0);
            EXPECT_EQ(pick->lblStockQty->text(), QStringLiteral("10.00"));
            pressEnter(pick->gdGrid);
        });
        typeCell(e, "SPCODE", 1, QStringLiteral("螺丝"), false);
        expectTextClearOf(e, e->btnSelectSP);
        pressEnter(e->strGrid->cellEditor());
        expectAllModalStepsRan("goods search");
        ASSERT_EQ(e->strGrid->cell(1, 1), kScrew);
        EXPECT_EQ(e->strGrid->col(), e->ColumnOfField(QStringLiteral("SPQTY")));
        // The second by its barcode, scanned.
        activate(e);
        mouseClick(e->edtSN);
        // A scanner acts like a keyboard: digits, then Enter. The product goes to the next free
        // line, and the box must keep the focus so that another scan could follow without a click.
        typeText(e->edtSN, QStringLiteral("6901234500028"));
        pressEnter(e->edtSN);
        ASSERT_EQ(e->strGrid->cell(1, 2), kWasher);
        EXPECT_TRUE(e->edtSN->hasFocus());
        EXPECT_EQ(exact(e, "SPPRICE", 1), QStringLiteral("18.0000"));   // the goods' sale price
        // A slip of the finger is told, not taken.
        typeCell(e, "SPQTY", 1, QStringLiteral("1.2.3"));
        // The message may come through a later event rather than within the key press, so it is
        // waited for before the list is compared.
        EXPECT_TRUE(waitFor([this] { return msgs->count() > 0; }));
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【数量】的内容“1.2.3”不是有效的数字。")});
        msgs->clear();
        typeCell(e, "SPQTY", 1, QStringLiteral("5"));
        typeCell(e, "SPQTY", 2, QStringLiteral("8"));
        activate(e);
        mouseClick(e->Goods().edtJK);
        // Typed without Enter: the discount must reach both lines as it is typed. 18 x 0.9 is
        // 16.2, times 5 is 81; 5 x 0.9 is 4.5, times 8 is 36; together 117.
        typeText(e->Goods().edtJK, QStringLiteral("0.9"));
        EXPECT_EQ(shown(e, "JK", 1), QStringLiteral("0.9"));
        EXPECT_EQ(shown(e, "JK", 2), QStringLiteral("0.9"));
        EXPECT_EQ(exact(e, "JKPRICE", 1), QStringLiteral("16.2000"));
        EXPECT_EQ(exact(e, "SPMONEY", 1), QStringLiteral("81.0000"));
        EXPECT_EQ(exact(e, "SPMONEY", 2), QStringLiteral("36.0000"));
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("117.00"));
        EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("117.00"));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-customer-order-editor")).isEmpty());
        saveAndAudit(e);
        customerOrder = e->edtCode->text();
        e->btnClose->click();
    });
    customerOrders->btnAdd->click();
    expectAllModalStepsRan("customer order");
    ASSERT_TRUE(customerOrder.startsWith(QStringLiteral("XD."))) << customerOrder.toStdString();
    {
        const int row = listRow(customerOrders, customerOrder);
        ASSERT_GE(row, 0);
        EXPECT_EQ(customerOrders->DBGridMain->cellValue(row, QStringLiteral("DHState")).asString(),
                  QStringLiteral("未到货"));
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-customer-order-list")).isEmpty());
    }

    // ---- 销售送货 from the customer order ------------------------------------------------------
    auto *deliveries = openList<TfrmSXCH>("mmSXCH", QStringLiteral("销售送货管理"), "TfrmSXCH");
    ASSERT_NE(deliveries, nullptr);
    QString delivery;
    whenModal("TfrmSXCHBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmSXCHBill *>(d);
        fitToScreen(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("新建销售送货单"));
        // Another part of the customer's name than the one used for the order, so the search is
        // shown to match inside the name and not just at its start.
        pickPartner(e, QStringLiteral("商贸"), kCustomer);
        whenModal("TfrmSelectDBill", [&](QDialog *d2) {
            auto *pick = static_cast<TfrmSelectDBill *>(d2);
            ASSERT_EQ(pick->DBGrid->rowCount(), 1) << "the order picker offers other orders";
            EXPECT_EQ(pick->CurrentBillCode(), customerOrder);
            pick->DBGrid->setFocus();
            pressEnter(pick->DBGrid);   // Enter on the order confirms it
        });
        e->Goods().edtDBillCode->actions().first()->trigger();
        expectAllModalStepsRan("customer order picker");
        EXPECT_EQ(e->Goods().edtDBillCode->text(), customerOrder);
        EXPECT_EQ(e->WarehouseName(), kWarehouse);
        // Nothing of the customer order has been delivered yet, so its full quantities, 5 and 8,
        // are taken over together with the discount; the total is again 117 without anything
        // typed.
        EXPECT_EQ(exact(e, "SPQTY", 1), QStringLiteral("5.0000"));
        EXPECT_EQ(exact(e, "SPQTY", 2), QStringLiteral("8.0000"));
        EXPECT_EQ(shown(e, "JK", 2), QStringLiteral("0.9"));
        // The cost of each line is what the goods cost in the warehouse now.
        EXPECT_EQ(exact(e, "SPINPRICE", 1), QStringLiteral("10.0000"));
        EXPECT_EQ(exact(e, "SPINPRICE", 2), QStringLiteral("3.2000"));
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("117.00"));
        // The delivery method from its list, a new value made on the way.
        whenModal("TfrmGroup", [&](QDialog *d2) {
            auto *group = static_cast<TfrmGroup *>(d2);
            EXPECT_EQ(group->windowTitle(), QStringLiteral("送货方式管理"));
            // Third window deep: delivery editor, list of methods, entry of a new one. Each step
            // waits for its own class to be the active modal window, so queuing this one while the
            // list is in front does not confuse the two.
            whenModal("TfrmEditType", [&](QDialog *d3) {
                auto *ed = static_cast<TfrmEditType *>(d3);
                mouseClick(ed->edtName);
                typeText(ed->edtName, QStringLiteral("快递到付"));
                ed->btnSave->click();
                ed->btnClose->click();
            });
            group->btnAdd->click();
            // The add button's click returns after the entry window has closed, so the new value
            // must already be the current row here; the select button takes whatever row is
            // current.
            EXPECT_EQ(group->gdGrid->cellText(group->gdGrid->currentRow(), QStringLiteral("TYPENAME")),
                      QStringLiteral("快递到付"));
            group->btnSelect->click();
        });
        e->edtShType->actions().first()->trigger();
        expectAllModalStepsRan("delivery methods");
        EXPECT_EQ(e->edtShType->text(), QStringLiteral("快递到付"));
        msgs->clear();
        // "更多" > "表格列设置" shows the grid's columns.
        whenPopup([&](QMenu *menu) {
            whenModal("TfrmstrGridColSet", [&](QDialog *d2) {
                auto *cols = static_cast<TfrmstrGridColSet *>(d2);
                EXPECT_EQ(cols->windowTitle(), QStringLiteral("表格列设置"));
                EXPECT_GE(cols->lView->topLevelItemCount(), 12);
                // The columns the operator has, by their captions; the hidden cost is none of them.
                for (int i = 0; i < cols->lView->topLevelItemCount(); ++i) {
                    // Column 1 holds the caption. Requiring a Chinese character catches a column
                    // listed under its raw field name, as an internal column without a caption
                    // would be.
                    const QString title = cols->lView->topLevelItem(i)->text(1);
                    EXPECT_TRUE(title.contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
                        << "the column settings list " << title.toStdString();
                }
                EXPECT_FALSE(lztest::SaveScreenshot(cols, QStringLiteral("road-column-settings")).isEmpty());
                cols->btnClose->click();
            });
            chooseInMenu(menu, QStringLiteral("表格列设置"));
        });
        activate(e);
        // The click opens the menu and everything behind it: the popup step picks the entry, which
        // opens the settings window, whose step closes it again.
        mouseClick(e->btnMore);
        expectAllModalStepsRan("column settings");
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-delivery-editor")).isEmpty());
        saveAndAudit(e);
        delivery = e->edtCode->text();
        e->btnClose->click();
    });
    deliveries->btnAdd->click();
    expectAllModalStepsRan("delivery");
    ASSERT_TRUE(delivery.startsWith(QStringLiteral("XS."))) << delivery.toStdString();
    // The delivery is the customer order in full, so its progress is 5 + 8 = 13. Stock falls by
    // the same amounts, 10 - 5 and 20 - 8, while the cost prices stay, since selling does not
    // change what the remaining goods cost.
    EXPECT_EQ(progress(customerOrder), QStringLiteral("13.0000|5.0000/8.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("5.0000@10.0000"));
    EXPECT_EQ(stock(kWasher), QStringLiteral("12.0000@3.2000"));
    {
        const int row = listRow(deliveries, delivery);
        ASSERT_GE(row, 0);
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-delivery-list")).isEmpty());
        // A double click shows the audited delivery, read only; Esc closes it.
        whenModal("TfrmSXCHBill", [&](QDialog *d) {
            auto *e = static_cast<TfrmSXCHBill *>(d);
            fitToScreen(e);
            EXPECT_EQ(e->windowTitle(), QStringLiteral("查看销售送货单"));
            EXPECT_TRUE(e->imgYes->isVisible());
            EXPECT_EQ(e->edtCode->text(), delivery);
            EXPECT_EQ(exact(e, "SPQTY", 2), QStringLiteral("8.0000"));
            EXPECT_FALSE(e->btnSave->isEnabled());
            EXPECT_FALSE(e->btnSH->isEnabled());
            EXPECT_FALSE(e->strGrid->editingEnabled());
            EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-delivery-view")).isEmpty());
            keyClick(e, Qt::Key_Escape);
        });
        const QModelIndex idx = deliveries->DBGridMain->model()->index(row, 0);
        // Built by hand because mouseClick sends a single press and release. The event goes to the
        // viewport, where item views take their mouse input, and visualRect already gives its
        // position in viewport coordinates.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, deliveries->DBGridMain->visualRect(idx).center(),
                        deliveries->DBGridMain->viewport()->mapToGlobal(
                            deliveries->DBGridMain->visualRect(idx).center()),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(deliveries->DBGridMain->viewport(), &dbl);
        expectAllModalStepsRan("delivery view");
    }
    // Searched by the customer's name; the settlement filters: a delivery nothing was received for
    // is not settled.
    EXPECT_EQ(searchList(deliveries, QStringLiteral("客户名称"), QStringLiteral("东方")), 1);
    EXPECT_EQ(searchList(deliveries, QStringLiteral("客户名称"), QStringLiteral("华南")), 0);
    // The empty search brings the full list back. Left at the keyword without a match, the
    // settlement filters below would have nothing to show.
    EXPECT_EQ(searchList(deliveries, QStringLiteral("客户名称"), QString()), 1);
    // A radio button is clicked on its round box.
    mouseClick(deliveries->btnNoOver, QPoint(8, deliveries->btnNoOver->height() / 2));
    ASSERT_TRUE(deliveries->btnNoOver->isChecked());
    EXPECT_GE(RowOf(*deliveries->DBGridMain->dataSet(), QStringLiteral("BILLCODE"), delivery), 0);
    mouseClick(deliveries->btnOvered, QPoint(8, deliveries->btnOvered->height() / 2));
    ASSERT_TRUE(deliveries->btnOvered->isChecked());
    // Minus one is RowOf's answer for a bill that is not listed: the settled filter must leave
    // this delivery out, just as the unsettled one had to show it.
    EXPECT_EQ(RowOf(*deliveries->DBGridMain->dataSet(), QStringLiteral("BILLCODE"), delivery), -1);
    mouseClick(deliveries->btnAll, QPoint(8, deliveries->btnAll->height() / 2));
    // After the filters the full list is restored and the delivery made current again, because the
    // un-audit that follows acts on the list's current bill.
    ASSERT_GE(listRow(deliveries, delivery), 0);
    // Un-audited from the list: the goods are back and the order is open again; audited again.
    msgs->clear();
    deliveries->btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("去审成功。"));
    EXPECT_EQ(progress(customerOrder), QStringLiteral("0.0000|0.0000/0.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("10.0000@10.0000"));
    EXPECT_EQ(stock(kWasher), QStringLiteral("20.0000@3.2000"));
    // Audited again for the sake of the stages below: the sales return is taken from this
    // delivery, and the final stock counts on its goods being out.
    deliveries->btnSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功"));
    EXPECT_EQ(progress(customerOrder), QStringLiteral("13.0000|5.0000/8.0000"));
    EXPECT_EQ(stock(kScrew), QStringLiteral("5.0000@10.0000"));
    EXPECT_EQ(stock(kWasher), QStringLiteral("12.0000@3.2000"));
    msgs->clear();
    {
        frm->MenuItem(QStringLiteral("mmSXCHD"))->trigger();
        const int row = listRow(customerOrders, customerOrder);
        ASSERT_GE(row, 0);
        EXPECT_EQ(customerOrders->DBGridMain->cellValue(row, QStringLiteral("DHState")).asString(),
                  QStringLiteral("已完成"));
        EXPECT_TRUE(customerOrders->DBGridMain->rowColor(row).isValid());
        // "查看" shows what was delivered of each line.
        whenModal("TfrmSXCHDBill", [&](QDialog *d) {
            auto *e = static_cast<TfrmSXCHDBill *>(d);
            fitToScreen(e);
            EXPECT_EQ(e->windowTitle(), QStringLiteral("查看客户订单"));
            EXPECT_EQ(exact(e, "SPDHQTY", 1), QStringLiteral("5.0000"));
            EXPECT_EQ(exact(e, "SPDHQTY", 2), QStringLiteral("8.0000"));
            EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-customer-order-view")).isEmpty());
            e->btnClose->click();
        });
        customerOrders->btnView->click();
        expectAllModalStepsRan("customer order view");
    }

    // ---- 销售退货 taken from the delivery through "更多" ----------------------------------------
    auto *returns = openList<TfrmSXTH>("mmSXTH", QStringLiteral("销售退货管理"), "TfrmSXTH");
    ASSERT_NE(returns, nullptr);
    QString salesReturn;
    whenModal("TfrmSXTHBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmSXTHBill *>(d);
        fitToScreen(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("新建销售退货单"));
        pickPartner(e, QStringLiteral("东方商贸"), kCustomer);
        chooseWarehouse(e, kWarehouse);
        whenPopup([&](QMenu *menu) {
            whenModal("TfrmSelectOtherBill", [&](QDialog *d2) {
                auto *pick = static_cast<TfrmSelectOtherBill *>(d2);
                EXPECT_EQ(pick->windowTitle(), QStringLiteral("单据选择"));
                // The delivery is the customer's only bill on offer. Unlike the order picker,
                // which ticks every open line, this one starts with none ticked, so the test has
                // to choose the line itself.
                ASSERT_EQ(pick->DBGrid->rowCount(), 1);
                EXPECT_EQ(pick->CurrentBillCode(), delivery);
                EXPECT_TRUE(pick->SelectedLines().isEmpty());   // nothing ticked at first
                ClickRow(pick->DBGridDetail, 1);
                EXPECT_EQ(pick->SelectedLines(), QList<int>{1});
                pick->resize(kScreen.width(), kScreen.height() - 40);
                EXPECT_FALSE(lztest::SaveScreenshot(pick, QStringLiteral("road-return-bill-picker")).isEmpty());
                pick->btnOK->click();
            });
            chooseInMenu(menu, QStringLiteral("从销售送货单中选择"));
        });
        mouseClick(e->btnMore);
        expectAllModalStepsRan("other bill picker");
        ASSERT_EQ(e->strGrid->cell(1, 1), kWasher);
        EXPECT_TRUE(e->strGrid->isBlank(1, 2));
        // The sale price after discount, 5 x 0.9, is taken as the plain price of the return. Three
        // pieces therefore make 13.50.
        EXPECT_EQ(exact(e, "SPPRICE", 1), QStringLiteral("4.5000"));   // the price the customer paid
        typeCell(e, "SPQTY", 1, QStringLiteral("3"));
        EXPECT_EQ(exact(e, "SPMONEY", 1), QStringLiteral("13.5000"));
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("13.50"));
        typeCell(e, "SPNOTE", 1, QStringLiteral("包装破损"));
        EXPECT_EQ(shown(e, "SPNOTE", 1), QStringLiteral("包装破损"));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-return-editor")).isEmpty());
        // Saved as a draft first, then audited with the audit button.
        msgs->clear();
        // Answering no saves the bill as a draft. Stock must still be 12 afterwards, and the audit
        // button must be enabled, since the bill now exists but has not been booked.
        msgs->queueAnswer(false);
        e->btnSave->click();
        EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
        EXPECT_EQ(stock(kWasher), QStringLiteral("12.0000@3.2000"));
        EXPECT_TRUE(e->btnSH->isEnabled());
        e->btnSH->click();
        EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功，本单据已生效！"));
        EXPECT_TRUE(e->imgYes->isVisible());
        EXPECT_FALSE(e->btnSH->isEnabled());
        msgs->clear();
        salesReturn = e->edtCode->text();
        e->btnClose->click();
    });
    returns->btnAdd->click();
    expectAllModalStepsRan("sales return");
    ASSERT_TRUE(salesReturn.startsWith(QStringLiteral("XT."))) << salesReturn.toStdString();
    // 12 + 3 washers, still at the cost of 3.2: returned goods come back at cost and not at the
    // 4.5 the customer paid.
    EXPECT_EQ(stock(kWasher), QStringLiteral("15.0000@3.2000"));
    EXPECT_EQ(progress(customerOrder), QStringLiteral("13.0000|5.0000/8.0000"));   // a return moves no order
    ASSERT_GE(listRow(returns, salesReturn), 0);
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-return-list")).isEmpty());

    // ---- 采购退货 of part of the first receipt, taken through "更多" -----------------------------
    auto *purchaseReturns = openList<TfrmCKTH>("mmCKTH", QStringLiteral("采购退货管理"), "TfrmCKTH");
    ASSERT_NE(purchaseReturns, nullptr);
    QString purchaseReturn;
    whenModal("TfrmCKTHBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmCKTHBill *>(d);
        fitToScreen(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("新建采购退货单"));
        pickPartner(e, QStringLiteral("华南"), kSupplier);
        chooseWarehouse(e, kWarehouse);
        whenPopup([&](QMenu *menu) {
            whenModal("TfrmSelectOtherBill", [&](QDialog *d2) {
                auto *pick = static_cast<TfrmSelectOtherBill *>(d2);
                ASSERT_EQ(pick->DBGrid->rowCount(), 2);   // both receipts
                EXPECT_EQ(pick->CurrentBillCode(), receipt1);
                // Row 0 is the screw line of the first receipt, which the picker must have as its
                // current bill. Clicking it ticks that line alone.
                ClickRow(pick->DBGridDetail, 0);
                pick->btnOK->click();
            });
            chooseInMenu(menu, QStringLiteral("从采购进货单中选择"));
        });
        mouseClick(e->btnMore);
        expectAllModalStepsRan("receipt lines");
        ASSERT_EQ(e->strGrid->cell(1, 1), kScrew);
        // The price taken over is the receipt's 12.5 with its discount of 0.8 already applied, so
        // 2 pieces make 20.
        EXPECT_EQ(exact(e, "SPPRICE", 1), QStringLiteral("10.0000"));   // what was paid, after discount
        typeCell(e, "SPQTY", 1, QStringLiteral("2"));
        EXPECT_EQ(exact(e, "SPMONEY", 1), QStringLiteral("20.0000"));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("road-purchase-return-editor")).isEmpty());
        saveAndAudit(e);
        purchaseReturn = e->edtCode->text();
        e->btnClose->click();
    });
    purchaseReturns->btnAdd->click();
    expectAllModalStepsRan("purchase return");
    ASSERT_TRUE(purchaseReturn.startsWith(QStringLiteral("TH."))) << purchaseReturn.toStdString();
    // 5 - 2 screws. The cost stays at 10 because the goods leave at the price they came in for.
    EXPECT_EQ(stock(kScrew), QStringLiteral("3.0000@10.0000"));
    ASSERT_GE(listRow(purchaseReturns, purchaseReturn), 0);
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("road-purchase-return-list")).isEmpty());

    // ---- Printed from a list: the bill current there is the one marked -------------------------
    frm->MenuItem(QStringLiteral("mmCKJHD"))->trigger();
    ASSERT_GE(listRow(orders, order), 0);
    previewThenPrint(orders->btnPrint, QStringLiteral("road-purchase-order-preview"));
    // DBILL holds the customer order as well as this purchase order, so a list with one code shows
    // that the customer order was not marked along with it.
    EXPECT_EQ(printedBills(QStringLiteral("DBILL")), QStringList{order});
    // The list shows it printed at once, still on the same bill.
    EXPECT_EQ(orders->CurrentBillCode(), order);
    {
        // Looked up without a refresh on purpose of the check: listRow would reload the list and
        // hide a mark that had not been shown at once.
        const int row = RowOf(*orders->DBGridMain->dataSet(), QStringLiteral("BILLCODE"), order);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(orders->DBGridMain->dataSet()->value(row, QStringLiteral("ISPRINT")).asBool());
    }

    // ---- The goods picker of a next bill shows what the road left in stock ---------------------
    frm->MenuItem(QStringLiteral("mmCKJH"))->trigger();
    QStringList stockShown;
    whenModal("TfrmCKJHBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmCKJHBill *>(d);
        chooseWarehouse(e, kWarehouse);
        // Reads the stock texts and leaves the picker without choosing, so the bill gets no lines
        // and can be closed without being saved.
        stockShown = pickBothGoods(e, false);
        e->btnClose->click();
    });
    receipts->btnAdd->click();
    expectAllModalStepsRan("stock view");
    EXPECT_EQ(stockShown, (QStringList{QStringLiteral("3.00"), QStringLiteral("15.00")}));

    // ---- A draft order: saved without audit, changed through "修改", deleted ------------------
    frm->MenuItem(QStringLiteral("mmCKJHD"))->trigger();
    QString draft;
    whenModal("TfrmCKJHDBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmCKJHDBill *>(d);
        pickPartner(e, QStringLiteral("华南"), kSupplier);
        chooseWarehouse(e, kWarehouse);
        pickBothGoods(e);
        msgs->clear();
        msgs->queueAnswer(false);
        e->btnSave->click();
        EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
        // Kept before the new-bill button is pressed, because that button gives the editor a
        // different number and the draft could no longer be read from it.
        draft = e->edtCode->text();
        // "新建" after a save: a fresh bill to go on with.
        ASSERT_TRUE(e->btnAdd->isEnabled());
        e->btnAdd->click();
        EXPECT_NE(e->edtCode->text(), draft);
        EXPECT_TRUE(e->Head().edtCustom->text().isEmpty());
        EXPECT_TRUE(e->strGrid->isBlank(1, 1));
        EXPECT_TRUE(e->imgNo->isVisible());
        EXPECT_TRUE(e->btnSave->isEnabled());
        EXPECT_FALSE(e->btnAdd->isEnabled());
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("0.00"));
        msgs->clear();
        e->btnClose->click();   // nothing entered: closes without a question
        EXPECT_EQ(msgs->count(), 0);
    });
    orders->btnAdd->click();
    expectAllModalStepsRan("draft order");
    {
        // The list shows the new bill at once, as its current bill: what the operator does next
        // in the list is done to it.
        const int row = RowOf(*orders->DBGridMain->dataSet(), QStringLiteral("BILLCODE"), draft);
        // Again RowOf and not listRow, for two reasons: the draft is not audited, which listRow
        // would report as a failure, and the list must show it without a refresh.
        ASSERT_GE(row, 0) << "the list does not show the saved draft";
        EXPECT_TRUE(orders->DBGridMain->rowColor(row).isValid());   // red
        EXPECT_EQ(orders->CurrentBillCode(), draft);
        ASSERT_TRUE(orders->DBGridDetail->dataSet());
        // Row 0 of the detail grid must belong to the draft, so the lines shown below the list
        // have followed the new current bill.
        EXPECT_EQ(RowOf(*orders->DBGridDetail->dataSet(), QStringLiteral("BILLCODE"), draft), 0);
    }
    whenModal("TfrmCKJHDBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmCKJHDBill *>(d);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("编辑采购订单"));
        EXPECT_EQ(e->Head().edtCustom->text(), QStringLiteral("GYS01)华南五金批发部"));
        typeCell(e, "SPQTY", 2, QStringLiteral("7"));
        msgs->clear();
        // The answers are used in the order given, so they must match the order of the two
        // questions: first whether to save the changes, then whether to audit.
        msgs->queueAnswers({true, false});   // closing a changed bill: save it, do not audit it
        e->btnClose->click();
        EXPECT_EQ(msgs->texts(),
                  (QStringList{QStringLiteral("修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。"),
                               kAskAudit}));
    });
    orders->btnMod->click();
    expectAllModalStepsRan("draft edit");
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM DBILL_2 WHERE BILLCODE=:c AND SH=2"), {{"c", draft}}).asDecimal(),
              D("7"));
    // The changed quantity must reach the head as well: the first line still has the 1 the picker
    // put in and the second now has 7, which makes 8.
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLQTY FROM DBILL WHERE BILLCODE=:c"), {{"c", draft}}).asDecimal(), D("8"));
    msgs->clear();
    msgs->queueAnswer(true);
    // Works on the draft because it is still the list's current bill. Here the question is the
    // only message, as nothing stands in the way of the deletion; head and lines are then counted
    // separately, so lines left behind would show.
    orders->btnDel->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("是否真的要删除当前选中的单据？")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBILL WHERE BILLCODE=:c"), {{"c", draft}}).asInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBILL_2 WHERE BILLCODE=:c"), {{"c", draft}}).asInt(), 0);
    EXPECT_EQ(RowOf(*orders->DBGridMain->dataSet(), QStringLiteral("BILLCODE"), draft), -1);
    // An answer still queued here would mean that a question expected on the way was not asked.
    EXPECT_EQ(msgs->pendingAnswers(), 0);
}

} // namespace
