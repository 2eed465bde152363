// The warehouse list and editor: adding with the keeper picked and the default set, the checks,
// the rename through the editor across every table that names the warehouse, and the delete check.
#include "PartyFixture.h"

#include "masterdata/Unit_ZlCkInfo.h"
#include "masterdata/Unit_ZlCkInfoEdit.h"
#include "platform/db/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <ibase.h>

namespace {

// A warehouse has no code of its own here: the other tables refer to it by name, so the cases
// insert, look up and rename by CKNAME.
class WarehouseWindowTest : public PartyTest
{
protected:
    // Adds an active warehouse directly, with the fixed keeper 王五, whom the rename case expects to
    // find in the editor.
    void addWarehouse(const QString &name)
    {
        exec("INSERT INTO ZLCKINFO (CKNAME, CKMAN, CKSTATE) VALUES (:n, '王五', TRUE)", {{"n", name}});
    }
    QString ckOf(const QString &sql) { return text(sql); }
};

TEST_F(WarehouseWindowTest, NewWarehouseIsCheckedSavedTrimmedAndMadeDefault)
{
    // The spaces around the name are deliberate: the editor must show the picked keeper trimmed.
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E1', ' 张三 ', TRUE)");
    // Takes the place of the employee picker. The choice is passed as the current row of the open
    // fdSelectEmp, and true means that someone was picked. The editor reads the name from there
    // and closes the dataset, which the script checks.
    SelectEmpHook = [] {
        dm->fdSelectEmp.setSql("SELECT * FROM ZLEMPLOYEE");
        dm->fdSelectEmp.open();
        return true;
    };
    TfrmZlCkInfo list;
    list.FormShow();
    SetTabWindow("TfrmZlCkInfo", &list);   // the open list lends its column titles
    EXPECT_TRUE(list.btnClass->isHidden());
    EXPECT_EQ(list.findChild<QWidget *>("Panel2"), nullptr);   // no search strip

    auto shown = scriptEditors<TfrmEditCkInfo>(list, [&](Scripted<TfrmEditCkInfo> &ed) {
        EXPECT_EQ(ed.windowTitle(), "新增记录");
        EXPECT_TRUE(ed.btnEditCode->isHidden());
        EXPECT_EQ(ed.cbbState->currentText(), "启用");
        EXPECT_EQ(ed.lblMan->text(), "仓库员");   // the open list's column title

        ed.edtCode->setText("  东库 ");
        // The name is filled in but the keeper is not, so this save is refused and stores nothing.
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "仓管员不能为空。");
        EXPECT_EQ(msgs->last().title, "系统警告");

        ed.edtManRightButtonClick();
        EXPECT_EQ(ed.edtMan->text(), "张三");
        EXPECT_FALSE(dm->fdSelectEmp.isOpen());
        ed.edtAddr->setText(" 一号路 ");
        ed.cbbState->setCurrentText("停用");
        ed.btnDefault->setChecked(true);
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，可继续录入下笔记录。");
        EXPECT_FALSE(ed.btnDefault->isChecked());
        EXPECT_EQ(ed.edtCode->text(), "");
        EXPECT_EQ(ed.edtMan->text(), "张三");   // the keeper field keeps its text

        // The first save stored "  东库 " without its spaces, so the same name typed plainly now
        // meets it and is refused.
        ed.edtCode->setText("东库");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "已存在该仓库名称，请重新输入一个。");
    });
    list.AddRecord();
    // The registration points to a local window and is withdrawn while that window still exists.
    SetTabWindow("TfrmZlCkInfo", nullptr);
    EXPECT_EQ(*shown, 1);

    // Three saves were tried and one row exists: neither the missing keeper nor the repeated name
    // left anything behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLCKINFO"), 1);
    EXPECT_EQ(text("SELECT ADDR FROM ZLCKINFO WHERE CKNAME='东库'"), "一号路");
    EXPECT_FALSE(scalar("SELECT CKSTATE FROM ZLCKINFO WHERE CKNAME='东库'").asBool());
    // The operator's name comes from strUserName, which PartyTest sets at the start of each case.
    EXPECT_EQ(text("SELECT OPERMAN FROM ZLCKINFO WHERE CKNAME='东库'"), "管理员");
    EXPECT_EQ(DefaultCK, "东库");
    EXPECT_EQ(sysSet("DefaultCK"), "东库");
    // The list shows the new warehouse as its current row.
    EXPECT_EQ(dm->fdZlCkInfo.field("CKNAME").asString(), "东库");
}

