/*
 * Shows a category table as a tree in a modal dialog, where the operator picks a category or
 * maintains the table. LoadTree must name the table first, because FTableName drives the commands
 * and the tree. A pick is left in FClass as text and closes the dialog as accepted. Adding,
 * changing and deleting go through maintain, which checks the button and rebuilds the tree
 * afterwards. The fixed list kClassTables links a category table to its data table and to the list
 * whose rights apply.
 */
#include "masterdata/Unit_ClassSelect.h"

#include "core/ClassTree.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitDm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmClassSelect::TfrmClassSelect(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmClassSelect"));
    setWindowTitle(QStringLiteral("选择"));
    resize(420, 520);

    auto *outer = new QHBoxLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    // Rows 22 pixels high; the chosen node in red.
    TreeView1->setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"
                                            "QTreeView::item:selected { color: red; }"));
    TreeView1->installEventFilter(this);
    outer->addWidget(TreeView1, 1);

    auto *buttons = new QVBoxLayout;
    auto make = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, Enter would otherwise press an auto-default button; here Enter in the tree
        // means select.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnSelect = make("btnSelect", "选择分类");
    btnAddSame = make("btnAddSame", "新增同级分类");
    btnAddSub = make("btnAddSub", "新增下级分类");
    btnEdit = make("btnEdit", "修改当前分类");
    btnDel = make("btnDel", "删除当前分类");
    buttons->addStretch(1);
    // No table yet: the category commands are the administrator's only, until LoadTree names one.
    for (QPushButton *b : {btnAddSame, btnAddSub, btnEdit, btnDel})
        FollowListRow(*dm, b, QString(), QStringLiteral("btnClass"));
    outer->addLayout(buttons);

    connect(btnSelect, &QPushButton::clicked, this, &TfrmClassSelect::btnSelectClick);
    connect(btnAddSame, &QPushButton::clicked, this, &TfrmClassSelect::btnAddSameClick);
    connect(btnAddSub, &QPushButton::clicked, this, &TfrmClassSelect::btnAddSubClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmClassSelect::btnEditClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmClassSelect::btnDelClick);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { btnSelectClick(); });
}

// Enter on the main keys or the keypad selects like a double click. Returning true consumes the
// key, so neither the tree nor the dialog acts on it again.
bool TfrmClassSelect::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == TreeView1 && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnSelectClick();
            return true;
        }
    }
    return TfrmBase::eventFilter(obj, ev);
}

void TfrmClassSelect::LoadTree(const QString &ClassTableName)
{
    FTableName = ClassTableName;
    // The category commands follow the list's 分类操作 row, whatever window opened the picker.
    const QString key = ListKeyOf(FTableName);
    for (QPushButton *b : {btnAddSame, btnAddSub, btnEdit, btnDel})
        FollowListRow(*dm, b, key, QStringLiteral("btnClass"));
    LoadClassTree(FTableName, TreeView1);
}

// Returns once the dialog closes, and the result of exec is dropped. FClass is not cleared here,
// so after a cancel it still holds what it held before.
void TfrmClassSelect::ShowMe(const QString &ClassTableName)
{
    LoadTree(ClassTableName);
    exec();
}

namespace {

// Each category table the picker is opened on (the goods list's and its reports' filters, the
// partner list, the employee list and the departments of the production bills and reports), the
// table whose records use its categories and the list that owns both, whose 分类操作 row the
// commands follow. A table not named here follows no row.
struct ClassTable
{
    const char *classTable, *dataTable, *listKey;
};
const ClassTable kClassTables[] = {
    {"ZlSpClass", "ZlSpInfo", "mmSpInfo"},
    {"ZlCustomClass", "ZlCustom", "mmCustom"},
    {"ZlEmployeeClass", "ZlEmployee", "mmEmp"},
};

// Matches trimmed and without regard to case, so " zlspclass " finds the first entry. The result
// points into the constant table and stays valid; it is null for an unknown name, which callers
// must test.
const ClassTable *classTableOf(const QString &name)
{
    for (const ClassTable &t : kClassTables)
        if (name.trimmed().compare(QLatin1String(t.classTable), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace

// An empty result makes btnDelClick do nothing, so a new category table needs an entry in
// kClassTables before its categories can be deleted here.
QString TfrmClassSelect::DataTableOf(const QString &classTable)
{
    const ClassTable *t = classTableOf(classTable);
    return t ? QString::fromLatin1(t->dataTable) : QString();
}

QString TfrmClassSelect::ListKeyOf(const QString &classTable)
{
    const ClassTable *t = classTableOf(classTable);
    return t ? QString::fromLatin1(t->listKey) : QString();
}

void TfrmClassSelect::btnSelectClick()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || node->text(0).isEmpty()) {
        PlainMsg(QStringLiteral("还没有选中类别，请点击列表中选中一个类别再点此按钮。"));
        return;
    }
    // A node without a record is the built-in top level, which has no key to return.
    const auto rec = classtree::nodeRecord(node);
    if (!rec) {
        PlainMsg(QStringLiteral("最顶级类别为系统默认，不能选择。"));
        return;
    }
    // The key comes first, then the name: key 12 with the node text "Fruit" gives "12)Fruit".
    FClass = QString::number(rec->MainKey) + QLatin1Char(')') + node->text(0);
    done(QDialog::Accepted);
}

// The button is tested again because the slots can also be called without a click. The tree is
// then loaded afresh from the table, whether or not the change altered anything; if change throws,
// the reload is skipped.
void TfrmClassSelect::maintain(const QPushButton *command, const std::function<void()> &change)
{
    if (!command->isEnabled())
        return;
    change();
    LoadClassTree(FTableName, TreeView1);
}

void TfrmClassSelect::btnAddSameClick()
{
    maintain(btnAddSame, [this] { AddSameClass(FTableName, TreeView1); });
}

void TfrmClassSelect::btnAddSubClick()
{
    maintain(btnAddSub, [this] { AddSubClass(FTableName, TreeView1); });
}

void TfrmClassSelect::btnEditClick()
{
    maintain(btnEdit, [this] { EditClass(FTableName, TreeView1); });
}

void TfrmClassSelect::btnDelClick()
{
    const QString dataTable = DataTableOf(FTableName);
    // Tested before the question, so the operator is not asked about a delete that maintain would
    // then turn down.
    if (dataTable.isEmpty() || !btnDel->isEnabled())
        return;
    if (!AskMsg(QStringLiteral("是否删除当前选中的类别？")))
        return;
    // Capturing dataTable by reference works because maintain runs the function before it returns.
    maintain(btnDel, [&] { DelClass(FTableName, dataTable, TreeView1); });
}
