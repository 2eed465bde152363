// The home page: the first tab of the main window, a picture of the business flow made of large
// buttons, report trees and pop-up menus. It has no function of its own: everything runs a
// main-menu command, and only when the operator may use that command. It cannot be closed.
#pragma once

#include "core/UnitBaseForm.h"

#include <QHash>

class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class TfrmUI : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmUI(QWidget *parent = nullptr);

    static QString RightsMessage();

    // Runs a main-menu item when it is enabled; otherwise the rights message.
    static void RunMenuItem(const QString &itemName);

    QTabWidget *UIPage() const { return m_page; }
    // The button of a page with the caption, or nullptr.
    QPushButton *Button(int page, const QString &caption) const;
    // A click on a tree: acts on its selected node (the one selected last).
    void TreeClick(QTreeWidget *tree);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QWidget *addPage(const QString &name, const QString &caption);
    QPushButton *addButton(QWidget *page, const QString &caption, const QString &target,
                           bool hoverRed);
    QPushButton *addPopupButton(QWidget *page, const QString &caption, QMenu *menu);
    QMenu *addPopup(const QString &name, const std::vector<std::pair<QString, QString>> &items);
    QTreeWidget *addTree(QWidget *page, const QString &name, const QStringList &nodes);
    void salePopClick(bool byGoods);
    void treeNodeAction(QTreeWidget *tree, int index);
    void placeButton(QWidget *page, QWidget *w);

    QTabWidget *m_page = nullptr;
    QMenu *m_salePop = nullptr;
    QTreeWidget *m_tvSXCH = nullptr;
    QTreeWidget *m_tvCKJH = nullptr;
    QTreeWidget *m_tvCK = nullptr;
    QHash<QTreeWidget *, int> m_lastNode;
    QHash<QWidget *, int> m_buttonCount;
};
