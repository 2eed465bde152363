// The print window's commands follow the rights wherever it is opened from: 打印预览, 直接打印 and
// 导出格式 follow the 打印 of the window that opened it, the template commands (修改格式, 删除格式,
// 更改序号, 导入格式, 更改名称, 显示该格式, 隐藏该格式) the row 打印格式管理 under 系统管理. A clerk given
// only the purchase list's 查看 and 打印 prints from the list, from a bill's editor and from a report
// he may print (the stock view), and changes no template; the administrator and an operator given the row change
// them; a set made before the row gets it refused to everyone but the administrator.
#include "PickerWalk.h"
#include "PrintableBill.h"
#include "core/frameworks/WiredWindowsTest.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/db/Query.h"
#include "shell/SetVersion.h"
#include "shell/Unit_BillReport.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QPushButton>
#include <functional>
#include <memory>

namespace {

// The row 打印格式管理.
constexpr int kPrintFormatRow = 109;

const char *const kTemplateCommands[] = {"btnDes",    "btnDel",  "btnOrderNo", "btnImport",
                                         "btnRename", "btnShow", "btnHide"};
const char *const kPrintCommands[] = {"btnYes", "btnPrint", "btnExport"};

class PrintWindowRights : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        rightswalk::StorePrintableReceipt(tdm->fdCon);
    }

    // The clerk of the issue: every row refused but the purchase list's 查看 and 打印 and, where
    // named, the stock view's 打印, and the rows of these keys.
    void makeClerk(bool withReport, std::initializer_list<int> moreRows = {})
    {
        exec("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('clerk', '王五', 1)");
        exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
             " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0 FROM ZLFUNMODULE");
        QStringList windows = {QStringLiteral("mmCKJH")};
        if (withReport)
            windows << QStringLiteral("mmViewStock");
        for (const QString &w : windows) {
            exec("UPDATE ZLUSERMODULE SET CANPOP = 2 WHERE USERCODE = 'clerk' AND MODULEENNAME = :w", {{"w", w}});
            exec("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk' AND MODULEENNAME IN ('btnView', "
                 "'btnPrint') AND UPKEY = (SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME = :w)",
                 {{"w", w}});
        }
        for (int key : moreRows)
            exec("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk' AND MAINKEY = :k", {{"k", key}});
    }

    void loginAs(const QString &user)
    {
        strUserCode = user;
        if (!IsAdminOperator(user))
            ASSERT_TRUE(LoadUserRights(*tdm, user));
    }

    // Every template as stored: name, kind, order, visibility and content.
    QStringList templates()
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT REPORTNAME, TYPE, ORDERNO, ISVISIBLE, REPORTOBJ FROM REPORTS "
                                               "ORDER BY REPORTNAME"));
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(r, 0).asString(), q.value(r, 1).asString(), q.value(r, 2).asString(),
                            q.value(r, 3).asString(),
                            QString::fromLatin1(
                                QCryptographicHash::hash(q.value(r, 4).asBytes(), QCryptographicHash::Sha1).toHex()));
        return out;
    }

    // Opens the window and brings up the print window as the operator does from `from` ("list",
    // "editor": the list's 查看 and the editor's 打印, "report": the stock view), then hands it to act.
    void printFrom(const QString &from, const std::function<void(TfrmBillReport &)> &act)
    {
        const std::unique_ptr<QWidget> w(TabWindowFactory(
            from == QLatin1String("report") ? QStringLiteral("TfrmViewStock") : QStringLiteral("TfrmCKJH"))());
        w->show();
        QApplication::processEvents();
        bool reached = false;
        auto onPrintWindow = [&](QWidget *m) {
            auto *printWindow = qobject_cast<TfrmBillReport *>(m);
            ASSERT_TRUE(printWindow) << m->objectName().toStdString();
            reached = true;
            act(*printWindow);
        };
        auto *print = w->findChild<QAbstractButton *>(QStringLiteral("btnPrint"));
        ASSERT_TRUE(print);
        if (from == QLatin1String("editor")) {
            rightswalk::InModal([&] { w->findChild<QAbstractButton *>(QStringLiteral("btnView"))->click(); },
                                [&](QWidget *editor) {
                                    auto *editorPrint = editor->findChild<QAbstractButton *>(QStringLiteral("btnPrint"));
                                    ASSERT_TRUE(editorPrint && editorPrint->isEnabled());
                                    rightswalk::InModal([&] { editorPrint->click(); }, onPrintWindow);
                                });
        } else {
            ASSERT_TRUE(print->isEnabled() && print->isVisibleTo(w.get()));
            rightswalk::InModal([&] { print->click(); }, onPrintWindow);
        }
        EXPECT_TRUE(reached) << from.toStdString();
        w->close();
    }

    static QPushButton *command(TfrmBillReport &w, const char *name)
    {
        auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_TRUE(b) << name;
        return b;
    }

};

} // namespace

