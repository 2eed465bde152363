// The record editor's modes and save flow with a tiny warehouse editor on ZLCKINFO.
#include "support/DmFixture.h"
#include "core/UnitBaseInput.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Drives the base record editor through its add, edit and view modes with a small subclass that
// stores warehouses in ZLCKINFO. The subclass supplies the input check and the SQL, while the
// tests fill the boxes, press btnSave and compare the message, the mode in FOpt and the stored
// row. ShowModal is replaced by a counter, so control returns to the test with the editor still
// filled in.
class TinyCkEditor : public TfrmBaseBaseInfoInput
{
public:
    QLineEdit *edtMan = new QLineEdit(this);
    int shown = 0;

    TinyCkEditor()
    {
        edtMan->setObjectName("edtMan");
        AddField("仓管员", edtMan);
    }
    void CheckInput() override
    {
        if (edtCode->text().trimmed().isEmpty()) {
            WarnMsg("仓库名称不能为空。");
            // Abort ends the save after the warning, so SaveNewRecord is not reached; the
            // validation step expects this text as the only message.
            Abort();
        }
    }
    bool SaveNewRecord() override
    {
        // A rejected insert is not signalled by the return value: execute has to leave this method
        // itself for the save to be reported as failed.
        dm->fdCon.execute("INSERT INTO ZLCKINFO (CKNAME, CKMAN, CKSTATE) VALUES (:n, :m, TRUE)",
                          {{"n", edtCode->text().trimmed()}, {"m", edtMan->text().trimmed()}});
        return true;
    }
    bool SaveEditRecord() override
    {
        // The name is the row's key and is not updated. A name that matches no row changes
        // nothing, and the method still returns true.
        dm->fdCon.execute("UPDATE ZLCKINFO SET CKMAN=:m WHERE CKNAME=:n",
                          {{"n", edtCode->text().trimmed()}, {"m", edtMan->text().trimmed()}});
        return true;
    }
    void AddRecord() override
    {
        TfrmBaseBaseInfoInput::AddRecord();
        ShowModal();
    }
    void EditRecord(const QString &code) override
    {
        TfrmBaseBaseInfoInput::EditRecord(code);
        edtCode->setText(code);
        // Locked because SaveEditRecord finds the row by this text; an edited name would miss it.
        edtCode->setEnabled(false);
        edtMan->setText(dm->fdCon.scalar("SELECT CKMAN FROM ZLCKINFO WHERE CKNAME=:n", {{"n", code}}).asString());
        ShowModal();
    }

protected:
    int ShowModal() override
    {
        // Runs after EditRecord has filled the boxes, so view mode is applied to the finished
        // form.
        if (viewing())
            ApplyViewMode();
        ++shown;
        return 0;
    }
};

class EditorTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
    }
};

TEST_F(EditorTest, AddModeSavesTrimmedAndStaysOpenForTheNextRecord)
{
    TinyCkEditor ed;
    ed.AddRecord();
    EXPECT_EQ(ed.FOpt, otAdd);
    EXPECT_EQ(ed.windowTitle(), "新增记录");
    EXPECT_FALSE(ed.btnAdd->isEnabled());

    ed.edtCode->setText("  北库 ");
    ed.edtMan->setText(" 张三 ");
    ed.btnSave->click();
    EXPECT_EQ(msgs->last().msg, "保存成功，可继续录入下笔记录。");
    EXPECT_EQ(scalar("SELECT CKMAN FROM ZLCKINFO WHERE CKNAME=:n", {{"n", "北库"}}).asString(), "张三");
    EXPECT_EQ(ed.FOpt, otAdd);
    EXPECT_TRUE(ed.edtCode->text().isEmpty());
    EXPECT_TRUE(ed.edtMan->text().isEmpty());

    // A failing insert reports the database's text and keeps the input.
    ed.edtCode->setText("北库");
    ed.edtMan->setText("李四");
    ed.btnSave->click();
    EXPECT_TRUE(msgs->last().msg.startsWith("保存失败，错误信息："));
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(ed.edtMan->text(), "李四");

    // Validation: its own message only, nothing saved.
    msgs->clear();
    ed.edtCode->clear();
    ed.btnSave->click();
    EXPECT_EQ(msgs->texts(), QStringList{"仓库名称不能为空。"});
}

TEST_F(EditorTest, EditClosesAfterSavingAndViewNeverSaves)
{
    exec("INSERT INTO ZLCKINFO (CKNAME, CKMAN) VALUES ('南库', '王五')");
    {
        TinyCkEditor ed;
        // Needed because the replaced ShowModal never shows the window; without it the later check
        // that saving closed the editor would pass trivially.
        ed.show();
        ed.EditRecord("南库");
        EXPECT_EQ(ed.FOpt, otEdit);
        EXPECT_EQ(ed.windowTitle(), "修改记录");
        ed.edtMan->setText("赵六");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，即将关闭该窗口。");
        EXPECT_FALSE(ed.isVisible());
        EXPECT_EQ(scalar("SELECT CKMAN FROM ZLCKINFO WHERE CKNAME='南库'").asString(), "赵六");
    }
    TinyCkEditor view;
    view.ViewRecord("南库");
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.FOpt, otView);
    EXPECT_EQ(view.windowTitle(), "查看记录");
    // Only the EditRecord override loads this box, so ViewRecord must pass through it.
    EXPECT_EQ(view.edtMan->text(), "赵六");
    EXPECT_TRUE(view.btnClose->isEnabled());
    EXPECT_FALSE(view.btnSave->isEnabled());
    EXPECT_FALSE(view.edtMan->isEnabled());
    view.btnSaveClick();  // even when called directly
    EXPECT_EQ(msgs->last().msg, "保存失败，不是新增或修改状态。");
    EXPECT_EQ(scalar("SELECT CKMAN FROM ZLCKINFO WHERE CKNAME='南库'").asString(), "赵六");
}

} // namespace
