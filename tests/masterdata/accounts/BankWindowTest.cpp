// The account list and editor: the balance column (opening balance plus movements) that no save
// writes back, adding with the checks and the key filter, editing, the code rename through the
// editor, the delete check, and the registration with the main window.
#include "AccountsFixture.h"

#include "masterdata/MasterDataRegistry.h"
#include "masterdata/BankLogic.h"
#include "masterdata/Unit_ZlBank.h"
#include "masterdata/Unit_ZlBankEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace masterdata;

namespace {

using BankWindowTest = AccountsTest;

// Sends one key press per character straight to the widget, so the widget's key handling sees each
// one; setText on a line edit bypasses that path. The key code comes from the upper-case form, as
// Qt names letter keys, while the event text keeps the character as given. No release events are
// sent and focus plays no part.
void typeInto(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

TEST_F(BankWindowTest, ListShowsOpeningBalancesAndCurrentBalancesWithSums)
{
    // B1 comes to 100.5 - 20.25 = 80.25. B2 has a NULL opening balance, which counts as 0 and
    // leaves 7, so the balance column sums to 87.25.
    addBank("B1", "现金", d("100.5"), d("-20.25"));
    addBank("B2", "工行", {}, d("7"));
    // The captions are looked up by window class name, so the registration has to run before the
    // lookups below.
    RegisterMasterDataWindows();
    EXPECT_EQ(TabWindowCaption("TfrmZlBank"), "结算帐户管理");
    EXPECT_EQ(TabWindowCaption("TfrmCustomPrice"), "销售价格设置");

    TfrmZlBank list;
    list.FormShow();
    EXPECT_EQ(list.windowTitle(), "结算帐户管理");
    EXPECT_TRUE(list.btnClass->isHidden());
    EXPECT_TRUE(list.btnView->isHidden());
    EXPECT_TRUE(list.btnPrint->isHidden());
    EXPECT_EQ(list.findChild<QWidget *>("Panel2"), nullptr);   // no search strip
    EXPECT_EQ(list.DBGrid->visibleFields(),
              QStringList({"BANKCODE", "BANKNAME", "BANKSTATE", "INITMONEY", "BANKNOTE", "OPERMAN", "BankMoney",
                           "INPUTDATE", "LASTDATE"}));
    EXPECT_EQ(list.DBGrid->columnTitle("BankMoney"), "当前余额");
    EXPECT_EQ(list.DBGrid->columnTitle("INITMONEY"), "期初金额");

    // The grid is addressed by dataset record number, so the row is located first and the test
    // does not depend on the list's sort order.
    ASSERT_TRUE(dm->fdZlBank.locate("BANKCODE", QString("B1")));
    const int r1 = dm->fdZlBank.recNo();
    EXPECT_EQ(list.DBGrid->cellValue(r1, "BankMoney").asDecimal().toString(), "80.25");
    // The cell text goes through the two-decimal mask, while the sum below is an exact decimal and
    // prints without the trailing zero.
    EXPECT_EQ(list.DBGrid->cellText(r1, "INITMONEY"), "100.50");
    EXPECT_EQ(list.DBGrid->footerSum("INITMONEY").toString(), "100.5");
    EXPECT_EQ(list.DBGrid->footerSum("BankMoney").toString(), "87.25");
    EXPECT_EQ(list.DBGrid->footerText("BankMoney"), "87.25");
}

TEST_F(BankWindowTest, AddingChecksFiltersTheBalanceKeysAndShowsTheNewAccount)
{
    addBank("B1", "现金", 0, 0);
    TfrmZlBank list;
    list.FormShow();
    // The registration holds the address of a local window, so it is cleared again once the editor
    // has closed. The title changed on the next line differs from the default, which shows that
    // the editor's label is read from the open list.
    SetTabWindow("TfrmZlBank", &list);   // the open list lends its column titles
    list.DBGrid->setColumnTitle("INITMONEY", "开户余额");

    // The script is set up before AddRecord, which opens the editor it drives. The count behind
    // the returned pointer is checked afterwards, because a script that never ran would otherwise
    // let the test pass without a single check.
    auto shown = scriptEditors<TfrmEditBank>(list, [&](Scripted<TfrmEditBank> &ed) {
        EXPECT_EQ(ed.windowTitle(), "新增记录");
        EXPECT_TRUE(ed.btnEditCode->isHidden());
        EXPECT_TRUE(ed.edtCode->isEnabled());
        EXPECT_EQ(ed.cbbState->currentText(), "启用");
        EXPECT_FALSE(ed.cbbState->isEditable());
        EXPECT_EQ(ed.lblInitMoney->text(), "开户余额");
        EXPECT_EQ(ed.lblCode->text(), "帐户编码");

        // Each click fills one more field, so the messages reveal the order of the checks: code
        // missing, name missing, code taken. The padded code matches the stored B1, so it is
        // compared trimmed.
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, kBankCodeEmpty);
        ed.edtCode->setText(" B1 ");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, kBankNameEmpty);
        EXPECT_EQ(msgs->last().title, "系统警告");
        ed.edtName->setText("现金2");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, kBankCodeTaken);

        // A minus sign, letters and blanks cannot be typed into the opening balance.
        typeInto(ed.edtInitMoney, "-12a 3.456");
        EXPECT_EQ(ed.edtInitMoney->text(), "123.456");
        ed.edtCode->setText(" B2 ");
        ed.edtNote->setText(" 备用 ");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，可继续录入下笔记录。");
        // Adding keeps the editor open for the next account, so the following cases go on in the
        // same dialog.
        EXPECT_EQ(ed.edtCode->text(), "");

        // A blank balance is saved as 0; pasted text that is no number (a comma that is no
        // thousands separator too) is refused under the caption the dialog shows, nothing saved.
        ed.edtCode->setText("B3");
        ed.edtName->setText("工行");
        ed.btnSave->click();
        // The balance box was not touched after 123.456 was typed for B2, so a stored 0 also shows
        // that the successful save emptied the box.
        EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B3'"), "0");
        ed.edtCode->setText("B4");
        ed.edtName->setText("农行");
        for (const char *bad : {"1,2x", "1,5"}) {
            // setText puts the text in without key presses, as a paste would, so the save itself
            // has to refuse it.
            ed.edtInitMoney->setText(bad);
            // Clearing first lets the comparison cover the whole message list, so an extra message
            // would fail too.
            msgs->clear();
            ed.btnSave->click();
            EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("开户余额“%1”不是有效的数字。").arg(bad)});
            EXPECT_EQ(ed.edtInitMoney->text(), bad);
        }
    });
    list.AddRecord();
    SetTabWindow("TfrmZlBank", nullptr);
    EXPECT_EQ(*shown, 1);

    // B1 was seeded, B2 and B3 were saved, and B4 was refused both times.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK"), 3);
    EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B2'"), "123.456");
    EXPECT_EQ(dec("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE='B2'"), "0");
    EXPECT_EQ(text("SELECT BANKNOTE FROM ZLBANK WHERE BANKCODE='B2'"), "备用");
    EXPECT_EQ(text("SELECT OPERMAN FROM ZLBANK WHERE BANKCODE='B2'"), "管理员");
    // The list was reloaded and shows the account saved last.
    EXPECT_EQ(dm->fdZlBank.recordCount(), 3);
    EXPECT_EQ(dm->fdZlBank.field("BANKCODE").asString(), "B3");
}

