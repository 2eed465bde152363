// The money road walked as an operator walks it, through the real windows the main window's menu
// opens and the real modal dialogs they show: a delivery stored and audited; a receipt picked
// against it in the receipt editor for part of it, then a second for the rest, each saved and
// audited; the delivery shown settled in a list of deliveries and refused un-audit; an advance
// receipt and a daily expense entered and audited in their dialogs; the account journal and the
// outstanding receivables showing all of it. Screenshots of each window for review.
#include "e2e/mainroad/UiDriver.h"

#include "support/RoadCase.h"
#include "support/Screenshot.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectBill.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "finance/Unit_BankDetail.h"
#include "finance/Unit_SXSK.h"
#include "finance/Unit_SXSKBill.h"
#include "finance/Unit_SZBill.h"
#include "finance/Unit_SZMoney.h"
#include "finance/Unit_YsGetCount.h"
#include "finance/Unit_YsMoney.h"
#include "finance/Unit_YsYfMoneyBill.h"
#include "masterdata/PickerCommon.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StringGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <memory>

using mainroad::expectAllModalStepsRan;
using mainroad::keyClick;
using mainroad::pressEnter;
using mainroad::typeText;
using mainroad::waitFor;
using mainroad::whenModal;

// Lets the windows lay themselves out before they are pictured.
void settle()
{
    // The condition never holds, so the wait runs to its limit of 150 and its result is ignored;
    // nothing is being tested here.
    waitFor([] { return false; }, 150);
}

namespace {

using db::Decimal4;

using lztest::kAskAudit;
// These texts are compared whole with what the message recorder holds, so a change of wording in
// the program must be made here too. The receipt editor ends with kAudited; the advance and
// expense dialogs give kDraftSaved and then kDialogAudited.
const QString kAudited = QStringLiteral("单据信息已审核入账成功。");
const QString kDraftSaved = QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。");
const QString kDialogAudited = QStringLiteral("单据审核成功,本单已生效！");

using lztest::D;

using lztest::RowOf;

// Chooses an item of a drop-down list as with the keyboard: the list drops (and fills), the item,
// Enter.
void choose(QComboBox *box, const QString &item)
{
    box->showPopup();
    // Looked up after the popup is shown, since an earlier search could miss items that are filled
    // in on dropping. findText gives -1 for an absent item, and the ASSERT then leaves this helper
    // but not the test that called it.
    const int i = box->findText(item);
    ASSERT_GE(i, 0) << "the list lacks " << item.toStdString();
    QAbstractItemView *view = box->view();
    // The index must lie in the box's model column, the one whose text the box displays; Enter on
    // the view then commits it as a user's choice would be.
    view->setCurrentIndex(view->model()->index(i, box->modelColumn()));
    pressEnter(view);
    EXPECT_EQ(box->currentText(), item);
}

// Answers the next partner or employee picker with the record of that code.
void pickRecord(const char *pickerClass, const QString &codeField, const QString &code)
{
    // This only registers the answer, so it must be called before the action that opens the
    // picker. The field and code are captured by value because pickRecord has returned by the time
    // the dialog appears.
    whenModal(pickerClass, [codeField, code](QDialog *d) {
        auto *p = static_cast<masterdata::TfrmSelectRecord *>(d);
        db::DataSet *ds = p->gdGrid->dataSet();
        ASSERT_NE(ds, nullptr);
        // The row is found by code instead of by a fixed position, so the picker's sort order and
        // any further records do not matter.
        const int r = RowOf(*ds, codeField, code);
        ASSERT_GE(r, 0) << "the picker lacks " << code.toStdString();
        p->gdGrid->setCurrentRow(r);
        p->btnSelect->click();
    });
}

// Fixture for the road: seed() supplies the master data, delivery() stores goods bills directly
// through the bill store, and openTab() and receipt() work through the windows. Amounts asserted
// in the test build on the seeded figures, so changing a seed means recalculating them.
class FinanceRoadTest : public lztest::RoadCase
{
protected:
    // The same size is used in receipt() to work out the editor's default size, so the two should
    // change together.
    FinanceRoadTest() { screen = QSize(1366, 768); }

