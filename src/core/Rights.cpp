#include "Rights.h"

#include "Globals.h"
#include "UnitDm.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

// The property that marks a menu item free, holding the reason.
const char *const kRightsFree = "rightsFree";
// The property that names the list row a picker's writing button follows.
const char *const kListRow = "rightsListRow";
// The property that names the command a pop-up menu's item stands for.
const char *const kFollows = "rightsFollows";
// The command held open now (OpeningCommand).
const OpeningCommand *openingCommand = nullptr;

void dropCache(db::MemTable &t)
{
    t.define({});
    t.close();
}

struct RightRow
{
    int mainKey;
    int upKey;
    QString name;
    int canPop;
    int ifForm;
};

std::vector<RightRow> cachedRows(const db::DataSet &t)
{
    std::vector<RightRow> rows;
    const int cMain = t.fieldIndex(QStringLiteral("MAINKEY"));
    const int cUp = t.fieldIndex(QStringLiteral("UPKEY"));
    const int cName = t.fieldIndex(QStringLiteral("MODULEENNAME"));
    const int cPop = t.fieldIndex(QStringLiteral("CANPOP"));
    const int cForm = t.fieldIndex(QStringLiteral("IFFORM"));
    if (cMain < 0 || cUp < 0 || cName < 0 || cPop < 0 || cForm < 0)
        return rows;
    const int n = t.recordCount();
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        rows.push_back({int(t.value(r, cMain).asInt()), int(t.value(r, cUp).asInt()),
                        t.value(r, cName).asString().trimmed(), int(t.value(r, cPop).asInt()),
                        int(t.value(r, cForm).asInt())});
    return rows;
}

// The top-level items of the menu bar and the items directly under each, in menu order.
template <typename Fn>
void forEachMenuItem(QMenuBar *menuBar, Fn fn)
{
    for (QAction *top : menuBar->actions()) {
        fn(top, true);
        if (QMenu *m = top->menu())
            for (QAction *item : m->actions())
                fn(item, false);
    }
}

// Each item of the menu and of its submenus; a submenu is no command, its items are.
template <typename Fn>
void forEachItem(QMenu *menu, Fn fn)
{
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            forEachItem(a->menu(), fn);
        else
            fn(a);
    }
}

} // namespace

QMenu *ButtonMenu(QAbstractButton *button)
{
    if (auto *t = qobject_cast<QToolButton *>(button))
        return t->menu();
    if (auto *p = qobject_cast<QPushButton *>(button))
        return p->menu();
    return nullptr;
}

bool IsAdminOperator(const QString &userCode)
{
    return userCode.trimmed().toLower() == QLatin1String("admin");
}

bool IsRightsFreeCommand(const QString &itemName)
{
    static const QSet<QString> free = {
        QStringLiteral("mmClose"), QStringLiteral("N9"),    QStringLiteral("mmLock"),
        QStringLiteral("mmOut"),   QStringLiteral("mmHelp"), QStringLiteral("N11"),
        QStringLiteral("mmUrl"),   QStringLiteral("QQQQ1"),  QStringLiteral("mmAbout")};
    return free.contains(itemName);
}

bool IsRightsCommand(const QObject *control)
{
    if (!control || !control->objectName().startsWith(QLatin1String("btn"), Qt::CaseInsensitive))
        return false;
    if (qobject_cast<const QAction *>(control))
        return true;
    return qobject_cast<const QAbstractButton *>(control) && !qobject_cast<const QCheckBox *>(control) &&
           !qobject_cast<const QRadioButton *>(control);
}

