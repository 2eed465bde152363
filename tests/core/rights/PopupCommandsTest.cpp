// A command of a grid's pop-up menu follows the right of the command it stands for: the operator
// refused 打印 finds a bill editor's 打印单据 shut, in every editor, and a bill list's 审核 and
// 删除 entries do nothing for an operator refused them. The pop-up is opened as the operator opens
// it: a right-click on the grid.
#include "core/frameworks/WiredWindowsTest.h"
#include "core/BillEditorFrame.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/rules/BillKinds.h"
#include "platform/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <memory>

namespace {

class PopupCommandsTest : public WiredWindowsTest
{
protected:
    // An operator with every row of the tree, then the named controls of every window refused.
    void makeOperator(const char *code, const QStringList &refused)
    {
        exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM,"
                            " CANPOP) SELECT '%1', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1"
                            " FROM ZLFUNMODULE")
                 .arg(QLatin1String(code)));
        for (const QString &control : refused)
            exec(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP = 0 WHERE USERCODE = '%1' AND IFFORM = 0 AND "
                                "MODULEENNAME = '%2'")
                     .arg(QLatin1String(code), control));
    }

    void loginAs(const char *code)
    {
        strUserCode = QString::fromLatin1(code);
        ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    }

    // A click of that button at pos, as the window system delivers it.
    static void click(QWidget *w, Qt::MouseButton button, QPoint pos)
    {
        const QPointF global(w->mapToGlobal(pos));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, button, button, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        if (button == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
            QApplication::sendEvent(w, &menu);
        }
        QApplication::processEvents();
    }

    // Right-clicks the grid on its first line and returns the pop-up menu it opened, or nullptr.
    static QMenu *rightClick(QWidget *window, QAbstractScrollArea *grid)
    {
        click(grid->viewport(), Qt::RightButton, QPoint(30, 30));
        for (QMenu *m : window->findChildren<QMenu *>())
            if (m->isVisible())
                return m;
        return nullptr;
    }

    // The item of the menu with that text.
    static QAction *itemOf(QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
};

} // namespace

TEST_F(PopupCommandsTest, AnEditorsPrintBillFollowsThePrintRight)
{
    const auto printed = std::make_shared<int>(0);
    const auto wiredPrint = BillHooks().printBill;
    BillHooks().printBill = [printed](int, db::DataSet &, db::DataSet &) { ++*printed; };
    makeOperator("noprint", {QStringLiteral("btnPrint")});
    makeOperator("printer", {});
    int editors = 0;
    for (const char *user : {"noprint", "printer"}) {
        loginAs(user);
        for (const bills::BillKind &k : bills::AllBillKinds()) {
            const FormFactory make = EditorWindowFactory(k.id);
            if (!make)
                continue;
            SCOPED_TRACE(std::string(user) + " " + k.editorForm.toStdString());
            const std::unique_ptr<QWidget> w(make());
            // The finance entry dialogs have no lines and no pop-up.
            if (!qobject_cast<BillEditorFrame *>(w.get()))
                continue;
            ++editors;
            w->show();
            QApplication::processEvents();
            auto *print = w->findChild<QToolButton *>(QStringLiteral("btnPrint"));
            auto *grid = w->findChild<ui::StringGrid *>(QStringLiteral("strGrid"));
            ASSERT_TRUE(print && grid);
            if (QLatin1String(user) == QLatin1String("noprint"))
                EXPECT_FALSE(print->isEnabled());
            QMenu *popup = rightClick(w.get(), grid);
            ASSERT_TRUE(popup) << "a right-click on the grid opens no pop-up menu";
            QAction *printBill = itemOf(popup, QStringLiteral("打印单据"));
            ASSERT_TRUE(printBill);
            EXPECT_EQ(printBill->isEnabled(), print->isEnabled());
            if (!printBill->isEnabled()) {
                // Clicked all the same: nothing prints and nothing is said.
                msgs->clear();
                click(popup, Qt::LeftButton, popup->actionGeometry(printBill).center());
                EXPECT_EQ(*printed, 0);
                EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join(QLatin1Char('|')).toStdString();
            }
            popup->hide();
            w->close();
        }
    }
    EXPECT_GT(editors, 30);
    BillHooks().printBill = wiredPrint;
}

TEST_F(PopupCommandsTest, ABillListsEntriesDoNothingForAnOperatorRefusedTheirButtons)
{
    const bills::BillKind &k = bills::KindOf(bills::BillKindId::RK);
    exec(QStringLiteral("INSERT INTO RKBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES ('RK1', CURRENT_DATE, 'RK', "
                        "FALSE)"));
    makeOperator("clerk", {QStringLiteral("btnSh"), QStringLiteral("btnDel")});
    loginAs("clerk");
    const std::unique_ptr<QWidget> w(TabWindowFactory(k.listClass)());
    w->show();
    QApplication::processEvents();
    auto *grid = w->findChild<QAbstractScrollArea *>(QStringLiteral("DBGridMain"));
    ASSERT_TRUE(grid);
    QMenu *popup = rightClick(w.get(), grid);
    ASSERT_TRUE(popup);
    for (const char *text : {"审核当前单据", "删除单据"}) {
        SCOPED_TRACE(text);
        QAction *a = itemOf(popup, QString::fromUtf8(text));
        ASSERT_TRUE(a);
        a->trigger();   // a question would be answered 是
        QApplication::processEvents();
    }
    popup->hide();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL WHERE BILLCODE = 'RK1' AND ISSH = FALSE").asInt(), 1);
}
