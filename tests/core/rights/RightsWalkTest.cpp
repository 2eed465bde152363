// Every command of every registered window and bill editor is governed by a rights row below the
// window's module, is on the declared list of buttons no row governs or, an item of such a
// button's menu, is marked free where it is made (core/Rights): none is open to a restricted
// operator without anybody being able to refuse it. The commands are found by walking the
// windows' widgets and opening every button's menu (an item of the menu of a button no row
// governs, such as 更多, is a command of its own), so a button or menu item added later is covered
// without a list to keep. The pickers the windows open are walked too (PickerWalk.h): none lets an
// operator write a list whose rows he was not given.
#include "PickerWalk.h"
#include "core/frameworks/WiredWindowsTest.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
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
    QString menuOf;   // an item of a button's menu: the button
    bool markedFree;  // such an item marked free where it is made
    QString path;     // where the operator finds it: "btnSet > 批量操作 > N11 (批量停用当前表格中的商品)"
};

// The items of a menu and of its submenus (a submenu is no command, its items are).
void addItems(QList<Command> &found, QMenu *menu, const QString &button, const QString &path)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            addItems(found, a->menu(), button, path + QStringLiteral(" > ") + a->text());
        else
            found << Command{a->objectName(), a->isEnabled(), a->isVisible(), button, IsMarkedRightsFree(a),
                             path + QStringLiteral(" > %1 (%2)").arg(a->objectName(), a->text())};
    }
}

// The commands of the window: its buttons and actions named "btn...", and every item of every
// button's menu, each menu opened as the operator opens it.
QList<Command> commandsOf(QWidget *w)
{
    QList<Command> found;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (IsRightsCommand(b))
            found << Command{b->objectName(), b->isEnabled(), b->isVisibleTo(w), QString(), false, b->objectName()};
    for (QAction *a : w->findChildren<QAction *>())
        if (IsRightsCommand(a))
            found << Command{a->objectName(), a->isEnabled(), a->isVisible(), QString(), false, a->objectName()};
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (QMenu *m = ButtonMenu(b)) {
            m->popup(b->mapToGlobal(QPoint(0, b->height())));
            QApplication::processEvents();
            addItems(found, m, b->objectName(), b->objectName());
            m->hide();
        }
    return found;
}

// The places a window shows enabled, as the administrator sees them.
QSet<QString> enabledOf(const QList<Command> &commands)
{
    QSet<QString> on;
    for (const Command &c : commands)
        if (c.enabled)
            on.insert(c.path);
    return on;
}

// Lower-case names of the rows below the module named key.
QSet<QString> rowsBelow(db::Connection &conn, const QString &key)
{
    db::Query q(conn, QStringLiteral("SELECT TRIM(c.MODULEENNAME) FROM ZLFUNMODULE c JOIN ZLFUNMODULE w "
                                     "ON c.UPKEY = w.MAINKEY WHERE UPPER(TRIM(w.MODULEENNAME)) = UPPER(:k)"));
    q.setParam(QStringLiteral("k"), db::Value(key));
    q.open();
    QSet<QString> names;
    for (int r = 0; r < q.recordCount(); ++r)
        names.insert(q.value(r, 0).asString().toLower());
    return names;
}

// Whether no row governs the command and it is not declared (a button) or marked (an item) free.
// An item of the menu of a button with a row goes with the button.
bool undeclared(const Command &c, const QString &key, const QSet<QString> &rows)
{
    if (rows.contains(c.name.toLower()))
        return false;
    if (c.menuOf.isEmpty())
        return !RightsFreeButtonOf(key, c.name);
    return !rows.contains(c.menuOf.toLower()) && !c.markedFree;
}

// What the walk reports of a window: each command without its row and not declared free.
QStringList undeclaredOf(const QString &window, const QString &key, const QList<Command> &commands,
                         const QSet<QString> &rows)
{
    QStringList found;
    for (const Command &c : commands)
        if (undeclared(c, key, rows))
            found << QStringLiteral("%1: %2 has no rights row below %3 (72_seed_funmodule.sql) and is not %4")
                         .arg(window, c.path, key,
                              c.menuOf.isEmpty() ? QStringLiteral("declared free (core/Rights.cpp)")
                                                 : QStringLiteral("marked free where it is made (MarkRightsFree)"));
    return found;
}

class RightsWalkTest : public WiredWindowsTest
{
protected:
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

    // Whether the clerk holds the row a picker's command follows: "mmSpInfo/btnAdd" a command below
    // a list, "mmColor" a list window, as the administration window ticks them.
    bool clerkHolds(const QString &row)
    {
        const QString key = row.section(QLatin1Char('/'), 0, 0), command = row.section(QLatin1Char('/'), 1);
        const db::Value v =
            command.isEmpty()
                ? scalar("SELECT MAX(CANPOP) FROM ZLUSERMODULE WHERE USERCODE = 'clerk' AND IFFORM = 1"
                         " AND UPPER(MODULEENNAME) = UPPER(:k)",
                         {{"k", key}})
                : scalar("SELECT MIN(IIF(w.CANPOP = 0, 0, c.CANPOP)) FROM ZLUSERMODULE c JOIN ZLUSERMODULE w"
                         " ON w.USERCODE = c.USERCODE AND c.UPKEY = w.MAINKEY WHERE c.USERCODE = 'clerk'"
                         " AND UPPER(w.MODULEENNAME) = UPPER(:k) AND UPPER(c.MODULEENNAME) = UPPER(:c)",
                         {{"k", key}, {"c", command}});
        return !v.isNull() && v.asInt() == 1;
    }