const RightsFreeButton *RightsFreeButtonOf(const QString &windowKey, const QString &buttonName)
{
    // Windows that keep a command of their base hidden because they have no such operation.
    static const QStringList kFinanceHeads = {QStringLiteral("mmInitGetMoney"), QStringLiteral("mmInitPayMoney"),
                                              QStringLiteral("mmYsMoney"), QStringLiteral("mmYfMoney"),
                                              QStringLiteral("mmSZMoney")};
    // The pickers of a source bill's lines.
    static const QStringList kLinePickers = {QStringLiteral("frmSelectDBill"), QStringLiteral("frmSelectOtherBill")};
    static const QStringList kFlatLists = QStringList{QStringLiteral("mmCkInfo"), QStringLiteral("mmZlBank")} +
                                          kFinanceHeads;
    static const std::vector<RightsFreeButton> kFree = {
        // 退出 closes the window.
        {QStringLiteral("btnClose"), {}},
        // 刷新, 查询 and 生成报表 read again, narrow or total what the window shows anyway.
        {QStringLiteral("btnRefresh"), {}},
        {QStringLiteral("btnSearch"), {}},
        {QStringLiteral("btnCount"), {}},
        // 更多 of a list, a report or a bill editor only opens its menu, whose items have their
        // rows or are marked free where they are made.
        {QStringLiteral("btnSet"), {}},
        {QStringLiteral("btnMore"), {}},
        // A bill editor's 保存 and its line helpers (goods picker, price query): an editor is opened
        // to add or change a bill only by the list's 新建 and 修改, which their rows govern.
        {QStringLiteral("btnSave"), {}},
        {QStringLiteral("btnSelectSP"), {}},
        {QStringLiteral("btnSelectPrice"), {}},
        // The stock view's 库存提醒 shows the goods outside their limits; the panel's button closes it.
        {QStringLiteral("btnAlert"), {QStringLiteral("mmViewStock")}},
        {QStringLiteral("btnAlertClose"), {QStringLiteral("mmViewStock")}},
        // Kept hidden: these windows open no record, print nothing or have no categories.
        {QStringLiteral("btnView"),
         QStringList{QStringLiteral("mmSpInfo"), QStringLiteral("mmCustom"), QStringLiteral("mmEmp"),
                     QStringLiteral("mmBankDetail"), QStringLiteral("mmViewStock")} + kFlatLists,
         true},
        {QStringLiteral("btnPrint"), QStringList{QStringLiteral("mmBankDetail")} + kFlatLists, true},
        {QStringLiteral("btnClass"), kFlatLists, true},
        // A picker's commands that only choose: 选择, 全选, 全清 (全不选), 查询 and 确定. A picker has no
        // rights key of its own; it is named by its object name. Its writing commands follow the
        // rows of the list they write (FollowListRow).
        {QStringLiteral("btnSelect"),
         {QStringLiteral("frmSelectSp"), QStringLiteral("frmSelectCustom"), QStringLiteral("frmSelectEmp"),
          QStringLiteral("frmClassSelect"), QStringLiteral("frmGroup"), QStringLiteral("frmSelectBill")}},
        {QStringLiteral("btnSelectAll"), QStringList{QStringLiteral("frmSelectSp")} + kLinePickers},
        {QStringLiteral("btnClean"), {QStringLiteral("frmSelectSp")}},
        {QStringLiteral("btnSelectNone"), kLinePickers},
        {QStringLiteral("btnOK"), kLinePickers},
        {QStringLiteral("btnQuery"), QStringList{QStringLiteral("frmSelectBill")} + kLinePickers},
    };
    const QString window = windowKey.trimmed();
    for (const RightsFreeButton &b : kFree)
        if (b.name.compare(buttonName.trimmed(), Qt::CaseInsensitive) == 0 &&
            (b.windows.isEmpty() || b.windows.contains(window, Qt::CaseInsensitive)))
            return &b;
    return nullptr;
}

void MarkRightsFree(QAction *item, const QString &reason)
{
    item->setProperty(kRightsFree, reason);
}

bool IsMarkedRightsFree(const QObject *item)
{
    return item && !item->property(kRightsFree).toString().trimmed().isEmpty();
}