    void seed() override
    {
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K1', '华东商贸', TRUE, 0, 0)");
        // BANKMONEY starts at 0 although the opening balance is 1000: the opening amount stays in
        // INITMONEY, and later checks of BANKMONEY see the movements alone. The same holds for B2
        // with its 5000.
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, INPUTDATE) "
             "VALUES ('B1', '现金', TRUE, 1000, 0, '2024-01-01 08:00:00')");
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, INPUTDATE) "
             "VALUES ('B2', '工商银行', TRUE, 5000, 0, '2024-01-01 08:00:00')");
        exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E1', '张三', TRUE)");
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('总仓', TRUE)");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('G1', '螺丝', TRUE)");
        // The 100 in stock covers both deliveries of the test, which take 10 each and leave 80.
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('总仓', 'G1', '螺丝', 100, 5)");
    }

    // A sales delivery of the customer as the sales bills store it, audited (stock and its amount
    // due posted by the registered audit).
    QString delivery(const char *amount)
    {
        // Builds a one-line bill whose head and line agree: the quantity is fixed at 10 and the
        // price follows from the amount. For "1000" the price is 100, for "250" it is 25.
        bills::BillDocument d;
        d.kind = bills::BillKindId::XS;
        d.setHead("DDATE", QDate::currentDate());
        d.setHead("BILLMAN", QStringLiteral("张三"));
        d.setHead("CUSCODE", QStringLiteral("K1"));
        d.setHead("CUSNAME", QStringLiteral("华东商贸"));
        d.setHead("CKNAME", QStringLiteral("总仓"));
        d.setHead("BILLMONEY", D(amount));
        d.setHead("BILLQTY", D("10"));
        // With no discount the amount due equals the bill amount, so the receipts have to add up
        // to the full amount to settle it.
        d.setHead("YHMONEY", Decimal4());
        d.setHead("YSMONEY", D(amount));
        bills::BillLine l;
        l.sh = 1;
        l.values = {{"SPCODE", QStringLiteral("G1")}, {"SPNAME", QStringLiteral("螺丝")}, {"SPQTY", D("10")},
                    {"SPPRICE", D(amount) / D("10")}, {"JK", D("1")}, {"JKPRICE", D(amount) / D("10")},
                    {"SPMONEY", D(amount)}};
        d.lines.push_back(l);
        const QString code = bills::InsertBill(tdm->fdCon, d, strUserName);
        // Auditing takes the code that InsertBill has just given, so the bill has to be stored
        // first. Without the audit there would be no amount due for a receipt to settle.
        bills::AuditStoredBill(bills::BillKindId::XS, code, true);
        return code;
    }

    // Triggers the menu item and returns the tab it opened as a W, or null after recording a
    // failure. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
    // callers therefore assert on the pointer themselves.
    template <class W>
    W *openTab(const char *menuItem, const char *className)
    {
        QAction *a = frm->MenuItem(QString::fromLatin1(menuItem));
        EXPECT_TRUE(a && a->isEnabled()) << menuItem;
        if (!a)
            return nullptr;
        a->trigger();
        // The cast gives null both when there is no such window and when the window is of another
        // class, so one check covers both.
        auto *w = qobject_cast<W *>(TabWindow(QString::fromLatin1(className)));
        EXPECT_NE(w, nullptr) << className;
        return w;
    }

    // In the receipt editor: the customer, the account and the delivery picked; the amount now.
    void receipt(const QString &deliveryCode, const char *amount, const QString &screenshot)
    {
        auto *list = openTab<TfrmSXSK>("mmSXSK", "TfrmSXSK");
        ASSERT_NE(list, nullptr);
        // Registered before btnAdd is clicked further down, because that click opens the editor
        // these steps answer. Capturing by reference works since the steps run while receipt() is
        // still active.
        whenModal("TfrmSXSKBill", [&](QDialog *d) {
            auto *e = static_cast<TfrmSXSKBill *>(d);
            e->resize(TfrmBaseBillForm::DefaultSize(QSize(1366, 768 - 40)));
            EXPECT_EQ(e->windowTitle(), QStringLiteral("新建销售收款单"));
            // Each nested dialog follows the same order: queue its answer first, then trigger the
            // action that opens it.
            pickRecord("TfrmSelectCustom", QStringLiteral("CUSCODE"), QStringLiteral("K1"));
            e->edtCustomName->actions().first()->trigger();
            EXPECT_EQ(e->edtCustomName->text(), QStringLiteral("K1)华东商贸"));
            choose(e->cbbBank, QStringLiteral("B1)现金"));

            // The unsettled-bill picker offers the delivery with what is still outstanding.
            whenModal("TfrmSelectBill", [&](QDialog *d2) {
                auto *pick = static_cast<TfrmSelectBill *>(d2);
                // The picker's rows are read from the shared data module, and the row number found
                // there is used to select in the picker's grid.
                const int r = RowOf(dm->fdSelectBill, QStringLiteral("BILLCODE"), deliveryCode);
                ASSERT_GE(r, 0) << "the picker does not offer the delivery";
                pick->DBGrid->selectRow(r);
                // Pictured on the second receipt only, when 400 of the 1000 is already settled and
                // the picker has a partly paid delivery to show.
                if (screenshot == QStringLiteral("receipt-editor-rest")) {
                    EXPECT_FALSE(lztest::SaveScreenshot(pick, QStringLiteral("unsettled-bill-picker")).isEmpty());
                }
                pick->btnSelect->click();
            });
            // Cells are addressed column first, then row: (1, 1) takes the bill code, (2, 1) its
            // type and (8, 1) the amount received now. The pick button is expected to be visible
            // once the code cell is current.
            e->strGrid->setCurrentCell(1, 1);
            ASSERT_TRUE(e->btnSelectSP->isVisible());
            e->btnSelectSP->click();
            ASSERT_EQ(e->strGrid->cell(1, 1), deliveryCode);
            EXPECT_EQ(e->strGrid->cell(2, 1), QStringLiteral("销售送货单"));

            // The amount received now, typed over the outstanding amount the pick proposes.
            e->strGrid->setCurrentCell(8, 1);
            QLineEdit *cell = e->strGrid->cellEditor();
            ASSERT_NE(cell, nullptr);
            // Selecting everything first makes the typed amount replace the proposed one;
            // otherwise the digits would be added to it. Enter then commits the cell, and the
            // head's total must follow.
            keyClick(cell, Qt::Key_A, Qt::ControlModifier);
            typeText(cell, QString::fromUtf8(amount));
            pressEnter(cell);
            EXPECT_EQ(e->edtMoney->text(), D(amount).format(MoneySet));
            EXPECT_FALSE(lztest::SaveScreenshot(e, screenshot).isEmpty());

            // Earlier messages are dropped so that the exact comparison below sees just those of
            // this save. The answer is queued beforehand because the question comes up during the
            // click.
            msgs->clear();
            msgs->queueAnswer(true);   // "是否审核？" after the save
            e->btnSave->click();
            EXPECT_EQ(msgs->texts(), (QStringList{kAskAudit, kAudited}));
            EXPECT_TRUE(e->imgYes->isVisible());
            e->btnClose->click();
        });
        list->btnAdd->click();
        // Fails the test if a registered dialog step was never reached; without it, a dialog that
        // did not open would leave its checks silently unrun.
        expectAllModalStepsRan("receipt");
        EXPECT_GE(RowOf(dm->fdSXSK, QStringLiteral("CUSCODE"), QStringLiteral("K1")), 0);
    }

    // Reads one decimal by key; the statement must name its parameter :k.
    Decimal4 value(const char *sql, const QString &key)
    {
        return scalar(QString::fromUtf8(sql), {{"k", key}}).asDecimal();
    }

};

} // namespace