    // Every command of the window has its row or is declared free; one declared as kept hidden is
    // hidden; and the operator granted every right may use what the administrator may.
    void check(const QString &window, const QString &key, QWidget *w, const QSet<QString> &openToAdmin)
    {
        const QSet<QString> rows = rowsBelow(tdm->fdCon, key);
        const QList<Command> commands = commandsOf(w);
        for (const QString &fault : undeclaredOf(window, key, commands, rows))
            ADD_FAILURE() << fault.toStdString();
        for (const Command &c : commands) {
            const std::string where = window.toStdString() + ": " + c.path.toStdString();
            const RightsFreeButton *free = c.menuOf.isEmpty() ? RightsFreeButtonOf(key, c.name) : nullptr;
            if (free && free->hidden && !rows.contains(c.name.toLower())) {
                EXPECT_FALSE(c.shown) << where << " is declared free as kept hidden, but the window shows it";
            }
            if (openToAdmin.contains(c.path)) {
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

TEST_F(RightsWalkTest, TheWalkNamesAMenuItemWithoutItsRow)
{
    // The stock view as a later change might leave it: its 更多 gains commands that write but no rows.
    QWidget w;
    auto item = [](QMenu *m, const char *name, const char *text) {
        QAction *a = m->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto *more = new QToolButton(&w);
    more->setObjectName(QStringLiteral("btnSet"));
    auto *menu = new QMenu(&w);
    MarkRightsFree(item(menu, "N1", "表格列设置"), QStringLiteral("writes only the grid's layout"));
    item(menu, "actRecalc", "重新计算当前库存数量");  // its row
    item(menu, "actZero", "库存清零");
    QMenu *batch = menu->addMenu(QStringLiteral("批量设置库存成本"));
    item(batch, "actBatchLast", "设置为最后一次采购价");
    item(batch, "actWipe", "清空全部成本");
    more->setMenu(menu);
    // The menu of a button with a row goes with the button.
    auto *excel = new QToolButton(&w);
    excel->setObjectName(QStringLiteral("btnExcel"));
    auto *formats = new QMenu(&w);
    item(formats, "actXlsx", "导出为XLSX");
    excel->setMenu(formats);
    shown(&w, [&](QWidget *s) {
        const QString rest = QStringLiteral(" has no rights row below mmViewStock (72_seed_funmodule.sql) and is not "
                                            "marked free where it is made (MarkRightsFree)");
        EXPECT_EQ(undeclaredOf(QStringLiteral("frmViewStock"), QStringLiteral("mmViewStock"), commandsOf(s),
                               rowsBelow(tdm->fdCon, QStringLiteral("mmViewStock"))),
                  QStringList({QStringLiteral("frmViewStock: btnSet > actZero (库存清零)") + rest,
                               QStringLiteral("frmViewStock: btnSet > 批量设置库存成本 > actWipe (清空全部成本)") + rest}));
    });
}

TEST_F(RightsWalkTest, AWritingItemNamedLikeAFreeOneElsewhereIsGovernedAndNamed)
{
    // Windows as the next developer might extend them: a command under 更多 that writes, named as
    // a free item is named elsewhere (N9 is the first item of the goods and partner lists' 更多 and
    // 表格列设置 of a bill list's; N6 a delivery editor's 从生产入库单中选择).
    exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
    exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM,"
                        " CANPOP) SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1"
                        " FROM ZLFUNMODULE"));
    strUserCode = QStringLiteral("clerk");
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    const bills::BillKind &rk = bills::KindOf(bills::BillKindId::RK);
    const struct
    {
        FormFactory make;
        const char *window, *key, *button, *item;
    } cases[] = {
        {TabWindowFactory(QStringLiteral("TfrmZlCkInfo")), "TfrmZlCkInfo", "mmCkInfo", "btnSet", "N9"},
        {EditorWindowFactory(rk.id), "frmSPRKBill", "mmSPRK", "btnMore", "N6"},
    };
    ASSERT_EQ(rk.rightsKey, QLatin1String(cases[1].key));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(c.make);
        const std::unique_ptr<QWidget> w(c.make());
        auto *more = w->findChild<QToolButton *>(QString::fromLatin1(c.button));
        ASSERT_TRUE(more && more->menu());
        QAction *stop = more->menu()->addAction(QStringLiteral("停用全部仓库"));
        stop->setObjectName(QString::fromLatin1(c.item));
        QObject::connect(stop, &QAction::triggered, w.get(), [this] { exec("UPDATE ZLCKINFO SET CKSTATE = FALSE"); });
        shown(w.get(), [&](QWidget *s) {
            EXPECT_EQ(undeclaredOf(QString::fromLatin1(c.window), QString::fromLatin1(c.key), commandsOf(s),
                                   rowsBelow(tdm->fdCon, QString::fromLatin1(c.key))),
                      QStringList{QStringLiteral("%1: %2 > %3 (停用全部仓库) has no rights row below %4 "
                                                 "(72_seed_funmodule.sql) and is not marked free where it is made "
                                                 "(MarkRightsFree)")
                                      .arg(QLatin1String(c.window), QLatin1String(c.button), QLatin1String(c.item),
                                           QLatin1String(c.key))});
            // Granted every row there is, the clerk still finds it shut: no row can grant it.
            EXPECT_FALSE(stop->isEnabled());
            stop->trigger();
        });
    }
    EXPECT_TRUE(scalar("SELECT CKSTATE FROM ZLCKINFO WHERE CKNAME = '主仓'").asBool());
}

TEST_F(RightsWalkTest, NoPickerWritesAListWhoseRowsTheOperatorLacksFromAnyFilterBoxOrEditor)
{
    // A clerk who may use every window but the master-data lists: the reports, the bill lists and
    // the bill editors are his, the goods, partners, employees, categories and lookup lists not.
    exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM,"
                        " CANPOP) SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1"
                        " FROM ZLFUNMODULE"));
    exec("UPDATE ZLUSERMODULE SET CANPOP = 0 WHERE USERCODE = 'clerk' AND (MAINKEY = 2 OR UPKEY = 2 OR UPKEY IN"
         " (SELECT MAINKEY FROM ZLFUNMODULE WHERE UPKEY = 2))");
    strUserCode = QStringLiteral("clerk");
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    // A new bill's warehouse is the default one, so that its goods button opens the picker.
    exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
    DefaultCK = QStringLiteral("主仓");