TEST_F(PrintWindowRights, TheClerkOfTheIssuePrintsFromAListAnEditorAndAReportButChangesNoTemplate)
{
    makeClerk(true);
    loginAs(QStringLiteral("clerk"));
    const QStringList before = templates();
    ASSERT_GT(before.size(), 30);
    for (const char *from : {"list", "editor", "report"}) {
        SCOPED_TRACE(from);
        int previews = 0;
        printFrom(QString::fromLatin1(from), [&](TfrmBillReport &w) {
            ASSERT_GT(w.TemplateCount(), 0);
            msgs->clear();
            // Whatever a command would ask, the answer would change something.
            w.InputBox = [](const QString &, const QString &, const QString &) { return std::optional<QString>("9"); };
            w.RunImportDialog = [](TfrmImPortReport &dlg) { dlg.FisSelect = true; };
            w.RunDesigner = [](report::Report &) {};
            msgs->queueAnswers({true, true, true});
            for (const char *name : kTemplateCommands) {
                QPushButton *b = command(w, name);
                ASSERT_TRUE(b);
                EXPECT_FALSE(b->isEnabled()) << name;
                b->click();
            }
            // Run by other ways than their buttons, they are refused all the same.
            w.RunTemplate(QStringLiteral("btnDes"));
            w.btnDelClick();
            w.btnRenameClick();
            w.btnOrderNoClick();
            w.btnShowClick();
            w.btnHideClick();
            w.btnImportClick();
            EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join(QLatin1Char('|')).toStdString();
            // Previewing stays his: it follows the 打印 that opened the window.
            for (const char *name : kPrintCommands) {
                QPushButton *b = command(w, name);
                ASSERT_TRUE(b);
                EXPECT_TRUE(b->isEnabled()) << name;
            }
            w.ShowPreview = [&](report::Report &) { ++previews; };
            command(w, "btnYes")->click();
        });
        EXPECT_EQ(previews, 1);
    }
    EXPECT_EQ(templates(), before);
}

TEST_F(PrintWindowRights, TheAdministratorAndAnOperatorGivenTheRowChangeTemplates)
{
    makeClerk(false, {kPrintFormatRow});
    for (const char *user : {"admin", "clerk"}) {
        SCOPED_TRACE(user);
        loginAs(QString::fromLatin1(user));
        QString hidden;
        printFrom(QStringLiteral("list"), [&](TfrmBillReport &w) {
            for (const char *name : kTemplateCommands) {
                QPushButton *b = command(w, name);
                ASSERT_TRUE(b);
                EXPECT_TRUE(b->isEnabled()) << name;
            }
            hidden = w.CurrentName();
            command(w, "btnHide")->click();
        });
        ASSERT_FALSE(hidden.isEmpty());
        EXPECT_FALSE(scalar("SELECT ISVISIBLE FROM REPORTS WHERE REPORTNAME = :n", {{"n", hidden}}).asBool());
        exec("UPDATE REPORTS SET ISVISIBLE = TRUE");
    }
}