TEST_F(FinanceRoadTest, ReceiptsSettleADeliveryAdvancesAndExpensesMoveTheAccountsAndTheReportsShowIt)
{
    mainroad::Watchdog watchdog(120000);
    const QString xs = delivery("1000");
    const QString open = delivery("250");   // stays outstanding

    // ---- Part of the delivery, then the rest --------------------------------------------------
    receipt(xs, "400", QStringLiteral("receipt-editor-part"));
    // After 400 of 1000 there is 600 left, so the delivery must not count as settled yet; the
    // second receipt of 600 brings it to exactly 1000 and turns ISOVER on.
    EXPECT_EQ(value("SELECT GETEDMONEY FROM BUSBILL WHERE BILLCODE=:k", xs), D("400"));
    EXPECT_FALSE(scalar("SELECT ISOVER FROM BUSBILL WHERE BILLCODE=:k", {{"k", xs}}).asBool());
    receipt(xs, "600", QStringLiteral("receipt-editor-rest"));
    EXPECT_EQ(value("SELECT GETEDMONEY FROM BUSBILL WHERE BILLCODE=:k", xs), D("1000"));
    EXPECT_TRUE(scalar("SELECT ISOVER FROM BUSBILL WHERE BILLCODE=:k", {{"k", xs}}).asBool());
    // This 1000 is the two receipts, 400 + 600, on a column that began at 0. That it equals the
    // account's opening balance is a coincidence of the fixture.
    EXPECT_EQ(value("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE=:k", "B1"), D("1000"));
    auto *receipts = qobject_cast<TfrmSXSK *>(TabWindow(QStringLiteral("TfrmSXSK")));
    ASSERT_NE(receipts, nullptr);
    frm->ShowMPIForm(QStringLiteral("TfrmSXSK"));
    EXPECT_EQ(dm->fdSXSK.recordCount(), 2);
    // The picture is taken after the totals are in, so that it shows them together with the rows.
    receipts->WaitForTotals();
    settle();
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("receipt-list")).isEmpty());

    // ---- The delivery in a list of deliveries: settled, and its un-audit refused ---------------
    {
        TfrmBaseDataManager deliveries;
        TBillListSpec s;
        s.kind = bills::BillKindId::XS;
        s.columns = {{QStringLiteral("BILLCODE"), QStringLiteral("单据编号")}, {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
                     {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")}, {QStringLiteral("YSMONEY"), QStringLiteral("应收金额")},
                     {QStringLiteral("GETEDMONEY"), QStringLiteral("已收金额")}, {QStringLiteral("ISOVER"), QStringLiteral("是否结清")},
                     {QStringLiteral("ISSH"), QStringLiteral("审核状态")}};
        s.moneyFields = {QStringLiteral("BILLMONEY"), QStringLiteral("YSMONEY"), QStringLiteral("GETEDMONEY")};
        s.lineColumns = {{QStringLiteral("SH"), QStringLiteral("序号")}, {QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
                         {QStringLiteral("SPNAME"), QStringLiteral("商品名称")}, {QStringLiteral("SPQTY"), QStringLiteral("数量")},
                         {QStringLiteral("SPPRICE"), QStringLiteral("单价")}, {QStringLiteral("SPMONEY"), QStringLiteral("金额")}};
        // The specification tells the window which bill kind and columns to list, so it is set
        // before the window is shown and its rows are read.
        deliveries.SetBillListSpec(s);
        deliveries.resize(1366, 600);
        deliveries.show();
        // The rows are not assumed to be there when show() returns; reading the grid's data set
        // waits until the query is open.
        ASSERT_TRUE(waitFor([&] { return dm->fdSXCH1.isOpen(); }));
        db::DataSet *ds = deliveries.DBGridMain->dataSet();
        const int r = RowOf(*ds, QStringLiteral("BILLCODE"), xs);
        ASSERT_GE(r, 0);
        EXPECT_TRUE(ds->value(r, QStringLiteral("ISOVER")).asBool());
        EXPECT_EQ(ds->value(r, QStringLiteral("GETEDMONEY")).asDecimal(), D("1000"));
        settle();
        EXPECT_FALSE(lztest::SaveScreenshot(&deliveries, QStringLiteral("delivery-settled-in-list")).isEmpty());
        // Makes the settled delivery the current row before CancelRecord, which is given no bill
        // code. Clearing the messages lets the count of one prove that the refusal was the sole
        // message.
        deliveries.DBGridMain->setCurrentRow(r);
        msgs->clear();
        deliveries.CancelRecord();
        // The refusal names the receipts that settle the delivery.
        ASSERT_EQ(msgs->texts().size(), 1);
        // Compared as a prefix, because the receipt codes after "SK." are generated when the bills
        // are stored.
        EXPECT_TRUE(msgs->texts().first().startsWith(
            QStringLiteral("单据去审失败，已发生收款核销记录。如需去审请删除相关的销售收款单：SK.")));
        // Read from the database and not from the list, to show that the refused un-audit left the
        // stored bill audited.
        EXPECT_TRUE(scalar("SELECT ISSH FROM BUSBILL WHERE BILLCODE=:k", {{"k", xs}}).asBool());
        deliveries.close();
    }

    // ---- An advance receipt into the bank account -----------------------------------------------
    auto *advances = openTab<TfrmYsMoney>("mmYsMoney", "TfrmYsMoney");
    ASSERT_NE(advances, nullptr);
    whenModal("TfrmYsYfMoneyBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmYsYfMoneyBill *>(d);
        choose(e->edtBank, QStringLiteral("B2)工商银行"));
        pickRecord("TfrmSelectCustom", QStringLiteral("CUSCODE"), QStringLiteral("K1"));
        e->edtCustom->actions().first()->trigger();
        keyClick(e->edtMoney, Qt::Key_A, Qt::ControlModifier);
        typeText(e->edtMoney, QStringLiteral("300"));
        pickRecord("TfrmSelectEmp", QStringLiteral("EMPCODE"), QStringLiteral("E1"));
        e->edtMan->actions().first()->trigger();
        EXPECT_EQ(e->edtMan->text(), QStringLiteral("张三"));
        typeText(e->edtNote, QStringLiteral("订金"));
        msgs->clear();
        // Unlike the receipt editor, this dialog saves a draft without asking about the audit, so
        // auditing is a second click and no answer is queued. The two messages must come in that
        // order.
        e->btnSave->click();
        e->btnSH->click();
        EXPECT_EQ(msgs->texts(), (QStringList{kDraftSaved, kDialogAudited}));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("advance-receipt-dialog")).isEmpty());
        e->btnClose->click();
    });
    advances->btnAdd->click();
    expectAllModalStepsRan("advance");
    // On the partner record YSMONEY holds the advance, here 300, whereas on a bill the field of
    // the same name is the amount due. The 250 still outstanding is therefore not part of it.
    EXPECT_EQ(value("SELECT YSMONEY FROM ZLCUSTOM WHERE CUSCODE=:k", "K1"), D("300"));
    EXPECT_EQ(value("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE=:k", "B2"), D("300"));
    settle();
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("advance-list")).isEmpty());

    // ---- A daily expense out of the cash ----------------------------------------------------------
    auto *daily = openTab<TfrmSZMoney>("mmSZMoney", "TfrmSZMoney");
    ASSERT_NE(daily, nullptr);
    whenModal("TfrmSZBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmSZBill *>(d);
        choose(e->edtBank, QStringLiteral("B1)现金"));
        // The type decides the direction of the movement: as an expense, the 120.5 below is taken
        // out of B1.
        e->cbbSZType->setCurrentIndex(e->cbbSZType->findText(QStringLiteral("日常支出")));
        typeText(e->edtFeeType, QStringLiteral("水电费"));
        typeText(e->edtMoney, QStringLiteral("120.5"));
        pickRecord("TfrmSelectEmp", QStringLiteral("EMPCODE"), QStringLiteral("E1"));
        e->edtMan->actions().first()->trigger();
        msgs->clear();
        e->btnSave->click();
        e->btnSH->click();
        EXPECT_EQ(msgs->texts(), (QStringList{kDraftSaved, kDialogAudited}));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("daily-expense-dialog")).isEmpty());
        e->btnClose->click();
    });
    daily->btnAdd->click();
    expectAllModalStepsRan("expense");
    // The receipts' 1000 less the expense of 120.5 gives 879.5, again without the opening balance.
    EXPECT_EQ(value("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE=:k", "B1"), D("879.5"));

    // ---- The account journal: this month's rows, summing to the balances -------------------------
    auto *journal = openTab<TfrmBankDetail>("mmBankDetail", "TfrmBankDetail");
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(waitFor([] { return dm->fdBankDetail.isOpen(); }));
    db::DataSet &j = dm->fdBankDetail;
    EXPECT_EQ(j.recordCount(), 2 + 4);   // two opening rows; two receipts, an advance, an expense
    // Opening rows and movements share one signed amount column, so a plain sum gives the closing
    // balances: B1 1000 + 1000 - 120.5 = 1879.5, B2 5000 + 300 = 5300, together 7179.5. The
    // deliveries add no row, as they move no account.
    Decimal4 total;
    for (int r = 0; r < j.recordCount(); ++r)
        total += j.value(r, QStringLiteral("收支金额")).asDecimal();
    EXPECT_EQ(total, D("1000") + D("1000") - D("120.5") + D("5000") + D("300"));
    settle();
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("account-journal")).isEmpty());

    // ---- The outstanding receivables: the customer owes the second delivery -----------------------
    auto *owing = openTab<TfrmYsGetCount>("mmYs", "TfrmYsGetCount");
    ASSERT_NE(owing, nullptr);
    ASSERT_TRUE(waitFor([] { return dm->fdCountNoGet.isOpen(); }));
    // Both deliveries fall into one row for the customer: due 1000 + 250 = 1250, received 400 +
    // 600 = 1000, outstanding 250. The advance of 300 does not reduce this, as it has not been set
    // against a bill.
    ASSERT_EQ(dm->fdCountNoGet.recordCount(), 1);
    EXPECT_EQ(dm->fdCountNoGet.value(0, QStringLiteral("CUSNAME")).asString(), QStringLiteral("华东商贸"));
    EXPECT_EQ(dm->fdCountNoGet.value(0, QStringLiteral("YSMONEY")).asDecimal(), D("1250"));
    EXPECT_EQ(dm->fdCountNoGet.value(0, QStringLiteral("GETEDMONEY")).asDecimal(), D("1000"));
    EXPECT_EQ(dm->fdCountNoGet.value(0, QStringLiteral("NOGETMONEY")).asDecimal(), D("250"));
    settle();
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("outstanding-receivables")).isEmpty());
    (void)open;
}
