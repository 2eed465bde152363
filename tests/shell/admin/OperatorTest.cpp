// Operators: the edit dialog's checks, hashed passwords and answers, the copied rights catalogue,
// the manager's permissions, deleting, and the rights tree saved and loaded again.
#include "AdminFixture.h"

#include "core/PasswordHash.h"
#include "platform/ui/CheckTree.h"
#include "shell/AdminLogic.h"
#include "shell/Unit_EditUser.h"
#include "shell/Unit_UserManager.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Answers the employee picker with a fixed employee.
struct FixedPicker
{
    // The picker that was set before this one, kept so that the destructor can put it back.
    TfrmEditUser::EmpPickerFn previous;
    // Code and name are captured by value, so the callback does not depend on the constructor's
    // arguments staying alive. Returning true reports a choice as made.
    FixedPicker(const QString &code, const QString &name)
    {
        previous = TfrmEditUser::setEmpPicker([code, name](QString &c, QString &n) {
            c = code;
            n = name;
            return true;
        });
    }
    // The picker is set through a static function and so is shared by all dialogs; without the
    // restore, the fixed employee would leak into later tests.
    ~FixedPicker() { TfrmEditUser::setEmpPicker(previous); }
};

} // namespace

// Shared steps for the operator tests: adding an operator through the real dialog, reading back
// what was stored, and finding rows and tree nodes by key. The checks query the database directly,
// so they do not rely on what a window shows.
class OperatorTest : public AdminTest
{
protected:
    // Fills an add dialog for the employee and saves it.
    bool addOperator(const QString &code, const QString &name, const QString &pwd = "Pw_1!",
                     const QString &answer = "北京")
    {
        // Must stay alive until btnSelectEmpClick has run, since the dialog takes the employee's
        // code and name from it. The state is left at the dialog's default.
        FixedPicker picker(code, name);
        TfrmEditUser dlg;
        dlg.PrepareAdd();
        dlg.btnSelectEmpClick();
        dlg.edtPass1->setText(pwd);
        dlg.edtPass2->setText(pwd);
        dlg.cbbWenTi->setCurrentText("我的家乡在那里");
        dlg.edtDaAn->setText(answer);
        dlg.mmNote->setPlainText("仓管");
        return dlg.btnSaveClick();
    }
    QString stored(const QString &code, const QString &column)
    {
        // A column name cannot be an SQL parameter, so it is joined into the text, while the code
        // is bound. For an operator who does not exist the result is an empty string, which the
        // delete test relies on.
        return scalar("SELECT " + column + " FROM ZLUSERINFO WHERE USERCODE=:c", {{"c", code}}).asString();
    }
    int64_t rightsRows(const QString &code)
    {
        return scalar("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE=:c", {{"c", code}}).asInt();
    }
    // Reads one stored right: 0 is refused, 1 granted, 2 partly granted because something below it
    // is not.
    int canPop(const QString &code, int mainKey)
    {
        return int(scalar("SELECT CANPOP FROM ZLUSERMODULE WHERE USERCODE=:c AND MAINKEY=:k",
                          {{"c", code}, {"k", mainKey}})
                       .asInt());
    }
    // The tree node of a module.
    static QTreeWidgetItem *nodeOf(CheckTree *tv, int mainKey)
    {
        // Nodes without a record are passed over. The result is null when no node has the key, so
        // callers check it where the node's presence is itself in question.
        for (QTreeWidgetItem *i : tv->allNodes())
            if (const auto r = TfrmUserManager::NodeRecord(i); r && r->MainKey == mainKey)
                return i;
        return nullptr;
    }
    // Finds the row by its trimmed code, because the grid's order is not fixed by the tests. A
    // failing ASSERT here only leaves this helper, not the calling test, and it needs the helper
    // to return void.
    void selectCode(TfrmUserManager &w, const QString &code)
    {
        for (int r = 0; r < dm->fdUser.recordCount(); ++r)
            if (dm->fdUser.value(r, "USERCODE").asString().trimmed() == code)
                w.SelectRow(r);
        ASSERT_EQ(w.SelectedCode(), code);
    }
};

