// The account-set manager window offscreen: creating, entering, deleting and re-passwording
// sets, and the ways its creation fails.
#include "StartupFixture.h"

#include "core/SysSet.h"
#include "shell/AccountSets.h"
#include "shell/Unit_AddDB.h"
#include "shell/Unit_MultiDB.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <deque>

namespace {
// Drives the account-set manager and its new-set dialog through their button handlers and checks
// messages, the list model, the catalogue table and the .FDB files. No password box opens:
// manager() replaces InputBox with a function that logs the prompt and hands out the next entry of
// answers. Building a manager already connects and loads the list, so DBType, ini values and
// missing files have to be arranged before manager() is called. Tests that change the catalogue
// behind the window reload the list afterwards.
const QString kWarnTitle = QStringLiteral("系统警告");
const QString kErrTitle = QStringLiteral("错误提示");
}

// Holds the scripted answers and the prompts seen so far. The InputBox function keeps a pointer to
// the fixture, so a manager must not outlive its test; each one is a local of the test body.
// googletest builds a new fixture for each test, so both lists start empty.
class SelectDBTest : public StartupTest
{
protected:
    // A manager whose password prompts answer from `answers` (a cancelled box answers "").
    std::unique_ptr<TfrmSelectDB> manager()
    {
        auto frm = std::make_unique<TfrmSelectDB>();
        frm->InputBox = [this](const QString &title, const QString &prompt) {
            // Logged before the answer is looked up, so a prompt that ends up cancelled is
            // recorded too.
            prompts << title + "|" + prompt;
            if (answers.empty())
                return QString();
            const QString a = answers.front();
            answers.pop_front();
            return a;
        };
        return frm;
    }

    // Makes a set through the new-set dialog of the manager.
    bool addSet(TfrmSelectDB &frm, const QString &name, const QString &note = {})
    {
        TfrmAddDB dlg(frm.fdMutilCon, app->dataDir());
        dlg.edtDBName->setText(name);
        dlg.mmoNote->setPlainText(note);
        // True means that the dialog closed, not that a set was made: a failed copy closes it as
        // well. Callers have to check the message or the row count.
        const bool closed = dlg.btnOKClick();
        // The dialog writes its row through the shared connection, so the list of the manager is
        // reloaded to show it.
        frm.LoadMultiDB();
        return closed;
    }

    // Counts the loaded list, not the table, so it is only as fresh as the last LoadMultiDB.
    int rowsOf(TfrmSelectDB &frm) { return frm.dsMutilDB->rowCount(); }

    std::deque<QString> answers;
    QStringList prompts;
};

TEST_F(SelectDBTest, EmptyCatalogueRefusesEveryCommand)
{
    auto frm = manager();
    // An empty catalogue is a normal state: opening the window reports nothing, and only the
    // commands are refused.
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_EQ(frm->windowTitle(), "账套文件管理");
    EXPECT_EQ(progress->texts(), QStringList{"正在连接到账套..."});
    EXPECT_EQ(progress->open(), 0);

    frm->btnLoginClick();
    EXPECT_EQ(msgs->last().msg, "当前没有账套信息，不能进入系统。");
    EXPECT_EQ(msgs->last().title, kErrTitle);
    frm->btnDelClick();
    EXPECT_EQ(msgs->last().msg, "当前没有账套信息。");
    frm->btnModPwdClick();
    EXPECT_EQ(msgs->last().msg, "当前没有账套信息。");
    EXPECT_FALSE(frm->CanLogin());
    EXPECT_FALSE(TerminateRequested());
}

TEST_F(SelectDBTest, CreateAndEnterASet)
{
    auto frm = manager();
    EXPECT_TRUE(addSet(*frm, "  Shop  ", "总店"));
    EXPECT_EQ(msgs->last().msg, "建立账套成功。");
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_TRUE(QFileInfo(app->dataDir() + "Shop.FDB").isFile());

    ASSERT_EQ(rowsOf(*frm), 1);
    // Only name, date and description are shown, with their captions.
    const auto *model = frm->dsMutilDB;
    ASSERT_EQ(model->columnCount(), 3);
    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"账套名称", "建立时间", "账套说明"}));
    EXPECT_EQ(model->index(0, 0).data().toString(), "Shop");
    EXPECT_EQ(model->index(0, 1).data().toString(), QDate::currentDate().toString("yyyy-MM-dd"));

    frm->btnLoginClick();
    EXPECT_TRUE(frm->CanLogin());
    // The name is handed on without its extension.
    EXPECT_EQ(strDBName, "Shop");
    EXPECT_EQ(strServerDir, "");
    EXPECT_FALSE(frm->fdMutilCon.isOpen());   // closing the manager disconnects the catalogue

    // A file spelt in another letter case is still the set, opened under the file's spelling.
    ASSERT_TRUE(QFile::rename(app->dataDir() + "Shop.FDB", app->dataDir() + "SHOP.FDB"));
    // A second manager is needed because the first one disconnected on entering. The catalogue row
    // still says "Shop", so the "SHOP" below can only come from the file.
    auto again = manager();
    again->btnLoginClick();
    EXPECT_TRUE(again->CanLogin());
    EXPECT_EQ(strDBName, "SHOP");
}