TEST_F(WarehouseWindowTest, RenameThroughTheEditorRewritesEveryReferenceOrNothing)
{
    addWarehouse("W1");
    addWarehouse("W2");
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('W1', 'S1', 0)");
    // W1 is the source and W2 the destination, so the rename must change OUTCK and leave INCK as
    // it is.
    exec("INSERT INTO DBBILL (BILLCODE, OUTCK, INCK) VALUES ('DB1', 'W1', 'W2')");
    exec("INSERT INTO BUSBILL (BILLCODE, CKNAME) VALUES ('B1', 'W1')");
    // Set before the editor opens, so that its default box comes up ticked for W1.
    DefaultCK = "W1";

    TfrmZlCkInfo list;
    list.FormShow();
    ASSERT_TRUE(dm->fdZlCkInfo.locate("CKNAME", QString("W1")));
    // One answer for each click: a name already taken, a blank one, and a valid one whose spaces
    // are dropped.
    QStringList answers{"W2", "   ", " W3 "};
    auto shown = scriptEditors<TfrmEditCkInfo>(list, [&](Scripted<TfrmEditCkInfo> &ed) {
        ed.InputBox = [&](const QString &title, const QString &prompt) {
            EXPECT_EQ(title, "名称修改");
            EXPECT_EQ(prompt, "请输入一个新的名称");
            return answers.takeFirst();
        };
        EXPECT_EQ(ed.windowTitle(), "修改记录");
        EXPECT_FALSE(ed.edtCode->isEnabled());
        EXPECT_FALSE(ed.btnEditCode->isHidden());
        EXPECT_TRUE(ed.btnDefault->isChecked());   // W1 is the default
        EXPECT_EQ(ed.edtMan->text(), "王五");

        ed.btnEditCode->click();
        EXPECT_EQ(msgs->last().msg, "系统已存在该名称，请输入另一个。");
        // The refused rename has changed no reference: the stock row still names W1.
        EXPECT_EQ(count("SELECT COUNT(*) FROM STOCKINFO WHERE CKNAME='W1'"), 1);
        // The last message would still be the earlier refusal, so silence can only be shown by a
        // count that does not grow.
        const int before = msgs->count();
        ed.btnEditCode->click();   // blank: nothing, silently
        EXPECT_EQ(msgs->count(), before);
        ed.btnEditCode->click();
        EXPECT_EQ(msgs->last().msg, "名称修改成功，刷新仓库资料窗口将会看到已修改的名称。");
        EXPECT_EQ(ed.edtCode->text(), "W3");
    });
    list.EditRecord();
    EXPECT_EQ(*shown, 1);
    // An empty list proves that all three clicks reached the input box, the blank one included.
    EXPECT_TRUE(answers.isEmpty());

    EXPECT_EQ(text("SELECT CKNAME FROM STOCKINFO WHERE SPCODE='S1'"), "W3");
    EXPECT_EQ(text("SELECT OUTCK FROM DBBILL WHERE BILLCODE='DB1'"), "W3");
    EXPECT_EQ(text("SELECT INCK FROM DBBILL WHERE BILLCODE='DB1'"), "W2");
    EXPECT_EQ(text("SELECT CKNAME FROM BUSBILL WHERE BILLCODE='B1'"), "W3");
    // One row for both names together rules out a copy under the new name beside the old one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLCKINFO WHERE CKNAME IN ('W1', 'W3')"), 1);
    EXPECT_EQ(DefaultCK, "W1");   // the default keeps the old name
}