bool LoadUserRights(Tdm &dm, const QString &userCode)
{
    try {
        dm.fdUserRight.close();
        // Every module of the set's rights tree, with the operator's row where he has one: a module
        // he has no row for (one an update added after his rights were given) is not granted.
        // His rows of modules the tree no longer has are read as they are.
        dm.fdUserRight.setSql(QStringLiteral(
            "SELECT f.MAINKEY, COALESCE(u.UPKEY, f.UPKEY) AS UPKEY, COALESCE(u.MODULEENNAME, f.MODULEENNAME) AS "
            "MODULEENNAME, COALESCE(u.CANPOP, 0) AS CANPOP, COALESCE(u.IFFORM, f.IFFORM) AS IFFORM, "
            "IIF(u.MAINKEY IS NULL, 0, 1) AS OWNROW FROM ZLFUNMODULE f LEFT JOIN ZLUSERMODULE u "
            "ON u.MAINKEY = f.MAINKEY AND u.USERCODE = :sCode "
            "UNION ALL SELECT u.MAINKEY, u.UPKEY, u.MODULEENNAME, u.CANPOP, u.IFFORM, 1 FROM ZLUSERMODULE u "
            "WHERE u.USERCODE = :sCode AND NOT EXISTS (SELECT 1 FROM ZLFUNMODULE f WHERE f.MAINKEY = u.MAINKEY)"));
        dm.fdUserRight.setParam(QStringLiteral("sCode"), db::Value(userCode.trimmed()));
        dm.fdUserRight.open();
        dm.fdUserRight.fetchAll();
        // An operator without a single row of his own is unknown: fail closed (below).
        bool any = false;
        const int own = dm.fdUserRight.fieldIndex(QStringLiteral("OWNROW"));
        for (int r = 0; r < dm.fdUserRight.recordCount() && !any; ++r)
            any = dm.fdUserRight.value(r, own).asInt() == 1;
        if (any) {
            dm.FDMemRight.copyFrom(dm.fdUserRight);
            dm.fdMemRight_2.copyFrom(dm.fdUserRight);
        }
        dm.fdUserRight.close();
        if (any)
            return true;
    } catch (...) {
        // A rights table that cannot be read restricts the operator (below), it never frees him.
        try {
            dm.fdUserRight.close();
        } catch (...) {
        }
    }
    dropCache(dm.FDMemRight);
    dropCache(dm.fdMemRight_2);
    return false;
}

bool UserRightsLoaded(const Tdm &dm)
{
    return dm.FDMemRight.isOpen() && dm.fdMemRight_2.isOpen() &&
           dm.FDMemRight.fieldIndex(QStringLiteral("CANPOP")) >= 0;
}

void DisableGovernedMenuItems(QMenuBar *menuBar)
{
    if (!menuBar)
        return;
    forEachMenuItem(menuBar, [](QAction *item, bool topLevel) {
        if (topLevel || item->isSeparator())
            return;
        if (!IsRightsFreeCommand(item->objectName()))
            item->setEnabled(false);
    });
}

void MenuPop(Tdm &dm, QMenuBar *menuBar)
{
    MenuPop(dm, strUserCode, menuBar);
}

void MenuPop(Tdm &dm, const QString &userCode, QMenuBar *menuBar)
{
    if (IsAdminOperator(userCode) || !menuBar)
        return;

    if (!LoadUserRights(dm, userCode)) {
        DisableGovernedMenuItems(menuBar);
        return;
    }

    // Window modules only; for a name with several rows the last row decides.
    QHash<QString, int> canPop;
    for (const RightRow &r : cachedRows(dm.FDMemRight))
        if (r.ifForm == 1)
            canPop.insert(r.name.toUpper(), r.canPop);

    // A command below the top level without a row is one nobody granted: disabled, like one
    // refused. The top-level menus and the rights-free commands keep their state.
    forEachMenuItem(menuBar, [&canPop](QAction *item, bool topLevel) {
        const QString name = item->objectName().toUpper();
        if (name.isEmpty() || item->isSeparator())
            return;
        auto it = canPop.constFind(name);
        if (it != canPop.constEnd())
            item->setEnabled(it.value() == 1);
        else if (!topLevel && !IsRightsFreeCommand(item->objectName()))
            item->setEnabled(false);
    });
}

void ModuleIfTrue(Tdm &dm, const QString &parentName, QObject *frm)
{
    ModuleIfTrue(dm, strUserCode, parentName, frm);
}

