// Operator rights: the rights rows of ZLUSERMODULE decide which main-menu commands an operator
// may run and which controls of a window stay usable. The built-in administrator ("admin" in any
// letter case) is never restricted.
//
// The rows are read once per run into the data module's caches (fdUserRight, FDMemRight,
// fdMemRight_2): every module of the set's rights tree (ZLFUNMODULE) with the operator's CANPOP,
// 0 where he has no row, so a restricted operator never gains a right nobody gave him (a window
// or button an update added). Rights fail closed: when the rows of an operator other than the
// administrator cannot be read (a database error, or no rows of his own at all), every command
// and control they could govern stays disabled.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;
class QObject;
class Tdm;

// True for the built-in administrator: the operator code, trimmed, is "admin" in any case.
bool IsAdminOperator(const QString &userCode);

// Main-menu commands that carry no rights row and that every operator keeps: closing the pages,
// restart, lock, exit, help and the about box.
bool IsRightsFreeCommand(const QString &itemName);

// A command of a window that the rights govern: a push or tool button, or an action, named "btn..."
// (case ignored). Tick boxes and option buttons only choose what a window shows: a row that
// refuses one by its name still disables it, but none needs a row.
bool IsRightsCommand(const QObject *control);
// The menu the button opens (a tool button's or a push button's), or nullptr.
QMenu *ButtonMenu(QAbstractButton *button);

// The one declared list of the buttons that no rights row governs: every operator who may open
// the window may use them. An entry frees a button of every window or only of the windows with
// the keys it names (a picker, which has no key, by its object name); `hidden` says that those
// windows keep the button hidden. Every other command of a window has its row below the window's
// module (the walk over the registered windows checks it), and one without a row is shut to every
// operator but the administrator; a picker's writing command follows a list's row (FollowListRow,
// the walk over the pickers checks it). The items of the menu of a button that no row governs (a
// free button such as 更多) are commands of their own: each has its row or is marked free where it
// is made (MarkRightsFree); the menu of a button with a row goes with the button.
struct RightsFreeButton
{
    QString name;          // "btnRefresh"
    QStringList windows;   // rights keys (a picker's object name); empty: every window
    bool hidden = false;   // those windows never show it
};
// The entry that frees the button of the window with that rights key, or nullptr (case ignored).
const RightsFreeButton *RightsFreeButtonOf(const QString &windowKey, const QString &buttonName);

// Marks an item of a free button's menu that no rights row governs, where the item is made, with
// the reason it may stay free (it changes no stored data: 表格列设置 writes only the grid's
// layout). An item's name says nothing across windows (N9 is 表格列设置 in one list and 生成拼音简码
// in another), so only the mark frees it: an unmarked item needs its row, whatever its name.
void MarkRightsFree(QAction *item, const QString &reason);
// Whether the item was marked free with a reason.
bool IsMarkedRightsFree(const QObject *item);

// Reads the operator's rights (see above) into the caches, replacing what they held. False when
// they could not be read or he has no row of his own; the caches are left empty and closed then.
bool LoadUserRights(Tdm &dm, const QString &userCode);
// True while the caches hold the rows of a successful load.
bool UserRightsLoaded(const Tdm &dm);

// Loads the rows of strUserCode and enables or disables the items of the main menu (each
// top-level item and the items directly under it) whose name has a window-module row: enabled
// exactly when CANPOP is 1 (the last matching row decides). An item below the top level without
// a row is disabled unless it is a rights-free command; top-level items without a row keep their
// state. The administrator: nothing is read and nothing changes. When the rows cannot be read,
// every item below the top level except the rights-free commands is disabled.
void MenuPop(Tdm &dm, QMenuBar *menuBar);
void MenuPop(Tdm &dm, const QString &userCode, QMenuBar *menuBar);

// The fail-closed state of the menu: every item below the top level except the rights-free
// commands is disabled.
void DisableGovernedMenuItems(QMenuBar *menuBar);

// Disables the controls of a window that the operator may not use: the rows below the module
// named parentName (the window's rights key, such as "mmSXCH"; case ignored) name controls and
// actions of the window (case ignored); those with CANPOP 0, or without the operator's row, are
// disabled. A command (IsRightsCommand) that no row below the module names is disabled too unless
// the declared list frees it, and so is an item of the menu of a button no row governs, or of a
// pop-up menu, unless it is marked free (ApplyMenuItemRights) or stands for a command of the window
// (FollowCommand): a command nobody can grant or refuse is shut, never open.
// Controls are only ever disabled here. The administrator: nothing changes. Without loaded rights
// every button and action of the window named "btn..." is disabled, except btnClose, and every
// item of such a menu. The window keeps the key as its property "rightsKey".
void ModuleIfTrue(Tdm &dm, const QString &parentName, QObject *frm);