TEST_F(WarehouseWindowTest, DeleteIsRefusedForAWarehouseInUseAndAskedOtherwise)
{
    addWarehouse("源库");   // only the source of a transfer
    addWarehouse("零库");   // a stock row of quantity 0
    addWarehouse("空库");
    // 源库 appears only as OUTCK, so the check has to look at the source side of transfers as well.
    exec("INSERT INTO DBBILL (BILLCODE, OUTCK, INCK) VALUES ('DB1', '源库', '别处')");
    // A stock row counts as use even at quantity 0.
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('零库', 'S1', 0)");
    TfrmZlCkInfo list;
    list.FormShow();

    for (const char *used : {"源库", "零库"}) {
        ASSERT_TRUE(dm->fdZlCkInfo.locate("CKNAME", QString::fromUtf8(used)));
        list.btnDel->click();
        EXPECT_EQ(msgs->last().msg, "该仓库已使用，不有删除") << used;
    }
    ASSERT_TRUE(dm->fdZlCkInfo.locate("CKNAME", QString("空库")));
    // Declines only the next question, so three rows remain. The second click finds no queued
    // answer, counts as confirmed and leaves two.
    msgs->queueAnswers({false});
    list.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "是否真的要删除该仓库资料。");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLCKINFO"), 3);
    list.btnDel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLCKINFO"), 2);
    EXPECT_EQ(dm->fdZlCkInfo.recordCount(), 2);

    // An empty list answers every command with its warning.
    exec("DELETE FROM ZLCKINFO");
    // The rows were deleted behind the dataset's back; without the refresh the list would still
    // hold the old records.
    list.btnRefresh->click();
    list.btnMod->click();
    EXPECT_EQ(msgs->last().msg, "当前没有仓库信息。");
    list.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "当前没有仓库信息。");
}

} // namespace

// The warehouse's commit went through and the connection was lost before its answer came: the
// editor does not call the save failed, and says it may be stored and to look before saving again.
TEST_F(WarehouseWindowTest, ASaveWhoseAnswerWasLostIsNotCalledFailed)
{
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E1', '张三', TRUE)");
    TfrmZlCkInfo list;
    list.FormShow();
    auto shown = scriptEditors<TfrmEditCkInfo>(list, [&](Scripted<TfrmEditCkInfo> &ed) {
        ed.edtCode->setText("西库");
        ed.edtMan->setText("张三");
        // The hook runs after the commit, so the row is already stored when the error is thrown.
        // The SQL state and engine codes make it look like a broken connection, not a refused
        // statement.
        dm->fdCon.setAfterCommitHook([] {
            throw db::Error::fromEngine(QStringLiteral("Error reading data from the connection."),
                                        QStringLiteral("08006"), {isc_network_error, isc_net_read_err});
        });
        // Starts the count afresh, so that the single message expected below is the one from this
        // save.
        msgs->clear();
        ed.btnSave->click();
        // Removed at once, so that later commits on this shared connection do not fail as well.
        dm->fdCon.setAfterCommitHook(nullptr);
        ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();
        EXPECT_FALSE(msgs->last().msg.contains("失败")) << msgs->last().msg.toStdString();
        EXPECT_TRUE(msgs->last().msg.contains("与数据库的连接在提交时中断，没有收到数据库的答复，本次操作可能已经完成。"))
            << msgs->last().msg.toStdString();
        // With the entry kept, the operator can look in the list first and need not type it again.
        EXPECT_EQ(ed.edtCode->text(), "西库");   // the entry stays
    });
    list.AddRecord();
    EXPECT_EQ(*shown, 1);
    // The row exists although the editor received an error, which is why the message must not
    // speak of failure.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLCKINFO WHERE CKNAME='西库'"), 1);
}