TEST_F(PrintWindowRights, WhatTheWindowsCommandsFollowForEachOperator)
{
    // The print window as a list's 打印 opens it, for: his rows of the list's 打印 and of
    // 打印格式管理, whether his rights were read, and what is open to him.
    struct Case
    {
        const char *who;
        const char *user;
        int print, format;
        bool read;
        bool mayPrint, mayManage;
    };
    const Case cases[] = {
        {"the administrator", "ADMIN", 0, 0, false, true, true},
        {"a clerk given 打印", "clerk", 1, 0, true, true, false},
        {"a clerk given 打印格式管理", "clerk", 0, 1, true, false, true},
        {"a clerk given both", "clerk", 1, 1, true, true, true},
        {"a clerk whose rights were not read", "clerk", 1, 1, false, false, false},
    };
    makeClerk(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        strUserCode = QString::fromLatin1(c.user);
        exec("UPDATE ZLUSERMODULE SET CANPOP = :p WHERE USERCODE = 'clerk' AND MODULEENNAME = 'btnPrint' AND UPKEY = "
             "(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME = 'mmCKJH')",
             {{"p", c.print}});
        exec("UPDATE ZLUSERMODULE SET CANPOP = :p WHERE USERCODE = 'clerk' AND MAINKEY = :k",
             {{"p", c.format}, {"k", kPrintFormatRow}});
        if (c.read)
            ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
        else
            LoadUserRights(*tdm, QStringLiteral("nobody"));   // leaves no rights read
        const OpeningCommand opening(QStringLiteral("mmCKJH"), QStringLiteral("btnPrint"));
        TfrmBillReport w;
        for (const char *name : kPrintCommands) {
            EXPECT_EQ(command(w, name)->isEnabled(), c.mayPrint) << name;
            EXPECT_EQ(FollowedListRow(command(w, name)), QStringLiteral("mmCKJH/btnPrint")) << name;
        }
        for (const char *name : kTemplateCommands) {
            EXPECT_EQ(command(w, name)->isEnabled(), c.mayManage) << name;
            EXPECT_EQ(FollowedListRow(command(w, name)), kTemplateRightsKey) << name;
        }
    }
    // Opened by no command the rights govern: the clerk prints nothing there.
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    TfrmBillReport orphan;
    EXPECT_FALSE(orphan.btnYes->isEnabled());
    EXPECT_FALSE(orphan.btnExport->isEnabled());
    EXPECT_TRUE(orphan.btnDes->isEnabled());
}

TEST_F(PrintWindowRights, ASetMadeBeforeTheRowGetsItRefusedToAllButTheAdministrator)
{
    const QString row = QStringLiteral("SELECT MAINKEY || ' ' || UPKEY || ' ' || TRIM(MODULEENNAME) || ' ' || "
                                       "TRIM(MODULECHNAME) || ' ' || IFFORM FROM ZLFUNMODULE WHERE MAINKEY = 109");
    EXPECT_EQ(scalar(row).asString(), QStringLiteral("109 1 mmPrintFormat 打印格式管理 1"));
    // A set of the release before: the tree without the row, the clerk granted all it had.
    exec("DELETE FROM ZLFUNMODULE WHERE MAINKEY = 109");
    makeClerk(false);
    exec("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk'");
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ZLUSERMODULE WHERE MAINKEY = 109").asInt(), 0);

    shell::BringSetUpToDate(tdm->fdCon);
    EXPECT_EQ(scalar(row).asString(), QStringLiteral("109 1 mmPrintFormat 打印格式管理 1"));
    EXPECT_EQ(scalar("SELECT CANPOP FROM ZLUSERMODULE WHERE USERCODE = 'clerk' AND MAINKEY = 109").asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE = 'admin' AND MAINKEY = 109").asInt(), 0);

    // He prints as before; the template commands are shut until the administrator grants them.
    loginAs(QStringLiteral("clerk"));
    printFrom(QStringLiteral("list"), [&](TfrmBillReport &w) {
        EXPECT_TRUE(w.btnYes->isEnabled());
        for (const char *name : kTemplateCommands)
            EXPECT_FALSE(command(w, name)->isEnabled()) << name;
    });
}