// What the operator's rights allow among the controls of a window (the rule of ModuleIfTrue as a
// question): windows whose commands also depend on their own state decide each command from both
// in one place, so a later state change never enables a command the rights deny.
struct ControlRights
{
    bool unrestricted = true;      // the administrator
    bool failClosed = false;       // rights not loaded: every "btn..." but btnClose is denied
    QString windowKey;             // the key the rows were read under
    QSet<QString> denied;          // lower-case names of the rows with CANPOP 0
    QSet<QString> governed;        // lower-case names of every row below the window's module
    // Whether the operator may use the command of that name.
    bool allows(const QString &controlName) const;
    // Whether a row refuses the control of that name (any control, command or not).
    bool refuses(const QString &controlName) const;
    // Whether the operator may use the item of the menu of a button no row governs: its row, or
    // its mark (MarkRightsFree) where no row refuses it.
    bool allowsMenuItem(const QAction &item) const;
    // Whether a row below the window's module names the control.
    bool governs(const QString &controlName) const;
};
ControlRights RightsOfControls(Tdm &dm, const QString &parentName);
ControlRights RightsOfControls(Tdm &dm, const QString &userCode, const QString &parentName);
void ModuleIfTrue(Tdm &dm, const QString &userCode, const QString &parentName, QObject *frm);

// A picker's or dialog's command that writes the records of a list (新增, 修改, 删除, the category
// commands) follows the rows of that list, whatever window opened it (a report's filter, a bill
// editor's button, a list): with a rowName, the command of that name below the list's module
// windowKey (mmSpInfo, btnAdd), usable when its row grants it and the list's own row does not
// refuse the whole list; without one, the list window's own row, usable at CANPOP 1 as the menu
// reads it (a lookup list such as mmColor). The administrator: always. Rights not loaded, or no
// such row: never (a command nobody can grant is shut).
bool ListCommandGranted(Tdm &dm, const QString &userCode, const QString &windowKey, const QString &rowName);
bool ListCommandGranted(Tdm &dm, const QString &windowKey, const QString &rowName = {});

// Lets the button follow that row: enabled exactly when usable (what the picker itself needs, such
// as a registered editor) and granted, and marked with the row it follows ("mmSpInfo/btnAdd",
// "mmColor"), which FollowedListRow reads back.
void FollowListRow(Tdm &dm, QAbstractButton *button, const QString &windowKey, const QString &rowName = {},
                   bool usable = true);
QString FollowedListRow(const QObject *button);

// Disables each item of the button's menu (and of its submenus) that the rights do not allow, when
// no row governs the button; the menu of a button with a row goes with the button. Items are only
// ever disabled here.
void ApplyMenuItemRights(const ControlRights &rights, QAbstractButton *button);

// An item of a pop-up menu (a right-click on a grid) that stands for a command of the window, such
// as a list's 删除单据 for its 删除: it acts only when that command acts, so it goes with that
// command's row. Marked where it is made; the walk over the windows reads it back. Any other item
// of a pop-up menu is a command of its own, like an item of a free button's menu: its row, or
// marked free (MarkRightsFree), else it is shut (ModuleIfTrue).
void FollowCommand(QAction *item, const QString &commandName);
QString FollowedCommand(const QObject *item);

// The command whose run opens a dialog whose own commands follow it: the print window's 打印预览,
// 直接打印 and 导出格式 follow the 打印 that opened it, whichever window that is (a list, a bill
// editor, a report, the label window reached by the goods list's 打印标签条码). The window holds one
// while the command runs, with its rights key and the command's row; the dialog reads the
// innermost. Nothing held: the dialog was opened by no command that rights govern.
class OpeningCommand
{
    Q_DISABLE_COPY(OpeningCommand)

public:
    OpeningCommand(const QString &windowKey, const QString &rowName);
    ~OpeningCommand();
    // The innermost command held now, or nullptr.
    static const OpeningCommand *Current();

    const QString windowKey;   // "mmCKJH"
    const QString rowName;     // "btnPrint"

private:
    const OpeningCommand *m_outer;
};

// Whether the operator may use the command rowName of the window with that rights key, as that
// window itself lets him (the rule of ModuleIfTrue). The administrator: always. Rights not loaded,
// or no window key: never.
bool CommandGranted(Tdm &dm, const QString &windowKey, const QString &rowName);

// Lets the button of a dialog follow the command that opened the dialog (OpeningCommand::Current):
// enabled exactly when usable and that command is granted, and marked with its row
// ("mmCKJH/btnPrint") as FollowListRow marks. Opened by no such command: shut to every operator
// but the administrator.
void FollowOpeningCommand(Tdm &dm, QAbstractButton *button, bool usable = true);
