#include "platform/ui/CheckTree.h"

namespace {
// The state this class last gave the node, to tell a click from other item changes (text, icon).
constexpr int kKnownStateRole = Qt::UserRole + 0x4354;

void put(QTreeWidgetItem *item, Qt::CheckState state)
{
    item->setData(0, kKnownStateRole, int(state));
    item->setCheckState(0, state);
}
} // namespace

CheckTree::CheckTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemChanged, this, &CheckTree::onItemChanged);
}

QTreeWidgetItem *CheckTree::addNode(QTreeWidgetItem *parent, const QString &text,
                                    Qt::CheckState state)
{
    const bool wasBusy = m_busy;
    m_busy = true;
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    // No ItemIsAutoTristate: Qt would derive parents from children on every read and hide the
    // stored state; the cascading is done here instead.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    put(item, state);
    m_busy = wasBusy;
    return item;
}

Qt::CheckState CheckTree::nodeState(const QTreeWidgetItem *item)
{
    return item ? item->checkState(0) : Qt::Unchecked;
}

void CheckTree::setSubtree(QTreeWidgetItem *item, Qt::CheckState state)
{
    put(item, state);
    if (state == Qt::PartiallyChecked)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        setSubtree(item->child(i), state);
}

void CheckTree::updateAncestors(QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) {
        int checked = 0, unchecked = 0;
        const int n = p->childCount();
        for (int i = 0; i < n; ++i) {
            const Qt::CheckState s = p->child(i)->checkState(0);
            if (s == Qt::Checked)
                ++checked;
            else if (s == Qt::Unchecked)
                ++unchecked;
        }
        const Qt::CheckState s = checked == n     ? Qt::Checked
                                 : unchecked == n ? Qt::Unchecked
                                                  : Qt::PartiallyChecked;
        put(p, s);
    }
}

void CheckTree::setNodeState(QTreeWidgetItem *item, Qt::CheckState state)
{
    if (!item)
        return;
    {
        const bool wasBusy = m_busy;
        m_busy = true;
        setSubtree(item, state);
        updateAncestors(item);
        m_busy = wasBusy;
    }
    Q_EMIT nodeStateChanged(item);
}

void CheckTree::setAllStates(Qt::CheckState state)
{
    const bool wasBusy = m_busy;
    m_busy = true;
    for (QTreeWidgetItem *item : allNodes())
        put(item, state);
    m_busy = wasBusy;
}

std::vector<QTreeWidgetItem *> CheckTree::allNodes() const
{
    std::vector<QTreeWidgetItem *> out;
    std::vector<QTreeWidgetItem *> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem *it = stack.back();
        stack.pop_back();
        out.push_back(it);
        for (int i = it->childCount() - 1; i >= 0; --i)
            stack.push_back(it->child(i));
    }
    return out;
}

void CheckTree::onItemChanged(QTreeWidgetItem *item, int column)
{
    // Only a change made by the user's click arrives here with m_busy false; the view has already
    // toggled the node itself (a partly checked node becomes checked).
    if (m_busy || column != 0 || item->data(0, kKnownStateRole).toInt() == int(item->checkState(0)))
        return;
    setNodeState(item, item->checkState(0));
}
