// The three-state check tree: cascading to descendants, ancestors following their children, and
// loaded states kept as given.
#include "platform/ui/CheckTree.h"

#include <gtest/gtest.h>

namespace {

// root
//   a
//     a1
//     a2
//   b
struct Tree
{
    CheckTree tv;
    QTreeWidgetItem *root, *a, *a1, *a2, *b;
    explicit Tree(Qt::CheckState s = Qt::Unchecked)
    {
        root = tv.addNode(nullptr, "root", s);
        a = tv.addNode(root, "a", s);
        a1 = tv.addNode(a, "a1", s);
        a2 = tv.addNode(a, "a2", s);
        b = tv.addNode(root, "b", s);
    }
    QString states() const
    {
        QString out;
        for (QTreeWidgetItem *i : tv.allNodes())
            out += QString::number(int(CheckTree::nodeState(i)));
        return out;   // 0 unchecked, 1 partly, 2 checked; order root a a1 a2 b
    }
};

} // namespace

TEST(CheckTree, TickingCascadesDownAndAncestorsFollowTheirChildren)
{
    Tree t;
    t.tv.setNodeState(t.a, Qt::Checked);
    EXPECT_EQ(t.states(), "12220");   // a and its children checked, root partly

    t.tv.setNodeState(t.b, Qt::Checked);
    EXPECT_EQ(t.states(), "22222");   // every child checked: root checked

    t.tv.setNodeState(t.a2, Qt::Unchecked);
    EXPECT_EQ(t.states(), "11202");   // a partly, and through it root partly

    t.tv.setNodeState(t.root, Qt::Unchecked);
    EXPECT_EQ(t.states(), "00000");
}

TEST(CheckTree, AUserClickCascadesAndAPartlyCheckedNodeBecomesChecked)
{
    Tree t;
    int emitted = 0;
    QObject::connect(&t.tv, &CheckTree::nodeStateChanged, [&](QTreeWidgetItem *) { ++emitted; });
    t.tv.setNodeState(t.a1, Qt::Checked);
    EXPECT_EQ(t.states(), "11200");
    // What the view does on a click: the item's own state changes, then the tree cascades.
    t.a->setCheckState(0, Qt::Checked);
    EXPECT_EQ(t.states(), "12220");
    t.root->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(t.states(), "00000");
    EXPECT_EQ(emitted, 3);
    // Changing a node's text is not a click: nothing cascades.
    t.tv.setNodeState(t.a1, Qt::Checked);
    t.a->setText(0, "renamed");
    EXPECT_EQ(t.states(), "11200");
}

TEST(CheckTree, LoadedStatesAreKeptAsGivenAndAllNodesComeParentsFirst)
{
    CheckTree tv;
    auto *p = tv.addNode(nullptr, "p", Qt::PartiallyChecked);
    tv.addNode(p, "c1", Qt::Checked);
    auto *c2 = tv.addNode(p, "c2", Qt::Unchecked);
    tv.addNode(c2, "g", Qt::Checked);   // stored inconsistently: shown as stored
    tv.addNode(nullptr, "q", Qt::Checked);
    QStringList order;
    QString states;
    for (QTreeWidgetItem *i : tv.allNodes()) {
        order << i->text(0);
        states += QString::number(int(CheckTree::nodeState(i)));
    }
    EXPECT_EQ(order.join(','), "p,c1,c2,g,q");
    EXPECT_EQ(states, "12022");

    tv.setAllStates(Qt::Checked);
    for (QTreeWidgetItem *i : tv.allNodes())
        EXPECT_EQ(CheckTree::nodeState(i), Qt::Checked);
    tv.setAllStates(Qt::Unchecked);
    for (QTreeWidgetItem *i : tv.allNodes())
        EXPECT_EQ(CheckTree::nodeState(i), Qt::Unchecked);
}