bool ControlRights::allows(const QString &controlName) const
{
    if (failClosed)
        return !(controlName.startsWith(QLatin1String("btn"), Qt::CaseInsensitive) &&
                 controlName.compare(QLatin1String("btnClose"), Qt::CaseInsensitive) != 0);
    if (unrestricted)
        return true;
    const QString name = controlName.trimmed().toLower();
    if (denied.contains(name))
        return false;
    // A command no row names is one nobody can grant or refuse: shut unless declared free.
    return governed.contains(name) || !name.startsWith(QLatin1String("btn")) ||
           RightsFreeButtonOf(windowKey, controlName) != nullptr;
}

bool ControlRights::refuses(const QString &controlName) const
{
    if (failClosed)
        return !allows(controlName);
    return !unrestricted && denied.contains(controlName.trimmed().toLower());
}

bool ControlRights::allowsMenuItem(const QAction &item) const
{
    if (failClosed)
        return false;
    if (unrestricted)
        return true;
    const QString name = item.objectName().trimmed().toLower();
    if (denied.contains(name))
        return false;
    return governed.contains(name) || IsMarkedRightsFree(&item);
}

bool ControlRights::governs(const QString &controlName) const
{
    return governed.contains(controlName.trimmed().toLower());
}

ControlRights RightsOfControls(Tdm &dm, const QString &parentName)
{
    return RightsOfControls(dm, strUserCode, parentName);
}

ControlRights RightsOfControls(Tdm &dm, const QString &userCode, const QString &parentName)
{
    ControlRights r;
    if (IsAdminOperator(userCode))
        return r;
    r.unrestricted = false;
    r.windowKey = parentName.trimmed();
    if (!UserRightsLoaded(dm)) {
        r.failClosed = true;
        return r;
    }
    // The window's own row, found in the second copy; no row selects the top-level rows.
    int key = 0;
    for (const RightRow &row : cachedRows(dm.fdMemRight_2))
        if (row.name.compare(r.windowKey, Qt::CaseInsensitive) == 0) {
            key = row.mainKey;
            break;
        }
    for (const RightRow &row : cachedRows(dm.FDMemRight)) {
        if (row.upKey != key || row.name.isEmpty())
            continue;
        r.governed.insert(row.name.toLower());
        if (row.canPop == 0)
            r.denied.insert(row.name.toLower());
    }
    return r;
}

void ModuleIfTrue(Tdm &dm, const QString &userCode, const QString &parentName, QObject *frm)
{
    if (!frm)
        return;
    frm->setProperty("rightsKey", parentName.trimmed());
    const ControlRights rights = RightsOfControls(dm, userCode, parentName);
    if (rights.unrestricted)
        return;
    // Without rights only buttons and actions are shut; with them every control a row refuses, and
    // every command that no row governs and the declared list does not free.
    auto shut = [&rights](QObject *o) {
        if (rights.failClosed)
            return (qobject_cast<QAbstractButton *>(o) || qobject_cast<QAction *>(o)) &&
                   !rights.allows(o->objectName());
        return IsRightsCommand(o) ? !rights.allows(o->objectName()) : rights.refuses(o->objectName());
    };
    for (QWidget *w : frm->findChildren<QWidget *>())
        if (shut(w))
            w->setEnabled(false);
    for (QAction *a : frm->findChildren<QAction *>())
        if (shut(a))
            a->setEnabled(false);
    for (QAbstractButton *b : frm->findChildren<QAbstractButton *>())
        ApplyMenuItemRights(rights, b);
    // The pop-up menus: every menu of the window that no button opens. An item that stands for a
    // command goes with it (it acts only when the command does); any other is a command of its own.
    QSet<const QMenu *> buttonMenus;
    std::function<void(const QMenu *)> addMenu = [&](const QMenu *m) {
        if (!m || buttonMenus.contains(m))
            return;
        buttonMenus.insert(m);
        for (const QAction *a : m->actions())
            addMenu(a->menu());
    };
    for (QAbstractButton *b : frm->findChildren<QAbstractButton *>())
        addMenu(ButtonMenu(b));
    for (QMenu *m : frm->findChildren<QMenu *>())
        if (!buttonMenus.contains(m))
            forEachItem(m, [&rights](QAction *item) {
                if (FollowedCommand(item).isEmpty() && !IsRightsCommand(item) && !rights.allowsMenuItem(*item))
                    item->setEnabled(false);
            });
}