    rightswalk::PickerWalk walk([this](const QString &row) { return clerkHolds(row); });
    forEachTabWindow([&](const QString &cls, QWidget *w) { shown(w, [&](QWidget *s) { walk.walk(cls, s); }); });
    forEachEditor([&](const bills::BillKind &, QWidget *w) {
        // A new bill, as the list's 新建 starts it.
        if (auto *bill = qobject_cast<TfrmBaseBillForm *>(w))
            bill->NewBill();
        walk.walk(w->objectName(), w);
    });
    for (const QString &fault : walk.report())
        ADD_FAILURE() << fault.toStdString();
    // The walk met every picker that writes a list, from the reports' filters and the editors.
    for (const char *picker : {"frmSelectSp", "frmSelectCustom", "frmSelectEmp", "frmClassSelect", "frmGroup"}) {
        const QStringList from = walk.reached.value(QLatin1String(picker));
        const qsizetype fromFilters = from.filter(QStringLiteral(": filter ")).size();
        EXPECT_GT(fromFilters, 0) << picker << " reached from no filter box";
        EXPECT_GT(from.size(), fromFilters) << picker << " reached from no editor";
    }
}

TEST_F(RightsWalkTest, TheWalkNamesAPickerThatWritesWithoutTheRowOfItsList)
{
    // A report as a later change might leave it: its brand box opens a new picker whose 新增 follows
    // no row and whose 删除 follows the brand list's row but is enabled all the same.
    exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM,"
                        " CANPOP) SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0"
                        " FROM ZLFUNMODULE"));
    strUserCode = QStringLiteral("clerk");
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    QWidget report;
    auto *box = new QLineEdit(&report);
    box->setObjectName(QStringLiteral("edtPinPai"));
    QObject::connect(box->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, [this] {
        QDialog picker;
        picker.setObjectName(QStringLiteral("frmSelectPinPai"));
        picker.setWindowTitle(QStringLiteral("品牌选择"));
        auto button = [&picker](const char *name, const char *text) {
            auto *b = new QPushButton(QString::fromUtf8(text), &picker);
            b->setObjectName(QLatin1String(name));
            return b;
        };
        button("btnAdd", "新增");
        QPushButton *del = button("btnDel", "删除");
        FollowListRow(*tdm, del, QStringLiteral("mmPinPai"));
        del->setEnabled(true);
        picker.exec();
    });
    rightswalk::PickerWalk walk([this](const QString &row) { return clerkHolds(row); });
    shown(&report, [&](QWidget *s) { walk.walk(QStringLiteral("frmPinPaiReport"), s); });
    const QString from = QStringLiteral(", reached from 1 place(s): frmPinPaiReport: the button of edtPinPai");
    EXPECT_EQ(walk.report(),
              QStringList({QStringLiteral("frmSelectPinPai (品牌选择): btnAdd (新增) is enabled but follows no row of the "
                                          "list it writes (FollowListRow) and is not declared free (core/Rights.cpp)") +
                               from,
                           QStringLiteral("frmSelectPinPai (品牌选择): btnDel (删除) is enabled without the row mmPinPai "
                                          "granted") +
                               from}));
}