TEST_F(OperatorTest, NewOperatorIsStoredWithHashesAndEveryRightSwitchedOff)
{
    ASSERT_TRUE(addOperator("E001", "张三"));
    EXPECT_EQ(msgs->texts(), QStringList{"添加操作员成功，请返回操作员管理界面分配权限。"});
    EXPECT_EQ(stored("E001", "USERNAME"), "张三");
    EXPECT_EQ(stored("E001", "USESTATE"), "1");
    EXPECT_EQ(stored("E001", "USERWENTI"), "我的家乡在那里");
    EXPECT_EQ(stored("E001", "USERNOTE"), "仓管");
    const QString pwd = stored("E001", "USERPASSWORD"), answer = stored("E001", "USERDAAN");
    EXPECT_NE(pwd, "Pw_1!");
    // The stored text differs from the password, so it is checked through VerifyPassword. "Pw_1"
    // lacks only the last character and must already fail.
    EXPECT_TRUE(VerifyPassword("Pw_1!", pwd));
    EXPECT_FALSE(VerifyPassword("Pw_1", pwd));
    EXPECT_NE(answer, "北京");
    EXPECT_TRUE(VerifyPassword("北京", answer));

    EXPECT_EQ(rightsRows("E001"), count("ZLFUNMODULE"));
    // Guards the comparison above, which would also hold if the catalogue and the copy were both
    // empty.
    EXPECT_GT(rightsRows("E001"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E001' AND CANPOP<>0").asInt(), 0);
    // Names are copied trimmed, keys as they are.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLUSERMODULE u JOIN ZLFUNMODULE f ON f.MAINKEY=u.MAINKEY "
                     "WHERE u.USERCODE='E001' AND u.UPKEY=f.UPKEY AND u.IFFORM=f.IFFORM "
                     "AND u.MODULEENNAME=TRIM(f.MODULEENNAME)")
                  .asInt(),
              count("ZLFUNMODULE"));
}

TEST_F(OperatorTest, AddRefusalsStoreNothing)
{
    // An existing operator for the duplicate-code case further down.
    exec("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('E009', '旧人', 1)");
    struct Case { QString code, name, p1, p2, question, answer, state, msg; };
    // Each row breaks a rule and expects its message. The "admin" row is both a reserved code and
    // a stopped account and gets the stop message, so that check comes first. "ADMIN" shows that
    // the reserved code is matched without regard to case, "管理员" that the name is reserved too,
    // and the answer " " that blanks count as empty.
    const Case cases[] = {
        {"", "无码", "a", "a", "q", "a", "使用", "操作员编码不能为空。"},
        {"E002", "", "a", "a", "q", "a", "使用", "请选择操作员。"},
        {"E002", "李四", "a", "a", "", "a", "使用", "请输入密码提示问题，用于找回密码。"},
        {"E002", "李四", "a", "a", "q", " ", "使用", "请输入密码提示问题的回答，用于找回密码。"},
        {"E002", "李四", "a", "b", "q", "a", "使用", "两次输入的用户密码不一致，请重新输入。"},
        {"admin", "李四", "a", "a", "q", "a", "停用", "系统内置帐号，不能停用。"},
        {"E009", "李四", "a", "a", "q", "a", "使用", "该操作员的编号已经存在，请选择其它职员作为操作员。"},
        {"ADMIN", "李四", "a", "a", "q", "a", "使用", "该名称为内置管理员账号，不能添加，请重新选择。"},
        {"E003", "管理员", "a", "a", "q", "a", "使用", "该名称为内置管理员账号，不能添加，请重新选择。"},
    };
    const int64_t users = count("ZLUSERINFO"), rights = count("ZLUSERMODULE");
    for (const Case &c : cases) {
        msgs->clear();
        TfrmEditUser dlg;
        dlg.PrepareAdd();
        // The code is set directly instead of through the picker, so that empty and reserved codes
        // can be tried as well.
        dlg.FCode = c.code;
        dlg.edtUser->setText(c.name);
        dlg.edtPass1->setText(c.p1);
        dlg.edtPass2->setText(c.p2);
        dlg.cbbWenTi->setCurrentText(c.question);
        dlg.edtDaAn->setText(c.answer);
        dlg.cbbState->setCurrentText(c.state);
        EXPECT_FALSE(dlg.btnSaveClick()) << c.msg.toStdString();
        ASSERT_EQ(msgs->count(), 1) << c.msg.toStdString();
        EXPECT_EQ(msgs->last().msg, c.msg);
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_EQ(msgs->last().title, "系统警告");
    }
    // Compared with the counts taken before the loop, so a refused add that still left an operator
    // or rights behind would show.
    EXPECT_EQ(count("ZLUSERINFO"), users);
    EXPECT_EQ(count("ZLUSERMODULE"), rights);
    // The logic refuses the administrator on its own too.
    admin::OperatorEntry e;
    e.code = "Admin";
    e.name = "x";
    EXPECT_THROW(admin::AddOperator(tdm->fdCon, e), admin::AdminError);
}