void ApplyMenuItemRights(const ControlRights &rights, QAbstractButton *button)
{
    // The menu of a button no row governs holds commands of its own.
    if (!button || rights.unrestricted || rights.governs(button->objectName()))
        return;
    forEachItem(ButtonMenu(button), [&rights](QAction *item) {
        if (!rights.allowsMenuItem(*item))
            item->setEnabled(false);
    });
}

bool ListCommandGranted(Tdm &dm, const QString &windowKey, const QString &rowName)
{
    return ListCommandGranted(dm, strUserCode, windowKey, rowName);
}

bool ListCommandGranted(Tdm &dm, const QString &userCode, const QString &windowKey, const QString &rowName)
{
    if (IsAdminOperator(userCode))
        return true;
    if (!UserRightsLoaded(dm) || windowKey.trimmed().isEmpty())
        return false;
    // The list window's module row; for a name with several rows the last decides, as in the menu.
    const std::vector<RightRow> rows = cachedRows(dm.FDMemRight);
    const RightRow *window = nullptr;
    for (const RightRow &r : rows)
        if (r.ifForm == 1 && r.name.compare(windowKey.trimmed(), Qt::CaseInsensitive) == 0)
            window = &r;
    if (!window)
        return false;
    if (rowName.trimmed().isEmpty())
        return window->canPop == 1;
    if (window->canPop == 0)
        return false;
    bool granted = false;
    for (const RightRow &r : rows)
        if (r.upKey == window->mainKey && r.name.compare(rowName.trimmed(), Qt::CaseInsensitive) == 0)
            granted = r.canPop != 0;
    return granted;
}

namespace {

// Marks the button with the row it follows ("mmSpInfo/btnAdd", "mmColor") and enables it as granted.
void followRow(QAbstractButton *button, const QString &windowKey, const QString &rowName, bool enabled)
{
    QString row = windowKey.trimmed();
    if (!row.isEmpty() && !rowName.trimmed().isEmpty())
        row += QLatin1Char('/') + rowName.trimmed();
    button->setProperty(kListRow, row);
    button->setEnabled(enabled);
}

} // namespace

void FollowListRow(Tdm &dm, QAbstractButton *button, const QString &windowKey, const QString &rowName, bool usable)
{
    if (button)
        followRow(button, windowKey, rowName, usable && ListCommandGranted(dm, windowKey, rowName));
}

void FollowCommand(QAction *item, const QString &commandName)
{
    item->setProperty(kFollows, commandName.trimmed());
}

QString FollowedCommand(const QObject *item)
{
    return item ? item->property(kFollows).toString() : QString();
}

OpeningCommand::OpeningCommand(const QString &key, const QString &row)
    : windowKey(key.trimmed()), rowName(row.trimmed()), m_outer(openingCommand)
{
    openingCommand = this;
}

OpeningCommand::~OpeningCommand()
{
    openingCommand = m_outer;
}

const OpeningCommand *OpeningCommand::Current()
{
    return openingCommand;
}

bool CommandGranted(Tdm &dm, const QString &windowKey, const QString &rowName)
{
    if (IsAdminOperator(strUserCode))
        return true;
    if (windowKey.trimmed().isEmpty() || rowName.trimmed().isEmpty())
        return false;
    return RightsOfControls(dm, windowKey).allows(rowName);
}

void FollowOpeningCommand(Tdm &dm, QAbstractButton *button, bool usable)
{
    if (!button)
        return;
    const OpeningCommand *opening = OpeningCommand::Current();
    const QString key = opening ? opening->windowKey : QString();
    const QString row = opening ? opening->rowName : QString();
    followRow(button, key, row, usable && CommandGranted(dm, key, row));
}

QString FollowedListRow(const QObject *button)
{
    return button ? button->property(kListRow).toString() : QString();
}
