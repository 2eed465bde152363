// Every command of every registered window and bill editor is governed by a rights row below the
// window's module or is on the declared list of commands no row governs (core/Rights): none is
// open to a restricted operator without anybody being able to refuse it. The commands are found
// by walking the windows' widgets, so a button added later is covered without a list to keep.
#include "core/frameworks/WiredWindowsTest.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMap>
#include <QSet>
#include <memory>

namespace {

// Tab windows that apply no rights to their buttons: the home page's buttons run main-menu
// commands, which the menu rights govern, and the operators window decides who may act itself.
const QStringList kWithoutControlRights = {QStringLiteral("TfrmUI"), QStringLiteral("TfrmUserManager")};

struct Command
{
    QString name;
    bool enabled;
    bool shown;
};

QList<Command> commandsOf(QWidget *w)
{
    QList<Command> found;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (IsRightsCommand(b))
            found << Command{b->objectName(), b->isEnabled(), b->isVisibleTo(w)};
    for (QAction *a : w->findChildren<QAction *>())
        if (IsRightsCommand(a))
            found << Command{a->objectName(), a->isEnabled(), a->isVisible()};
    return found;
}

// The names a window shows enabled, as the administrator sees them.
QSet<QString> enabledOf(const QList<Command> &commands)
{
    QSet<QString> on;
    for (const Command &c : commands)
        if (c.enabled)
            on.insert(c.name);
    return on;
}

class RightsWalkTest : public WiredWindowsTest
{
protected:
    // Lower-case names of the rows below the module named key.
    QSet<QString> rowsBelow(const QString &key)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT TRIM(c.MODULEENNAME) FROM ZLFUNMODULE c JOIN ZLFUNMODULE w "
                                               "ON c.UPKEY = w.MAINKEY WHERE UPPER(TRIM(w.MODULEENNAME)) = UPPER(:k)"));
        q.setParam(QStringLiteral("k"), db::Value(key));
        q.open();
        QSet<QString> names;
        for (int r = 0; r < q.recordCount(); ++r)
            names.insert(q.value(r, 0).asString().toLower());
        return names;
    }

    // Shows the window and hands it to f; closes it afterwards.
    template <class F>
    static void shown(QWidget *w, F f)
    {
        w->show();
        QApplication::processEvents();
        f(w);
        w->close();
    }

    void forEachEditor(const std::function<void(const bills::BillKind &, QWidget *)> &f)
    {
        for (const bills::BillKind &k : bills::AllBillKinds()) {
            const FormFactory make = EditorWindowFactory(k.id);
            if (!make)
                continue;
            SCOPED_TRACE(k.editorForm.toStdString());
            const std::unique_ptr<QWidget> e(make());
            shown(e.get(), [&](QWidget *w) { f(k, w); });
        }
    }

    // Every command of the window has its row or is declared free; one declared as kept hidden is
    // hidden; and the operator granted every right may use what the administrator may.
    void check(const QString &window, const QString &key, QWidget *w, const QSet<QString> &openToAdmin)
    {
        const QSet<QString> rows = rowsBelow(key);
        for (const Command &c : commandsOf(w)) {
            const std::string where = window.toStdString() + ": " + c.name.toStdString();
            const bool hasRow = rows.contains(c.name.toLower());
            const RightsFreeButton *free = RightsFreeButtonOf(key, c.name);
            EXPECT_TRUE(hasRow || free) << where << " has no rights row below " << key.toStdString()
                                        << " (72_seed_funmodule.sql) and is not declared free (core/Rights.cpp)";
            if (free && free->hidden && !hasRow) {
                EXPECT_FALSE(c.shown) << where << " is declared free as kept hidden, but the window shows it";
            }
            if (openToAdmin.contains(c.name)) {
                EXPECT_TRUE(c.enabled) << where << " is open to the administrator but shut to an operator granted "
                                          "every right";
            }
        }
    }
};

TEST_F(RightsWalkTest, EveryCommandOfEveryWindowHasItsRowOrIsDeclaredFree)
{
    // What the administrator finds usable when each window opens.
    QMap<QString, QSet<QString>> adminTabs, adminEditors;
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        shown(w, [&](QWidget *s) { adminTabs[cls] = enabledOf(commandsOf(s)); });
    });
    forEachEditor([&](const bills::BillKind &k, QWidget *w) { adminEditors[k.code] = enabledOf(commandsOf(w)); });
    ASSERT_FALSE(adminEditors.isEmpty());

    // A clerk granted every row of the tree.
    exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM,"
                        " CANPOP) SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1"
                        " FROM ZLFUNMODULE"));
    strUserCode = QStringLiteral("clerk");
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));

    int governed = 0;
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        shown(w, [&](QWidget *s) {
            const QString key = s->property("rightsKey").toString();
            if (key.isEmpty()) {
                EXPECT_TRUE(kWithoutControlRights.contains(cls)) << cls.toStdString() << " applies no rights";
                return;
            }
            ++governed;
            check(cls, key, s, adminTabs.value(cls));
        });
    });
    // The editors read their rights under their list's key.
    forEachEditor([&](const bills::BillKind &k, QWidget *w) {
        check(w->objectName(), k.rightsKey, w, adminEditors.value(k.code));
    });
    EXPECT_GT(governed, 60);
}

} // namespace