TEST_F(OperatorTest, AFailedAddLeavesNeitherTheOperatorNorHisRights)
{
    // Left-over rights of the code make the catalogue copy fail after the operator row went in.
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, CANPOP) "
         "SELECT 'E005', MAINKEY, UPKEY, 1 FROM ZLFUNMODULE ROWS 1");
    EXPECT_FALSE(addOperator("E005", "王五"));
    // A tip is recorded before the closing error, so the tip is counted by its kind and the error
    // is read as the last message.
    EXPECT_EQ(msgs->count(MsgKind::Tip), 1);
    EXPECT_TRUE(msgs->last().msg == "添加用户失败，请关闭该窗口重试。");
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLUSERINFO WHERE USERCODE='E005'").asInt(), 0);
    // The one row is the left-over inserted above. The failed add takes back its own rows but does
    // not touch what was there before.
    EXPECT_EQ(rightsRows("E005"), 1);
}

TEST_F(OperatorTest, EditKeepsStoredSecretsWhenLeftEmptyAndNeverShowsThem)
{
    ASSERT_TRUE(addOperator("E001", "张三", "old1"));
    // The hashes are kept as stored text, so that the later comparison shows they were not
    // rewritten, not merely that the old password still works.
    const QString oldHash = stored("E001", "USERPASSWORD"), oldAnswer = stored("E001", "USERDAAN");
    msgs->clear();
    {
        TfrmEditUser dlg;
        ASSERT_TRUE(dlg.PrepareEdit("E001"));
        EXPECT_EQ(dlg.windowTitle(), "修改操作员");
        EXPECT_EQ(dlg.edtUser->text(), "张三");
        EXPECT_TRUE(dlg.edtPass1->text().isEmpty());
        EXPECT_TRUE(dlg.edtPass2->text().isEmpty());
        // The question is stored but not shown. In an edit, empty boxes mean "keep", whereas an
        // add refuses an empty question or answer.
        EXPECT_TRUE(dlg.cbbWenTi->currentText().isEmpty());
        dlg.cbbState->setCurrentText("停用");
        dlg.mmNote->setPlainText("调岗");
        ASSERT_TRUE(dlg.btnSaveClick());
    }
    EXPECT_EQ(msgs->texts(), QStringList{"修改用户成功，请您记住该用户的新信息。"});
    EXPECT_EQ(stored("E001", "USERPASSWORD"), oldHash);
    EXPECT_EQ(stored("E001", "USERDAAN"), oldAnswer);
    EXPECT_EQ(stored("E001", "USERWENTI"), "我的家乡在那里");
    EXPECT_EQ(stored("E001", "USESTATE"), "0");
    EXPECT_EQ(stored("E001", "USERNOTE"), "调岗");

    {
        // A second edit of the now stopped operator, this time with every secret filled in: the
        // new values must replace the old ones, and the old password must stop working.
        TfrmEditUser dlg;
        ASSERT_TRUE(dlg.PrepareEdit("E001"));
        dlg.edtPass1->setText("new2");
        dlg.edtPass2->setText("new2");
        dlg.cbbWenTi->setCurrentText("我的生日是多少");
        dlg.edtDaAn->setText("0101");
        ASSERT_TRUE(dlg.btnSaveClick());
    }
    EXPECT_TRUE(VerifyPassword("new2", stored("E001", "USERPASSWORD")));
    EXPECT_FALSE(VerifyPassword("old1", stored("E001", "USERPASSWORD")));
    EXPECT_TRUE(VerifyPassword("0101", stored("E001", "USERDAAN")));
    EXPECT_EQ(stored("E001", "USERWENTI"), "我的生日是多少");
    EXPECT_EQ(stored("E001", "USERNAME"), "张三");

    // The administrator cannot be stopped, through the dialog or the logic.
    msgs->clear();
    TfrmEditUser dlg;
    ASSERT_TRUE(dlg.PrepareEdit("admin"));
    dlg.cbbState->setCurrentText("停用");
    EXPECT_FALSE(dlg.btnSaveClick());
    EXPECT_EQ(msgs->texts(), QStringList{"系统内置帐号，不能停用。"});
    // The same refusal without the dialog: useState 0 on the built-in code throws, and the stored
    // state remains 1.
    admin::OperatorEntry e;
    e.code = "admin";
    e.name = "admin";
    e.useState = 0;
    EXPECT_THROW(admin::UpdateOperator(tdm->fdCon, e), admin::AdminError);
    EXPECT_EQ(stored("admin", "USESTATE"), "1");
}

