// The main window's tab management as the rest of the program sees it, and the registry through
// which every subsystem tells the main window how to open its windows.
//
// The main window lives in the shell and opens windows of every subsystem, while those windows
// use its tab management. To keep that from becoming a loop, the windows talk to this interface
// only, and each subsystem registers its tab-window factories and modal commands here from one
// registration function that the start-up code calls. The main menu finds them by name.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QWidget;
namespace bills {
enum class BillKindId;
}

class IMainForm
{
public:
    virtual ~IMainForm();

    // Opens the one window of the registered class as a tab, or brings the existing one forward.
    // Returns the window, or nullptr when the class is not registered or its creation failed
    // (the failure has been reported then).
    virtual QWidget *ShowMPIForm(const QString &className) = 0;
    // Removes the tab of a closing tab window and forgets the window as its class's one window.
    // Called by the close handler of every tab window; freeing the window is the caller's part.
    virtual void CloseMPISheet(QWidget *form) = 0;
    // A main-menu item by its name ("mmSXCH"); nullptr when there is none. Its enabled state is
    // the operator's right to the command; trigger() runs it.
    virtual QAction *MenuItem(const QString &name) const = 0;
    // The main window itself, as parent for centring dialogs.
    virtual QWidget *MainWidget() = 0;
};

// The running main window; nullptr before it exists and after it is gone.
IMainForm *MainForm();
void SetMainForm(IMainForm *form);

// ---- Registry ----------------------------------------------------------------------------

using FormFactory = std::function<QWidget *()>;

// A tab window class ("TfrmSXCH"): the factory returns a new window. caption is used for the tab
// when the window has no caption of its own. Registering a class again replaces its factory.
void RegisterTabWindow(const QString &className, const QString &caption, FormFactory factory);
void RegisterTabWindow(const QString &className, FormFactory factory);
bool IsTabWindowRegistered(const QString &className);
FormFactory TabWindowFactory(const QString &className);
QString TabWindowCaption(const QString &className);
// Every registered class, sorted.
QStringList RegisteredTabWindows();

// The form variable of a class: its one open window, or nullptr while none exists.
QWidget *TabWindow(const QString &className);
void SetTabWindow(const QString &className, QWidget *form);
// The class a window was opened as; empty when it is not an open tab window.
QString TabWindowClass(const QWidget *form);

// A bill kind's editor window, made (and told its kind) as its registered editor makes it, but
// neither filled nor shown: RegisterEditorClass registers it beside the editor, so that the
// editor's declaration can be read without running it. Empty when none is registered.
void RegisterEditorWindow(bills::BillKindId kind, FormFactory factory);
FormFactory EditorWindowFactory(bills::BillKindId kind);

// A modal command of the main menu, by the menu item's name ("mmSysSet", "N9", "mmLock" ...).
void RegisterCommand(const QString &menuItemName, std::function<void()> command);
bool IsCommandRegistered(const QString &menuItemName);
// Runs the registered command; false when none is registered.
bool RunRegisteredCommand(const QString &menuItemName);

// The lookup-list editor, shown modally for a list type (colours 1, brands 2, ...).
void RegisterLookupLists(std::function<void(int type)> showList);
bool RunLookupList(int type);

// Asked when the main window is to close (the exit dialog): true lets the program end.
// Without one the main window simply closes.
void RegisterCloseQuery(std::function<bool()> query);
std::function<bool()> CloseQuery();

// Shows the stock-warning window modally; called at the main window's first paint when the
// setting asks for it and goods are outside their limits.
void RegisterStockWarning(std::function<void()> show);
std::function<void()> StockWarning();

// Forgets every registration and form variable (tests).
void ClearRegistry();
