// Login, password recovery, change of password and hint, and the lock screen, on a fresh set.
#include "StartupFixture.h"

#include "core/PasswordHash.h"
#include "shell/LoginLogic.h"
#include "shell/Unit_GetPassWord.h"
#include "shell/Unit_LockSys.h"
#include "shell/Unit_Login.h"
#include "shell/Unit_ModPWD.h"
#include "shell/Unit_ModWenTi.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using namespace shell;

// Fills in the forms, calls their button handlers directly and then checks the last message, the
// ZLUSERINFO rows and the globals strUserName, strUserCode and strUserPwd. The fixture tests start
// with admin, whose password is empty, the active operator 01 and the stopped operator 02. A
// successful login sets the globals, and the password, hint and lock forms work from them, so
// tests that skip the login assign them before building a form.
class LoginTest : public StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The set has to be open first, since the inserts below go through its connection.
        openSet();
        // A second operator, and a stopped one; both with password "pw".
        for (const auto &[code, name, state] :
             {std::tuple{"01", "张三", 1}, std::tuple{"02", "李四", 0}})
            con().execute("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE)"
                          " VALUES (:c, :n, :p, :s)",
                          {{"c", code}, {"n", name}, {"p", HashPassword("pw")}, {"s", state}});
    }
    db::Connection &con() { return tdm->fdCon; }
    QString stored(const char *column, const QString &user)
    {
        // A column name cannot be a bound parameter, so it is put into the text; the callers here
        // pass literals only. The user name is bound.
        return con().scalar(QStringLiteral("SELECT %1 FROM ZLUSERINFO WHERE USERNAME=:n").arg(column),
                            {{"n", user}}).asString();
    }
};

TEST_F(LoginTest, LoginLogic)
{
    EXPECT_EQ(LoginUserNames(con()), (QStringList{"admin", "张三"}));   // the stopped one is not offered
    EXPECT_EQ(CheckLogin(con(), "admin", ""), std::optional<QString>("admin"));
    // The result is the user code, not the name that was typed: "张三" gives "01". An empty optional
    // means refused.
    EXPECT_EQ(CheckLogin(con(), "张三", "pw"), std::optional<QString>("01"));
    EXPECT_FALSE(CheckLogin(con(), "张三", "PW"));
    EXPECT_FALSE(CheckLogin(con(), "admin", "x"));
    EXPECT_FALSE(CheckLogin(con(), "李四", "pw"));   // stopped
    EXPECT_FALSE(CheckLogin(con(), "nobody", ""));
    // A password kept in clear text from elsewhere never matches.
    con().execute("UPDATE ZLUSERINFO SET USERPASSWORD='pw' WHERE USERCODE='01'");
    EXPECT_FALSE(CheckLogin(con(), "张三", "pw"));
}

TEST_F(LoginTest, LoginDialog)
{
    // The remembered name is trimmed before it is offered, so " admin " appears as "admin".
    LastLoginUser = " admin ";
    TfrmLogin frm;
    EXPECT_EQ(frm.windowTitle(), "系统登陆");
    EXPECT_EQ(frm.cmbUserName->currentText(), "admin");
    EXPECT_EQ(frm.edtPassWord->maxLength(), 20);

    frm.edtPassWord->setText("wrong");
    EXPECT_FALSE(frm.btnLoginClick());
    EXPECT_EQ(msgs->last().msg, "操作员或密码不正确。");
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_FALSE(frm.CanLogin());
    // A failed login must not be remembered. "<absent>" is what readIni gives for a key that was
    // not written.
    EXPECT_EQ(readIni("SysSet", "LastLoginUser"), "<absent>");

    frm.edtPassWord->setText("   ");   // blanks around a password are ignored
    EXPECT_TRUE(frm.btnLoginClick());
    EXPECT_TRUE(frm.CanLogin());
    EXPECT_EQ(strUserName, "admin");
    EXPECT_EQ(strUserCode, "admin");
    // The global holds the trimmed clear text, not the hash, because the lock screen compares its
    // input with it.
    EXPECT_EQ(strUserPwd, "");
    EXPECT_EQ(readIni("SysSet", "LastLoginUser"), "admin");
    EXPECT_TRUE(progress->texts().contains("正在登入系统..."));
    EXPECT_EQ(progress->open(), 0);
}

