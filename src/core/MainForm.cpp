/*
 * Keeps one process-wide table of callbacks and open windows, filled by registration calls and
 * read back by class name, bill kind or menu item name. All of it sits in a single Registry
 * reached through reg(), which has no lock, so its callers must stay on one thread. Lookups hand
 * out copies of the functions, and an unknown key yields an empty function, an empty string or
 * nullptr rather than an error.
 */
#include "MainForm.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

IMainForm::~IMainForm() = default;

namespace {

struct TabClass
{
    QString caption;
    FormFactory factory;
    // QPointer turns null by itself when the window is deleted, so TabWindow cannot return a freed
    // window.
    QPointer<QWidget> form;
};

struct Registry
{
    IMainForm *mainForm = nullptr;
    QHash<QString, TabClass> tabs;
    QHash<int, FormFactory> editors;
    QHash<QString, std::function<void()>> commands;
    std::function<void(int)> lookupLists;
    std::function<bool()> closeQuery;
    std::function<void()> stockWarning;
};

Registry &reg()
{
    // Built on the first call, so registering works whatever the order of static initialisation.
    static Registry r;
    return r;
}

} // namespace

IMainForm *MainForm() { return reg().mainForm; }
void SetMainForm(IMainForm *form) { reg().mainForm = form; }

void RegisterTabWindow(const QString &className, const QString &caption, FormFactory factory)
{
    // operator[] keeps an existing entry: registering again replaces caption and factory but
    // leaves an open window in form.
    TabClass &c = reg().tabs[className];
    c.caption = caption;
    c.factory = std::move(factory);
}

void RegisterTabWindow(const QString &className, FormFactory factory)
{
    RegisterTabWindow(className, QString(), std::move(factory));
}

bool IsTabWindowRegistered(const QString &className)
{
    auto it = reg().tabs.constFind(className);
    // An entry alone is not enough, since SetTabWindow creates entries without a factory.
    return it != reg().tabs.constEnd() && it->factory;
}

FormFactory TabWindowFactory(const QString &className)
{
    return reg().tabs.value(className).factory;
}

QString TabWindowCaption(const QString &className) { return reg().tabs.value(className).caption; }

QStringList RegisteredTabWindows()
{
    QStringList classes;
    for (auto it = reg().tabs.constBegin(); it != reg().tabs.constEnd(); ++it)
        if (it->factory)
            classes << it.key();
    // QHash iterates in no fixed order.
    classes.sort();
    return classes;
}

QWidget *TabWindow(const QString &className)
{
    auto it = reg().tabs.constFind(className);
    return it == reg().tabs.constEnd() ? nullptr : it->form.data();
}

void SetTabWindow(const QString &className, QWidget *form)
{
    reg().tabs[className].form = form;
}

QString TabWindowClass(const QWidget *form)
{
    // Entries without a window hold null, so a null form would match one of them.
    if (!form)
        return QString();
    for (auto it = reg().tabs.constBegin(); it != reg().tabs.constEnd(); ++it)
        if (it->form == form)
            return it.key();
    return QString();
}

void RegisterEditorWindow(bills::BillKindId kind, FormFactory factory)
{
    reg().editors.insert(int(kind), std::move(factory));
}

FormFactory EditorWindowFactory(bills::BillKindId kind)
{
    return reg().editors.value(int(kind));
}

void RegisterCommand(const QString &menuItemName, std::function<void()> command)
{
    reg().commands.insert(menuItemName, std::move(command));
}

bool IsCommandRegistered(const QString &menuItemName)
{
    return bool(reg().commands.value(menuItemName));
}

bool RunRegisteredCommand(const QString &menuItemName)
{
    // A copy: the command may register or clear commands while it runs.
    const std::function<void()> cmd = reg().commands.value(menuItemName);
    if (!cmd)
        return false;
    cmd();
    return true;
}

void RegisterLookupLists(std::function<void(int)> showList) { reg().lookupLists = std::move(showList); }

bool RunLookupList(int type)
{
    // Copied first, so that the running function survives being replaced or cleared.
    const std::function<void(int)> fn = reg().lookupLists;
    if (!fn)
        return false;
    fn(type);
    return true;
}

void RegisterCloseQuery(std::function<bool()> query) { reg().closeQuery = std::move(query); }
std::function<bool()> CloseQuery() { return reg().closeQuery; }

void RegisterStockWarning(std::function<void()> show) { reg().stockWarning = std::move(show); }
std::function<void()> StockWarning() { return reg().stockWarning; }

void ClearRegistry()
{
    // mainForm is kept; only SetMainForm changes it.
    Registry &r = reg();
    r.tabs.clear();
    r.editors.clear();
    r.commands.clear();
    r.lookupLists = nullptr;
    r.closeQuery = nullptr;
    r.stockWarning = nullptr;
}