TEST_F(SelectDBTest, NewSetDialogRefusals)
{
    auto frm = manager();
    ASSERT_TRUE(addSet(*frm, "Shop"));
    const struct { QString name; QString msg; } cases[] = {
        {"   ", "请输入账套名称，请使用数字或字母。"},
        {"LzSale.fdb", "该名称为系统内置账套，不能使用这个名称，请重新输入。"},
        {"LZSALE", "该账套文件已存在，请重新输入。"},
        {"shop", "该账套文件已存在，请重新输入。"},
    };
    for (const auto &c : cases) {
        // Clearing first lets the count of 1 prove that each refusal gives exactly one message.
        msgs->clear();
        EXPECT_FALSE(addSet(*frm, c.name)) << c.name.toStdString();   // stays open
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().msg, c.msg);
        EXPECT_EQ(msgs->last().title, kWarnTitle);
    }
    // A name that would leave the data directory is refused too.
    msgs->clear();
    EXPECT_FALSE(addSet(*frm, "../outside"));
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_FALSE(QFileInfo::exists(app->path() + "outside.FDB"));
    // The one row is "Shop" from the start of the test; none of the refused names added another.
    EXPECT_EQ(rowsOf(*frm), 1);

    // The template gone: the copy fails, the dialog closes, no row.
    ASSERT_TRUE(QFile::remove(app->dataDir() + "lzSale.FDB"));
    msgs->clear();
    // Unlike the refusals above, which keep the dialog open for another try, this failure closes
    // it, so the result is true although no set exists.
    EXPECT_TRUE(addSet(*frm, "Shop2"));
    EXPECT_EQ(msgs->last().msg, "建立账套失败。");
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(rowsOf(*frm), 1);
}

TEST_F(SelectDBTest, DeleteAsksThenChecksThePassword)
{
    auto frm = manager();
    ASSERT_TRUE(addSet(*frm, "Shop"));
    const QString file = app->dataDir() + "Shop.FDB";

    // "No" to the question: nothing is asked further.
    msgs->queueAnswer(false);
    frm->btnDelClick();
    EXPECT_EQ(msgs->last().msg, "是否真的要删除当前选中的账套文件：[ Shop ]");
    EXPECT_EQ(msgs->last().title, "系统询问");
    // The confirmation comes before the password prompt, so a "no" never reaches InputBox.
    EXPECT_TRUE(prompts.isEmpty());

    // Wrong password.
    answers = {"123"};
    // No answer is queued for the question this time. It then counts as yes, as the password
    // prompt that follows shows.
    frm->btnDelClick();
    EXPECT_EQ(prompts.last(), "账套密码|输入账套密码:(默认为 847)");
    EXPECT_EQ(msgs->last().msg, "您提供的账套密码不正确，不能删除。");
    EXPECT_TRUE(QFileInfo::exists(file));

    // The blanks are trimmed, leaving the default 847 that a new set starts with.
    answers = {" 847 "};
    frm->btnDelClick();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(rowsOf(*frm), 0);
}

TEST_F(SelectDBTest, DeleteEdgeCases)
{
    auto frm = manager();
    ASSERT_TRUE(addSet(*frm, "Gone"));
    ASSERT_TRUE(QFile::remove(app->dataDir() + "Gone.FDB"));
    // The answer list is empty, so a password check would see "" against 847. The message names
    // the missing file instead, so the file is checked before the password is judged. The row
    // stays.
    frm->btnDelClick();
    EXPECT_EQ(msgs->last().msg, "当前选中的账套文件不存在，删除失败。");
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(rowsOf(*frm), 1);
    frm->btnModPwdClick();
    EXPECT_EQ(msgs->last().msg, "当前选中的账套文件不存在。");

    // A set with an empty password is deleted when the password box is cancelled.
    frm->fdMutilCon.execute("DELETE FROM MUTILDBTABLE");
    ASSERT_TRUE(addSet(*frm, "Open"));
    // No WHERE is needed: the table was emptied above, so "Open" is its only row.
    frm->fdMutilCon.execute("UPDATE MUTILDBTABLE SET DBPWD=''");
    frm->LoadMultiDB();
    // With no answers left the prompt returns "", the same as a cancelled box, and that equals the
    // empty stored password.
    answers.clear();
    frm->btnDelClick();
    EXPECT_FALSE(QFileInfo::exists(app->dataDir() + "Open.FDB"));
    EXPECT_EQ(rowsOf(*frm), 0);
}