TEST_F(LoginTest, LoginDialogOperatorList)
{
    LastLoginUser = QString();
    TfrmLogin frm;
    // The password is filled in, so the missing name is the one reason left for the refusal.
    frm.edtPassWord->setText("pw");
    EXPECT_FALSE(frm.btnLoginClick());
    EXPECT_EQ(msgs->last().msg, "操作员名称不能为空。");
    frm.cmbUserName->hidePopup();

    // Typing only opens the list, which is loaded then.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(frm.cmbUserName->lineEdit(), &key);
    // sendEvent delivers the key before it returns, so the result can be checked at once. The "a"
    // is swallowed, and the list holds the two active operators.
    EXPECT_EQ(frm.cmbUserName->currentText(), "");
    EXPECT_EQ(frm.cmbUserName->count(), 2);
    frm.cmbUserName->setCurrentIndex(frm.cmbUserName->findText("张三"));
    frm.cmbUserName->hidePopup();
    EXPECT_TRUE(frm.btnLoginClick());
    EXPECT_EQ(strUserCode, "01");
    EXPECT_EQ(strUserPwd, "pw");
    EXPECT_EQ(readIni("SysSet", "LastLoginUser"), "张三");
}

TEST_F(LoginTest, RecoverySetsANewPassword)
{
    ASSERT_EQ(SetUserHint(con(), "李四", "我的生日是多少", "0101"), 1);
    EXPECT_NE(stored("USERDAAN", "李四"), "0101");   // kept as a hash

    TfrmGetPassWord frm;
    frm.edtUserName->setText(" 李四 ");
    // The handler for leaving the field is called by hand, as no focus moves here. It looks the
    // question up under the trimmed name.
    frm.edtUserNameExit();
    EXPECT_EQ(frm.edtWenTi->text(), "我的生日是多少");

    // Each row leaves one field blank and fills the other two, so the message can only come from
    // that field. The " " shows that a question made of blanks counts as empty.
    const struct { QString name, question, answer, msg; } missing[] = {
        {"", "q", "a", "请输入操作员。"},
        {"李四", " ", "a", "请输入密码提示问题。"},
        {"李四", "q", "", "请输入密码提示答案。"},
    };
    for (const auto &c : missing) {
        frm.edtUserName->setText(c.name);
        frm.edtWenTi->setText(c.question);
        frm.edtDaan->setText(c.answer);
        EXPECT_FALSE(frm.btnOKClick());
        EXPECT_EQ(msgs->last().msg, c.msg);
        EXPECT_EQ(msgs->last().title, "系统警告");
    }

    frm.edtUserName->setText("李四");
    frm.edtWenTi->setText("我的生日是多少");
    // Name, question and both new passwords are right here, so the answer alone causes the
    // failure. The message does not say which entry was wrong.
    frm.edtDaan->setText("0102");
    frm.edtNewPwd->setText("new1");
    frm.edtNewPwd2->setText("new1");
    EXPECT_FALSE(frm.btnOKClick());
    EXPECT_EQ(msgs->last().msg, "密码找回失败，请正确填入您的信息。");

    frm.edtDaan->setText(" 0101 ");
    frm.edtNewPwd2->setText("new2");
    EXPECT_FALSE(frm.btnOKClick());
    EXPECT_EQ(msgs->last().msg, "两次输入的新密码不一致，请重新输入。");

    frm.edtNewPwd2->setText("new1");
    EXPECT_TRUE(frm.btnOKClick());   // a stopped operator may recover too
    EXPECT_EQ(msgs->last().msg, "恭喜您！密码已找回成功，请记住新密码。");
    EXPECT_TRUE(VerifyPassword("new1", stored("USERPASSWORD", "李四")));
    EXPECT_FALSE(VerifyPassword("pw", stored("USERPASSWORD", "李四")));
}

TEST_F(LoginTest, ChangeOwnPassword)
{
    // The form takes the operator from the globals, so they are set before it is built.
    strUserName = "张三";
    strUserPwd = "pw";
    TfrmModPWD frm;
    EXPECT_EQ(frm.edtUser->text(), "张三");
    frm.edtOldPwd->setText("px");
    EXPECT_FALSE(frm.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "旧密码不正确。");
    frm.edtOldPwd->setText(" pw ");
    frm.edtNewPwd->setText("abc");
    frm.edtNewPwd2->setText("abd");
    EXPECT_FALSE(frm.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "两次输入的新密码不一致，请重新输入。");
    // Both entries are trimmed before they are compared: "abc " equals "abc", and "abc" is what
    // gets stored, as the login below confirms.
    frm.edtNewPwd2->setText("abc ");
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "已成功修改当前用户密码，请您记住新密码。");
    EXPECT_EQ(CheckLogin(con(), "张三", "abc"), std::optional<QString>("01"));
    EXPECT_FALSE(CheckLogin(con(), "张三", "pw"));
    EXPECT_EQ(strUserPwd, "abc");   // the lock screen follows the change

    strUserName.clear();
    TfrmModPWD none;
    EXPECT_FALSE(none.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "当前操作员不能为空。");
}

