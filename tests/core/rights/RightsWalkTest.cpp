// Every command of every registered window and bill editor is governed by a rights row below the
// window's module, is on the declared list of buttons no row governs or, an item of such a
// button's menu or of a pop-up menu, is marked free where it is made or stands for a command of
// the window (core/Rights): none is open to a restricted operator without anybody being able to
// refuse it. The commands are found by walking the windows' widgets: every button, every action a
// widget carries, every button's menu opened and every pop-up menu a right-click opens (an item
// of the menu of a button no row governs, such as 更多, or of a pop-up, is a command of its own),
// so a command added later is covered without a list to keep. The pickers the windows open are
// walked too (PickerWalk.h): none lets an operator write a list whose rows he was not given; and
// so is the print window that a list's, a report's or an editor's 打印 opens.
#include "PickerWalk.h"
#include "core/frameworks/WiredWindowsTest.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitBaseQueryManager.h"
#include "PrintableBill.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QMap>
#include <QSet>
#include <QTimer>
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
    bool markedFree;  // such an item, or a pop-up's, marked free where it is made
    QString path;     // where the operator finds it: "btnSet > 批量操作 > N11 (批量停用当前表格中的商品)"
    bool popup = false;  // an action of a widget or an item of a pop-up menu (no button's)
    QString follows;     // such an item: the command it stands for (FollowCommand)
};

// The items of a menu and of its submenus (a submenu is no command, its items are); popupItems:
// items of a pop-up menu, or actions a widget carries.
void addItems(QList<Command> &found, QSet<QAction *> &seen, const QList<QAction *> &items, const QString &button,
              const QString &path, bool popupItems = false)
{
    for (QAction *a : items) {
        if (a->isSeparator() || seen.contains(a))
            continue;
        seen.insert(a);
        if (a->menu())
            addItems(found, seen, a->menu()->actions(), button, path + QStringLiteral(" > ") + a->text(), popupItems);
        else
            found << Command{a->objectName(), a->isEnabled(), a->isVisible(), button, IsMarkedRightsFree(a),
                             path + QStringLiteral(" > %1 (%2)").arg(a->objectName(), a->text()), popupItems,
                             FollowedCommand(a)};
    }
}

// Right-clicks w as the operator does and hands the pop-up menu it opened, if any, to f, which
// runs while the menu is up (also when the window runs the menu in a loop of its own); the menu is
// closed afterwards.
void rightClick(QWidget *w, const std::function<void(QMenu *)> &f)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(w);
    QWidget *target = area ? area->viewport() : w;
    const QPoint at = target->rect().center();
    bool handled = false;
    QTimer look;
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            handled = true;
            f(m);
            m->hide();
        }
    });
    look.start(0);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &e);
    QApplication::processEvents();
    look.stop();
    if (!handled)
        if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            m->hide();
}