TEST_F(OperatorTest, PasswordBoxesDropCharactersOutsideTheAcceptedSet)
{
    TfrmEditUser dlg;
    dlg.PrepareAdd();
    // Sends the key press straight to the box. The key code is 0 and only the text is set, so the
    // filter has to judge the character itself. sendEvent returns after the event was handled, so
    // the result can be read at once.
    auto type = [&](QChar c) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dlg.edtPass1, &press);
    };
    for (QChar c : QString("aZ9!._~"))
        type(c);
    EXPECT_EQ(msgs->count(), 0);
    for (QChar c : QString("中 @"))
        type(c);
    EXPECT_EQ(dlg.edtPass1->text(), "aZ9!._~");
    // One warning for each dropped character: the Chinese one, the blank and "@" make 3, and the
    // seven accepted ones stay as typed.
    EXPECT_EQ(msgs->count(), 3);
    EXPECT_EQ(msgs->last().msg, "非法的密码字符。");
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
}

TEST_F(OperatorTest, ManagerProtectsTheAdministratorAndDeletesOperatorsWhole)
{
    ASSERT_TRUE(addOperator("E001", "张三"));
    ASSERT_TRUE(addOperator("E002", "李四"));
    msgs->clear();
    TfrmUserManager w;
    // Called by hand, since the test does not show the window.
    w.FormShow();
    // Four designed columns; the state shows as a check box, not as "1".
    EXPECT_EQ(w.DBGrid->visibleFields(), (QStringList{"USERCODE", "USERNAME", "USESTATE", "USERNOTE"}));
    EXPECT_EQ(w.DBGrid->columnTitle("USESTATE"), "状态");
    // Changed behind the window's back, so the new state can only appear if the refresh reads the
    // table again.
    exec("UPDATE ZLUSERINFO SET USESTATE=0 WHERE USERCODE='E002'");
    w.btnRefreshClick();
    for (int r = 0; r < tdm->fdUser.recordCount(); ++r) {
        // viewRowOf translates the data set's row into the grid's row, as the two need not agree,
        // and columnOf finds the column by its field name.
        const QModelIndex cell = w.DBGrid->model()->index(w.DBGrid->viewRowOf(r), w.DBGrid->dataModel()->columnOf("USESTATE"));
        const bool inUse = tdm->fdUser.value(r, "USERCODE").asString().trimmed() != "E002";
        EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), inUse ? Qt::Checked : Qt::Unchecked);
        // The display text has to be empty, or the "1" would stand beside the check box. The box
        // is for show only and cannot be ticked in the grid.
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QString());
        EXPECT_FALSE(cell.flags() & Qt::ItemIsUserCheckable);
    }
    selectCode(w, "admin");
    struct Act { std::function<void()> run; const char *msg; };
    const Act onAdmin[] = {
        {[&] { w.btnDelClick(); }, "系统内置的管理员帐号不能删除。"},
        {[&] { w.btnSaveRightClick(); }, "当前选中的为系统管理员，不能更改权限。"},
        {[&] { w.btnSelectAllClick(); }, "当前选中的为系统管理员，具有最高权限，不需再执行此操作。"},
        {[&] { w.btnClearAllClick(); }, "系统管理员为内置账号，不能修改权限。"},
    };
    for (const Act &a : onAdmin) {
        msgs->clear();
        a.run();
        EXPECT_EQ(msgs->texts(), QStringList{a.msg});
    }
    // The logic refuses on its own, whatever the window checks, and ignores the case of the code.
    EXPECT_THROW(admin::DeleteOperator(tdm->fdCon, "ADMIN"), admin::AdminError);
    EXPECT_THROW(admin::SaveRights(tdm->fdCon, "admin", {{101, 0}}), admin::AdminError);

    // A logged-in operator other than the administrator deletes nobody and touches only himself.
    strUserCode = "E001";
    selectCode(w, "E002");
    // E001 is logged in while E002 is selected, so each button meets an operator who is neither
    // the administrator nor the owner of the row. Each has its own text.
    const Act asOther[] = {
        {[&] { w.btnDelClick(); }, "不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"},
        {[&] { w.btnEditClick(); }, "您不是系统管理员，不能修改其它操作员信息。"},
        {[&] { w.btnSaveRightClick(); }, "您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。"},
        {[&] { w.btnSelectAllClick(); }, "您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"},
        {[&] { w.btnClearAllClick(); }, "您不是管理员，不能更改其它操作员信息，请联系管理员来操作。"},
    };
    for (const Act &a : asOther) {
        msgs->clear();
        a.run();
        EXPECT_EQ(msgs->texts(), QStringList{a.msg});
    }

    // Nor may he widen his own rights.
    selectCode(w, "E001");
    msgs->clear();
    // The selected row is now his own, so the rule about other operators no longer applies and a
    // different refusal must answer.
    w.btnSaveRightClick();
    EXPECT_EQ(msgs->texts(), QStringList{"您不是系统管理员，不能修改操作员权限，请联系管理员来操作。"});

    // The administrator deletes after confirming: operator row and rights go together.
    strUserCode = "admin";
    selectCode(w, "E002");
    msgs->clear();
    // The "no" serves the first click only, after which the rights must still be complete. The
    // second click has no queued answer and goes through.
    msgs->queueAnswers({false});
    w.btnDelClick();
    EXPECT_EQ(rightsRows("E002"), count("ZLFUNMODULE"));
    msgs->clear();
    w.btnDelClick();
    EXPECT_EQ(msgs->texts(), (QStringList{"确定要从系统中删除操作员：李四 吗？", "已成功删除该操作员。"}));
    EXPECT_EQ(stored("E002", "USERNAME"), "");
    EXPECT_EQ(rightsRows("E002"), 0);
    // The neighbour's rights are counted too, so a delete that reached beyond the chosen code
    // would show.
    EXPECT_EQ(rightsRows("E001"), count("ZLFUNMODULE"));
    EXPECT_NE(w.SelectedCode(), "E002");
}

