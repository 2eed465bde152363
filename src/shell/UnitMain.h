// The main window: an MDI frame with the main menu, the tab strip over the child windows and the
// status bar. Every list, report and home window is a maximised frameless child window with one
// tab; at most one window of a class exists at a time (the registry's form variable).
#pragma once

#include "core/MainForm.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabBar;

// Web addresses and support contacts of the help menu, the status bar, the start tip and the
// about box, kept in one place.
namespace shelllinks {
QString HelpUrl();        // the operating instructions
QString MakerSiteUrl();   // the maker's web site
QString SupportQQ(int contact);   // contact 1 or 2
QString SupportText(int contact); // the status-bar text of the contact
QString ChatUrl(const QString &uin);
// Hands an address to the desktop; tests replace the opener.
bool OpenLink(const QString &url);
void SetLinkOpener(std::function<bool(const QString &)> opener);
// Opens the web page `page` names; when no browser starts, the operator is told so with the
// address to open by hand.
void OpenPage(const QString &url, const QString &page);
// Opens a QQ conversation with the support contact (1 or 2); when no program takes QQ links, the
// operator is told so with the number to add in QQ.
void OpenChat(int contact);
} // namespace shelllinks

class TfrmMain : public QMainWindow, public IMainForm
{
    Q_OBJECT
public:
    // Builds the window (caption, status bar, menu) and applies the operator's menu rights.
    // Becomes the program's main form until it is destroyed.
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // ---- IMainForm
    QWidget *ShowMPIForm(const QString &className) override;
    void CloseMPISheet(QWidget *form) override;
    QAction *MenuItem(const QString &name) const override;
    QWidget *MainWidget() override { return this; }

    // "关闭所有页面": a close request to the window of every tab, last tab first.
    void CloseAllPages();
    // Sends a close request to a tab window; a window that accepts it loses its tab.
    bool RequestClose(QWidget *form);

    // The first-paint actions (stock warning, start tip); runs once, after the first show.
    void FormPaint();

    // The tab strip and the windows of its tabs, in tab order.
    QTabBar *MainPage() const { return m_mainPage; }
    QList<QWidget *> TabForms() const;
    QWidget *ActiveForm() const;
    QMdiArea *MdiArea() const { return m_mdi; }
    QStatusBar *sbMain() const { return m_sbMain; }
    QString PanelText(int panel) const;
    QMenuBar *MainMenu() const { return m_menu; }

    // The text shown when a command's window or action is not there yet.
    static QString NotAvailableText();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    struct MenuEntry;
    void buildMenu();
    QMenu *newSubmenu(QWidget *parent, const MenuEntry &e);
    void addEntries(QMenu *menu, const std::vector<MenuEntry> &entries);
    void runEntry(const MenuEntry &e);
    void buildStatusBar();
    void updateTabStripVisibility(bool onlyWhenSingle);
    int tabIndexOf(const QObject *form) const;
    QWidget *tabForm(int index) const;
    void bringToFront(QWidget *form, bool giveFocus);
    void onCurrentTabChanged(int index);
    void onFormDestroyed(QObject *form);
    void dropTab(const QObject *form);

    QMenuBar *m_menu = nullptr;
    QTabBar *m_mainPage = nullptr;
    QMdiArea *m_mdi = nullptr;
    QStatusBar *m_sbMain = nullptr;
    QList<QLabel *> m_panels;
    QHash<const QObject *, QPointer<QMdiSubWindow>> m_subs;
    QHash<QString, QString> m_tabCaptions;   // class -> caption of its menu entry
    bool m_switching = false;
    bool m_painted = false;
    bool m_dying = false;
};