// The commands of the window: its buttons and actions named "btn...", every item of every
// button's menu, each menu opened as the operator opens it, every other action a widget carries
// and every item of a pop-up menu, the window's own and the one each right-click opens. A box's
// own button (an action of a line edit) chooses what the box holds: the picker it opens is walked
// (PickerWalk.h).
QList<Command> commandsOf(QWidget *w)
{
    QList<Command> found;
    QSet<QAction *> seen;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (IsRightsCommand(b))
            found << Command{b->objectName(), b->isEnabled(), b->isVisibleTo(w), QString(), false, b->objectName()};
    for (QAction *a : w->findChildren<QAction *>())
        if (IsRightsCommand(a)) {
            seen.insert(a);
            found << Command{a->objectName(), a->isEnabled(), a->isVisible(), QString(), false, a->objectName()};
        }
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (QMenu *m = ButtonMenu(b)) {
            m->popup(b->mapToGlobal(QPoint(0, b->height())));
            QApplication::processEvents();
            addItems(found, seen, m->actions(), b->objectName(), b->objectName());
            m->hide();
        }
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        for (QAction *a : e->actions())
            seen.insert(a);
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets.prepend(w);
    for (QWidget *c : widgets)
        addItems(found, seen, c->actions(), QString(), c->objectName(), true);
    for (QWidget *c : widgets)
        if (c->contextMenuPolicy() == Qt::CustomContextMenu && c->isVisibleTo(w))
            rightClick(c, [&](QMenu *m) {
                addItems(found, seen, m->actions(), QString(), QStringLiteral("right-click on ") + c->objectName(), true);
            });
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
// An item of the menu of a button with a row goes with the button, and an item that stands for a
// command with that command.
bool undeclared(const Command &c, const QString &key, const QSet<QString> &rows)
{
    if (rows.contains(c.name.toLower()))
        return false;
    if (c.popup) {
        if (c.markedFree)
            return false;
        return c.follows.isEmpty() || !(rows.contains(c.follows.toLower()) || RightsFreeButtonOf(key, c.follows));
    }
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
                              c.popup ? QStringLiteral("marked free where it is made (MarkRightsFree) nor stands for "
                                                       "a command of the window that has its row (FollowCommand)")
                              : c.menuOf.isEmpty() ? QStringLiteral("declared free (core/Rights.cpp)")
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

    // Logs in a clerk with a row of that CANPOP for every module of the tree, after `adjust` (an
    // update of his rows) has run.
    void loginClerk(int canPop, const char *adjust = nullptr)
    {
        exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM,"
                            " CANPOP) SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM,"
                            " %1 FROM ZLFUNMODULE")
                 .arg(canPop));
        if (adjust)
            exec(adjust);
        strUserCode = QStringLiteral("clerk");
        ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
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
    loginClerk(1);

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
    loginClerk(1);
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
    loginClerk(1, "UPDATE ZLUSERMODULE SET CANPOP = 0 WHERE USERCODE = 'clerk' AND (MAINKEY = 2 OR UPKEY = 2 OR "
                  "UPKEY IN (SELECT MAINKEY FROM ZLFUNMODULE WHERE UPKEY = 2))");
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
    loginClerk(0);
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

TEST_F(RightsWalkTest, TheWalkNamesAPopupItemWithoutItsRow)
{
    // A bill list as a later change might leave it: its grid's pop-up menu gains an entry that
    // writes, standing for no command, and a tree of its own shows a menu made at the right-click.
    exec("INSERT INTO RKBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES ('RK1', CURRENT_DATE, 'RK', FALSE)");
    loginClerk(1);
    const std::unique_ptr<QWidget> w(TabWindowFactory(bills::KindOf(bills::BillKindId::RK).listClass)());
    auto *popup = w->findChild<QMenu *>(QStringLiteral("PopupMenu"));
    ASSERT_TRUE(popup);
    QAction *purge = popup->addAction(QStringLiteral("删除全部单据"));
    purge->setObjectName(QStringLiteral("N30"));
    QObject::connect(purge, &QAction::triggered, w.get(), [this] { exec("DELETE FROM RKBILL"); });
    auto *tree = new QTreeWidget(w.get());
    tree->setObjectName(QStringLiteral("tvExtra"));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree](const QPoint &p) {
        auto *menu = new QMenu(tree);
        menu->addAction(QStringLiteral("清空库存"))->setObjectName(QStringLiteral("actPurge"));
        menu->popup(tree->viewport()->mapToGlobal(p));
    });
    w->layout()->addWidget(tree);
    shown(w.get(), [&](QWidget *s) {
        const QString rest = QStringLiteral(" has no rights row below mmSPRK (72_seed_funmodule.sql) and is not marked "
                                            "free where it is made (MarkRightsFree) nor stands for a command of the "
                                            "window that has its row (FollowCommand)");
        EXPECT_EQ(undeclaredOf(QStringLiteral("TfrmSPRK"), QStringLiteral("mmSPRK"), commandsOf(s),
                               rowsBelow(tdm->fdCon, QStringLiteral("mmSPRK"))),
                  QStringList({QStringLiteral("TfrmSPRK: PopupMenu > N30 (删除全部单据)") + rest,
                               QStringLiteral("TfrmSPRK: right-click on tvExtra > actPurge (清空库存)") + rest}));
        // Granted every row there is, the clerk still finds the entry shut: no row can grant it.
        EXPECT_FALSE(purge->isEnabled());
        purge->trigger();
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL").asInt(), 1);
}

TEST_F(RightsWalkTest, ThePrintWindowOfAListAReportAndAnEditorOffersOnlyWhatTheRowsGive)
{
    // A purchase receipt: the lists and reports that show it print it.
    rightswalk::StorePrintableReceipt(tdm->fdCon);
    const bills::BillKind &jh = bills::KindOf(bills::BillKindId::JH);
    // A clerk given every row but 打印格式管理.
    loginClerk(1, "UPDATE ZLUSERMODULE SET CANPOP = 0 WHERE USERCODE = 'clerk' AND MODULEENNAME = 'mmPrintFormat'");

    rightswalk::PickerWalk walk([this](const QString &row) { return clerkHolds(row); });
    auto printsHere = [](QWidget *w) {
        return qobject_cast<TfrmBaseDataManager *>(w) || qobject_cast<TfrmBaseQueryManager *>(w) ||
               qobject_cast<TfrmBaseBillForm *>(w);
    };
    auto pressPrint = [&](const QString &window, QWidget *w) {
        // A report shows its rows once 生成报表 ran.
        if (auto *count = w->findChild<QAbstractButton *>(QStringLiteral("btnCount")); count && count->isEnabled())
            count->click();
        auto *print = w->findChild<QAbstractButton *>(QStringLiteral("btnPrint"));
        if (printsHere(w) && print && print->isEnabled() && print->isVisibleTo(w))
            walk.press(window, print);
    };
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        shown(w, [&](QWidget *s) {
            pressPrint(cls, s);
            // The bill's editor, as the list's 查看 opens it.
            if (cls == jh.listClass)
                rightswalk::InModal([s] { s->findChild<QAbstractButton *>(QStringLiteral("btnView"))->click(); },
                                    [&](QWidget *editor) { pressPrint(editor->objectName(), editor); });
        });
    });
    for (const QString &fault : walk.report())
        ADD_FAILURE() << fault.toStdString();
    const QStringList from = walk.reached.value(QStringLiteral("frmBillReport"));
    for (const QString &opener : {jh.listClass + QStringLiteral(": btnPrint"), QStringLiteral("TfrmViewStock: btnPrint"),
                                  jh.editorForm + QStringLiteral(": btnPrint")})
        EXPECT_TRUE(from.contains(opener)) << opener.toStdString() << " opened no print window; it was opened from "
                                           << from.join(QStringLiteral(", ")).toStdString();
}