TEST_F(OperatorTest, RightsTreeSavesThreeStatesAndLoadsThemBack)
{
    ASSERT_TRUE(addOperator("E001", "张三"));
    msgs->clear();
    TfrmUserManager w;
    w.FormShow();
    selectCode(w, "E001");
    // TreeCode tells whose rights the tree holds. It has to follow the selection, or the marks
    // would be saved for the wrong operator.
    ASSERT_EQ(w.TreeCode(), "E001");
    CheckTree *tv = w.tvQX;
    ASSERT_EQ(int(tv->allNodes().size()), int(count("ZLFUNMODULE")));
    for (QTreeWidgetItem *i : tv->allNodes())
        ASSERT_EQ(CheckTree::nodeState(i), Qt::Unchecked);

    // The goods window (201) with all its buttons but delete (20104); the system menu (1) whole.
    QTreeWidgetItem *goods = nodeOf(tv, 201), *del = nodeOf(tv, 20104), *sys = nodeOf(tv, 1);
    ASSERT_TRUE(goods && del && sys);
    EXPECT_EQ(goods->text(0), "商品资料管理");
    // The order matters: ticking the goods window ticks everything below it, so delete must be
    // unticked afterwards. That leaves the window partly checked.
    tv->setNodeState(goods, Qt::Checked);
    tv->setNodeState(del, Qt::Unchecked);
    tv->setNodeState(sys, Qt::Checked);
    EXPECT_EQ(CheckTree::nodeState(goods), Qt::PartiallyChecked);

    msgs->queueAnswers({true});
    w.btnSaveRightClick();
    EXPECT_EQ(msgs->texts(), (QStringList{"确定要更改操作员：张三 的权限吗？",
                                          "操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"}));
    EXPECT_EQ(canPop("E001", 201), 2);      // partly allowed: the menu treats it as not allowed
    EXPECT_EQ(canPop("E001", 20104), 0);
    EXPECT_EQ(canPop("E001", 20102), 1);
    EXPECT_EQ(canPop("E001", 2), 2);        // the master-data menu above it
    EXPECT_EQ(canPop("E001", 1), 1);
    EXPECT_EQ(canPop("E001", 108), 1);
    // Counts the fully granted rows: the system menu, its direct children and the goods window's
    // buttons, less 1 for the delete button. Modules 201 and 2 hold the value 2 and are not among
    // them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E001' AND CANPOP=1").asInt(),
              scalar("SELECT COUNT(*) FROM ZLFUNMODULE WHERE MAINKEY=1 OR UPKEY=1 OR MAINKEY BETWEEN 20101 AND 20199")
                      .asInt() - 1);

    // Loaded again in a fresh window: the same marks.
    TfrmUserManager again;
    // This window has seen none of the ticking, so its marks can only come from the stored rights.
    again.FormShow();
    selectCode(again, "E001");
    EXPECT_EQ(CheckTree::nodeState(nodeOf(again.tvQX, 201)), Qt::PartiallyChecked);
    EXPECT_EQ(CheckTree::nodeState(nodeOf(again.tvQX, 20104)), Qt::Unchecked);
    EXPECT_EQ(CheckTree::nodeState(nodeOf(again.tvQX, 20102)), Qt::Checked);
    EXPECT_EQ(CheckTree::nodeState(nodeOf(again.tvQX, 1)), Qt::Checked);

    // "全清" clears the tree only; nothing is stored until "保存权限".
    again.btnClearAllClick();
    for (QTreeWidgetItem *i : again.tvQX->allNodes())
        EXPECT_EQ(CheckTree::nodeState(i), Qt::Unchecked);
    // The database still grants module 1 although the tree is empty, as nothing was saved.
    EXPECT_EQ(canPop("E001", 1), 1);
    // A value a right cannot have is refused and nothing changes.
    EXPECT_THROW(admin::SaveRights(tdm->fdCon, "E001", {{1, 0}, {101, 7}}), admin::AdminError);
    // The refused list began with a valid entry, module 1 set to 0. That it is still 1 shows the
    // list is taken whole or not at all.
    EXPECT_EQ(canPop("E001", 1), 1);
    // A stored value other than 0, 1 or 2 does not show as granted.
    EXPECT_EQ(TfrmUserManager::CanPopToState(7), Qt::Unchecked);
}