TEST_F(LoginTest, ChangeHintQuestion)
{
    // The administrator starts without a question: the empty old question and answer prove it.
    strUserName = "admin";
    {
        TfrmModWenTi frm;
        EXPECT_EQ(frm.edtUser->text(), "admin");
        EXPECT_EQ(frm.cmbNewWenTi->count(), 10);
        // The password of admin is empty, so "x" is wrong and clearing the box below supplies the
        // right one.
        frm.edtPwd->setText("x");
        frm.cmbNewWenTi->setEditText("我的家乡在那里");
        frm.edtNewDaan->setText("杭州");
        EXPECT_FALSE(frm.btnOKClick());
        EXPECT_EQ(msgs->last().msg, "密码或密码提示问题错误，请重新输入。");
        frm.edtPwd->clear();
        EXPECT_TRUE(frm.btnOKClick());
        EXPECT_EQ(msgs->last().msg, "新的密码提示问题修改成功，请您记住新的内容。");
        EXPECT_EQ(msgs->last().kind, MsgKind::Plain);
    }
    // The question is stored as readable text, since the forms have to show it again; the answer
    // is kept as a hash.
    EXPECT_EQ(stored("USERWENTI", "admin"), "我的家乡在那里");
    EXPECT_TRUE(CheckHintAnswer(con(), "admin", "我的家乡在那里", "杭州"));

    // Now the old answer is needed.
    TfrmModWenTi frm;
    // A new form loads the saved question by itself. Its password box stays empty, which is
    // correct for admin, so only the old answer decides the next two clicks.
    EXPECT_EQ(frm.cmbOldWenTi->currentText(), "我的家乡在那里");
    frm.edtOldDaan->setText("上海");
    EXPECT_FALSE(frm.btnOKClick());
    frm.edtOldDaan->setText("杭州");
    frm.cmbNewWenTi->setEditText("我的生日是多少");
    frm.edtNewDaan->setText("0505");
    EXPECT_TRUE(frm.btnOKClick());
    EXPECT_TRUE(CheckHintAnswer(con(), "admin", "我的生日是多少", "0505"));
    // The new pair replaces the old one; both cannot be valid at once.
    EXPECT_FALSE(CheckHintAnswer(con(), "admin", "我的家乡在那里", "杭州"));
}

TEST(LockPassword, Matching)
{
    EXPECT_TRUE(LockPasswordMatches("aBc1", "AbC1"));
    EXPECT_TRUE(LockPasswordMatches("", ""));
    EXPECT_FALSE(LockPasswordMatches(" AbC1", "AbC1"));   // not trimmed here
    EXPECT_FALSE(LockPasswordMatches("ÄBC", "äbc"));     // only A to Z fold
    EXPECT_FALSE(LockPasswordMatches("ab", "abc"));
}

TEST_F(LoginTest, LockScreen)
{
    // Unlocking ignores the case of A to Z, unlike the login: "pW9" opens a lock set with "Pw9",
    // while "pw8" differs in the digit and fails.
    strUserPwd = "Pw9";
    {
        TfrmLockSys frm;
        frm.edtPwd->setText("pw8");
        EXPECT_FALSE(frm.btnUnlockClick());
        EXPECT_EQ(msgs->last().msg, "当前用户密码错误，不能解锁，请输入正确的密码！");
        frm.show();
        // close() returns false when the window rejects the close event. Closing is thus no way
        // round the password.
        EXPECT_FALSE(frm.close());
        EXPECT_EQ(msgs->last().msg, "请输入正确的密码解锁。");
        EXPECT_TRUE(frm.isVisible());
        frm.edtPwd->setText("pW9");
        EXPECT_TRUE(frm.btnUnlockClick());
        EXPECT_FALSE(frm.isVisible());
    }

    TfrmLockSys frm;
    // The answer is queued before the click because the handler asks its question while it runs.
    // "No" must leave the connection open; "yes" closes it and requests termination.
    msgs->queueAnswer(false);
    EXPECT_FALSE(frm.btnExitClick());
    EXPECT_EQ(msgs->last().msg, "退出系统吗？");
    EXPECT_TRUE(con().isOpen());
    msgs->queueAnswer(true);
    EXPECT_TRUE(frm.btnExitClick());
    EXPECT_FALSE(con().isOpen());
    EXPECT_TRUE(TerminateRequested());
}
