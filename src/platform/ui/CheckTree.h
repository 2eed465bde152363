// A tree whose nodes carry three-state check boxes: unchecked, checked and partly checked.
// Ticking a node (by the user or through setNodeState) gives all its descendants the same state
// and recomputes every ancestor from its children: checked when all children are checked,
// unchecked when none is checked or partly checked, partly checked otherwise.
// Nodes added with addNode keep the state they were given, so a loaded tree shows exactly what
// was stored until the operator ticks something.
#pragma once

#include <QTreeWidget>
#include <vector>

class CheckTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CheckTree(QWidget *parent = nullptr);

    // Adds a node under parent (top level when null) with the given state, without cascading.
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text,
                             Qt::CheckState state = Qt::Unchecked);

    static Qt::CheckState nodeState(const QTreeWidgetItem *item);
    // Sets the node and all its descendants to state (partly checked applies to the node only)
    // and recomputes its ancestors.
    void setNodeState(QTreeWidgetItem *item, Qt::CheckState state);
    // Every node to state.
    void setAllStates(Qt::CheckState state);

    // All nodes, each parent before its children, siblings in order.
    std::vector<QTreeWidgetItem *> allNodes() const;

Q_SIGNALS:
    // A node changed state through setNodeState or a click (once per call, for the ticked node).
    void nodeStateChanged(QTreeWidgetItem *item);

private:
    void onItemChanged(QTreeWidgetItem *item, int column);
    void setSubtree(QTreeWidgetItem *item, Qt::CheckState state);
    void updateAncestors(QTreeWidgetItem *item);
    bool m_busy = false;
};