TEST_F(OperatorTest, RightsTreeShowsTheWholeTreeSoWhatAnUpdateAddedCanBeGranted)
{
    ASSERT_TRUE(addOperator("E001", "张三"));
    // Only the three listed rights get new values; 40201 is the one full grant, and 402 and 4
    // above it are partial.
    admin::SaveRights(tdm->fdCon, "E001", {{4, 2}, {402, 2}, {40201, 1}});
    // An update's new list with its audit button, and a row of his that was never made: he has
    // no rows for them.
    exec("INSERT INTO ZLFUNMODULE (MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM) "
         "VALUES (499, 4, 'mmSXYP', '销售样品管理', 1)");
    // Hangs the audit button under the new list through its UPKEY of 499, so that it becomes a
    // child node there.
    exec("INSERT INTO ZLFUNMODULE (MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM) "
         "VALUES (49901, 499, 'btnSh', '审核', 0)");
    // The catalogue still holds 40202, so the tree must show this module although the operator has
    // no row for it.
    exec("DELETE FROM ZLUSERMODULE WHERE USERCODE='E001' AND MAINKEY=40202");
    msgs->clear();

    TfrmUserManager w;
    w.FormShow();
    selectCode(w, "E001");
    CheckTree *tv = w.tvQX;
    // The tree is built from the catalogue and not from the operator's rows, of which three are
    // lacking at this point. Modules without a row appear unchecked.
    ASSERT_EQ(int(tv->allNodes().size()), int(count("ZLFUNMODULE")));
    QTreeWidgetItem *added = nodeOf(tv, 499), *audit = nodeOf(tv, 49901), *lacking = nodeOf(tv, 40202);
    ASSERT_TRUE(added && audit && lacking);
    EXPECT_EQ(added->text(0), "销售样品管理");
    EXPECT_EQ(added->parent(), nodeOf(tv, 4));
    EXPECT_EQ(CheckTree::nodeState(added), Qt::Unchecked);
    EXPECT_EQ(CheckTree::nodeState(audit), Qt::Unchecked);
    EXPECT_EQ(CheckTree::nodeState(lacking), Qt::Unchecked);
    EXPECT_EQ(CheckTree::nodeState(nodeOf(tv, 40201)), Qt::Checked);

    // Granted and saved: his rows are made with what was marked.
    tv->setNodeState(added, Qt::Checked);
    msgs->queueAnswers({true});
    w.btnSaveRightClick();
    EXPECT_EQ(msgs->last().msg, "操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。");
    EXPECT_EQ(canPop("E001", 499), 1);
    // Only 499 was marked by hand; the audit button below it was granted along with it.
    EXPECT_EQ(canPop("E001", 49901), 1);
    EXPECT_EQ(canPop("E001", 40202), 0);
    EXPECT_EQ(canPop("E001", 40201), 1);
    // Saving also made the row for 40202, with the value 0, so the operator again has one row per
    // catalogue entry.
    EXPECT_EQ(rightsRows("E001"), count("ZLFUNMODULE"));
}