TEST_F(BankWindowTest, EditingTheOpeningBalanceMovesTheBalanceAndNeverWritesTheMovements)
{
    // The row is inserted directly because addBank sets no entry time. The padded name shows
    // trimming on load, and the third decimal shows whether the two-decimal mask loses a digit.
    exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, BANKNOTE, INPUTDATE) "
         "VALUES ('B1', ' 现金 ', FALSE, 100.125, 40, '零用', '2020-01-01 08:00:00')");
    addBank("B2", "工行", 0, 0);
    TfrmZlBank list;
    list.FormShow();
    ASSERT_TRUE(dm->fdZlBank.locate("BANKCODE", QString("B1")));

    auto shown = scriptEditors<TfrmEditBank>(list, [&](Scripted<TfrmEditBank> &ed) {
        EXPECT_EQ(ed.windowTitle(), "修改记录");
        EXPECT_FALSE(ed.btnEditCode->isHidden());
        EXPECT_FALSE(ed.edtCode->isEnabled());
        EXPECT_EQ(ed.edtCode->text(), "B1");
        EXPECT_EQ(ed.edtName->text(), "现金");
        // The mask "0.00" would drop a digit: the exact amount is shown.
        EXPECT_EQ(ed.edtInitMoney->text(), "100.125");
        EXPECT_EQ(ed.edtNote->text(), "零用");
        EXPECT_EQ(ed.cbbState->currentText(), "停用");

        // A fifth decimal is refused, never rounded: the box keeps it and nothing is saved.
        ed.edtInitMoney->setText("12.34567");
        msgs->clear();
        ed.btnSave->click();
        // No list is registered through SetTabWindow in this test, so the message carries the
        // editor's own wording for the amount, which differs from the column title.
        EXPECT_EQ(msgs->texts(), QStringList{"期初余额“12.34567”超过四位小数，不能精确保存，请改为最多四位小数。"});
        EXPECT_EQ(ed.edtInitMoney->text(), "12.34567");
        EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "100.125");

        ed.edtInitMoney->setText("150");
        ed.cbbState->setCurrentText("启用");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，即将关闭该窗口。");
    });
    list.btnMod->click();
    EXPECT_EQ(*shown, 1);

    EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "150");
    // The movements stay at 40 while the opening balance goes from 100.125 to 150, so the balance
    // moves from 140.125 to 190.
    EXPECT_EQ(dec("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "40");
    EXPECT_TRUE(scalar("SELECT BANKSTATE FROM ZLBANK WHERE BANKCODE='B1'").asBool());
    EXPECT_EQ(text("SELECT INPUTDATE FROM ZLBANK WHERE BANKCODE='B1'"), "2020-01-01 08:00:00");
    // The reloaded list shows the new balance on the edited row.
    EXPECT_EQ(dm->fdZlBank.field("BANKCODE").asString(), "B1");
    EXPECT_EQ(dm->fdZlBank.field("BankMoney").asDecimal().toString(), "190");

    // An unchanged second edit keeps every digit.
    exec("UPDATE ZLBANK SET INITMONEY=100.125 WHERE BANKCODE='B1'");
    // The update went past the dataset, so the list must be reloaded before the editor opens, and
    // the row located again since the editor works on the current one.
    list.btnRefresh->click();
    ASSERT_TRUE(dm->fdZlBank.locate("BANKCODE", QString("B1")));
    scriptEditors<TfrmEditBank>(list, [&](Scripted<TfrmEditBank> &ed) { ed.btnSave->click(); });
    list.EditRecord();
    EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "100.125");
    EXPECT_EQ(dec("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "40");
}

TEST_F(BankWindowTest, RenameThroughTheEditorRewritesTheBillsAndClosesTheEditor)
{
    addBank("B1", "现金", 0, 0);
    addBank("B2", "工行", 0, 0);
    exec("INSERT INTO SKFKBILL (BILLCODE, BANKCODE, BANKNAME) VALUES ('SK1', 'B1', '现金')");
    exec("INSERT INTO YSYFMONEY (BILLCODE, BANKCODE, BANKNAME) VALUES ('YS1', 'B1', '现金')");
    TfrmZlBank list;
    list.FormShow();
    ASSERT_TRUE(dm->fdZlBank.locate("BANKCODE", QString("B1")));

    // One answer is used per click on the rename button: a code already taken, an empty one that
    // counts as cancelling, and a padded one that is accepted. takeFirst needs a non-empty list,
    // so a further prompt requires a further entry here.
    QStringList answers{"B2", "", " C1 "};
    auto shown = scriptEditors<TfrmEditBank>(list, [&](Scripted<TfrmEditBank> &ed) {
        // Replacing the prompt function keeps a modal input box from waiting for a user.
        ed.InputBox = [&](const QString &title, const QString &prompt) {
            EXPECT_EQ(title, "编码修改");
            EXPECT_EQ(prompt, "请输入一个新的编码");
            return answers.takeFirst();
        };
        ed.btnEditCode->click();
        EXPECT_EQ(msgs->last().msg, kBankRenameTaken);
        // The last message would still be the refusal from the first click, so only the count can
        // show that cancelling stayed silent.
        const int before = msgs->count();
        ed.btnEditCode->click();   // cancelled: nothing
        EXPECT_EQ(msgs->count(), before);
        ed.edtName->setText("改了名字");   // not saved: the rename closes the editor
        ed.btnEditCode->click();
        EXPECT_EQ(msgs->last().msg, kBankRenamed);
        EXPECT_EQ(msgs->last().title, "友情提示");
        EXPECT_EQ(ed.edtCode->text(), "C1");
    });
    list.EditRecord();
    EXPECT_EQ(*shown, 1);
    EXPECT_TRUE(answers.isEmpty());

    EXPECT_EQ(text("SELECT BANKCODE FROM SKFKBILL WHERE BILLCODE='SK1'"), "C1");
    EXPECT_EQ(text("SELECT BANKCODE FROM YSYFMONEY WHERE BILLCODE='YS1'"), "C1");
    // The name typed before the rename was dropped: only the code changed.
    EXPECT_EQ(text("SELECT BANKNAME FROM ZLBANK WHERE BANKCODE='C1'"), "现金");
    // The list shows the renamed account as its current row.
    EXPECT_EQ(dm->fdZlBank.field("BANKCODE").asString(), "C1");
}

TEST_F(BankWindowTest, DeleteNamesTheBillKindOrAsksAndEmptyListsWarn)
{
    addBank("B1", "现金", 0, 0);
    // The opening balance of 500 does not block deletion; only bills that use the account do.
    addBank("B2", "工行", 500, 0);
    exec("INSERT INTO SZBILL (BILLCODE, BANKCODE) VALUES ('SZ1', 'B1')");
    TfrmZlBank list;
    list.FormShow();

    ASSERT_TRUE(dm->fdZlBank.locate("BANKCODE", QString("B1")));
    list.btnDel->click();
    EXPECT_EQ(msgs->last().msg, kBankUsedByIncome);
    EXPECT_EQ(msgs->last().title, "系统警告");

    ASSERT_TRUE(dm->fdZlBank.locate("BANKCODE", QString("B2")));
    // The queued refusal serves the first question only. The second click finds no queued answer,
    // and the deletion then goes ahead.
    msgs->queueAnswers({false});
    list.btnDel->click();
    EXPECT_EQ(msgs->last().msg, kBankDeleteAsk);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK"), 2);
    list.btnDel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK"), 1);
    EXPECT_EQ(dm->fdZlBank.recordCount(), 1);

    // With the bill and the accounts gone, the refresh leaves the list without a current row. Both
    // buttons must then warn, and no editor or delete question may appear.
    exec("DELETE FROM SZBILL");
    exec("DELETE FROM ZLBANK");
    list.btnRefresh->click();
    msgs->clear();
    list.btnMod->click();
    list.btnDel->click();
    EXPECT_EQ(msgs->texts(), QStringList({kBankNoRows, kBankNoRows}));
}

} // namespace