TEST_F(SelectDBTest, ChangePassword)
{
    auto frm = manager();
    ASSERT_TRUE(addSet(*frm, "Shop"));

    // The old password is right and the two new ones differ. All three prompts appear before the
    // mismatch is reported.
    answers = {"847", "new", "other"};
    frm->btnModPwdClick();
    EXPECT_EQ(prompts, (QStringList{"账套密码|请输入旧密码：(默认为 847)", "账套密码|请输入新密码：",
                                    "账套密码|请再次输入新密码："}));
    EXPECT_EQ(msgs->last().msg, "两次输入的新密码不一样，请重新输入。");

    // Assigning replaces the whole list, so answers left from an earlier click cannot leak into
    // this one. Here only the old password is wrong.
    answers = {"848", "new", "new"};
    frm->btnModPwdClick();
    EXPECT_EQ(msgs->last().msg, "输入的账套旧密码不正确，请重试。");

    // The new password is trimmed before it is compared and stored: " New " and "New" match, and
    // the table holds "New".
    answers = {"847", " New ", "New"};
    frm->btnModPwdClick();
    EXPECT_EQ(msgs->last().msg, "该账套的新密码修改成功，请记住新密码。");
    EXPECT_EQ(frm->fdMutilCon.scalar("SELECT DBPWD FROM MUTILDBTABLE").asString(), "New");

    // Letter case counts.
    answers = {"new", "x", "x"};
    frm->btnModPwdClick();
    EXPECT_EQ(msgs->last().msg, "输入的账套旧密码不正确，请重试。");
}

TEST_F(SelectDBTest, UnknownModeEndsTheProgram)
{
    // Set before manager(), since the mode is read while the window is built.
    DBType = 5;
    auto frm = manager();
    ASSERT_GE(msgs->count(), 1);
    EXPECT_EQ(msgs->messages().first().msg, "没有该软件连接类型");
    EXPECT_EQ(msgs->messages().first().title, kWarnTitle);
    EXPECT_EQ(msgs->count(), 1);   // the list's own error is not seen while terminating
    EXPECT_TRUE(TerminateRequested());
    EXPECT_FALSE(frm->CanLogin());
    EXPECT_TRUE(serverDialogs.isEmpty());
}

TEST_F(SelectDBTest, MissingCatalogueFails)
{
    ASSERT_TRUE(QFile::remove(app->dataDir() + "MUTILDB.FDB"));
    auto frm = manager();
    ASSERT_EQ(msgs->count(), 1);
    // Only the fixed opening of the message is compared, so the text after it may vary.
    EXPECT_TRUE(msgs->last().msg.startsWith("连接到账套管理文件失败。"));
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_TRUE(TerminateRequested());
    // The server dialog belongs to the network and cloud modes; a local failure just ends the
    // program.
    EXPECT_TRUE(serverDialogs.isEmpty());
}

TEST_F(SelectDBTest, ServerModesHideManagementAndOfferTheirDialog)
{
    // Nothing answers on this loopback address: the "dir" exchange fails.
    writeIni("Servercfg", "ServerIP", "127.0.0.3");
    DBType = kDBTypeNet;
    {
        auto frm = manager();
        // isHidden() is used because the window is never shown: isVisible() would be false for
        // each button, while isHidden() is true only for those hidden on purpose.
        EXPECT_TRUE(frm->btnAdd->isHidden());
        EXPECT_TRUE(frm->btnDel->isHidden());
        EXPECT_TRUE(frm->btnModPwd->isHidden());
        EXPECT_FALSE(frm->btnLogin->isHidden());
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_FALSE(msgs->last().msg.isEmpty());
        // value(0) gives an empty string if nothing was recorded, so the check fails instead of
        // reading past the end.
        EXPECT_EQ(progress->texts().value(0), "正在连接到账套列表...");
        EXPECT_EQ(serverDialogs, QList<int>{kDBTypeNet});
        EXPECT_TRUE(TerminateRequested());
    }

    // A cloud key with too few items fails the same way, with the cloud dialog.
    ClearTerminateRequest();
    msgs->clear();
    writeIni("Servercfg", "UKEY", "YSBiIGM=");   // "a b c"
    DBType = kDBTypeCloud;
    auto frm = manager();
    EXPECT_TRUE(frm->btnAdd->isHidden());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, "云端身份验证密匙无效，请重新配置密匙。");
    // The list is not cleared between the two halves, so it holds the network dialog from above
    // followed by the cloud one.
    EXPECT_EQ(serverDialogs, (QList<int>{kDBTypeNet, kDBTypeCloud}));
    EXPECT_EQ(strUKEY, "YSBiIGM=");
    // The request was cleared before this half, so it can only have been made again by the failed
    // cloud key.
    EXPECT_TRUE(TerminateRequested());
}
