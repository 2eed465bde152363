/*
 * Builds the category conditions, search box and record picker window that master-data selection
 * uses. A tree node is turned into the ids of its subtree and then into an IN clause; choosing a
 * node or pressing Enter on a keyword hands such a clause to RefreshList, which rewrites and
 * reopens the query given in the spec. The picker and its caller share that query, so its current
 * row is the result once FIsSelect is true. Every close of the window goes through done, which
 * saves the grid layout once per showing.
 */
#include "masterdata/PickerCommon.h"

#include "core/ClassTree.h"
#include "core/Common.h"
#include "core/GridLayout.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// The database takes at most this many values in one IN list.
constexpr int kMaxInList = 1500;

// Takes the node's own id before those of its children: node 3 with children 5 and 8, where 5
// holds 6, gives 3, 5, 6, 8. A node without a record adds no id, but its children are still
// visited.
void collectIds(const QTreeWidgetItem *node, QList<int> &ids)
{
    if (const auto rec = classtree::nodeRecord(node))
        ids << rec->MainKey;
    for (int i = 0; i < node->childCount(); ++i)
        collectIds(node->child(i), ids);
}

} // namespace

QList<int> ClassSubtreeIds(const QTreeWidgetItem *node)
{
    QList<int> ids;
    // The root carries no record, so it gives an empty list, which callers read as "no category
    // condition" rather than "no rows".
    if (!node || !classtree::nodeRecord(node))
        return ids;
    collectIds(node, ids);
    return ids;
}

QString IdListCondition(const QString &head, const QList<int> &ids)
{
    QStringList parts;
    // With 3200 ids the loop starts at 0, 1500 and 3000 and makes three lists of 1500, 1500 and
    // 200 values. The head is repeated for each list, so it must end with the opening parenthesis
    // that is closed here.
    for (int from = 0; from < ids.size(); from += kMaxInList) {
        QStringList chunk;
        for (int i = from; i < std::min<int>(from + kMaxInList, ids.size()); ++i)
            chunk << QString::number(ids.at(i));
        parts << head + chunk.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // value(0) gives an empty string when there were no ids, and the bare list when one was
    // enough.
    if (parts.size() <= 1)
        return parts.value(0);
    // The outer parentheses matter because callers put AND in front: AND binds tighter than OR, so
    // without them rows of the second list would escape the conditions before it.
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString ClassFilterClause(const QTreeWidgetItem *node, const QString &column)
{
    const QList<int> ids = ClassSubtreeIds(node);
    // An empty list must not reach the SQL as "IN ()", so the whole clause is dropped. Otherwise
    // node 3 with child 5 gives " AND CLASSID IN (3,5)" for the default column.
    if (ids.isEmpty())
        return {};
    return QStringLiteral(" AND ") + IdListCondition(column + QStringLiteral(" IN ("), ids);
}

QPushButton *NewPickerButton(QWidget *form, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, form);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in
    // another control could then click one of them.
    b->setAutoDefault(false);
    return b;
}

void LayOutPicker(QVBoxLayout *outer, std::initializer_list<QPushButton *> buttons, QSplitter *split,
                  QTreeWidget *tree, QWidget *right, int leftWidth, int rightWidth)
{
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : buttons)
        bar->addWidget(b);
    bar->addStretch(1);
    outer->addLayout(bar);
    split->addWidget(tree);
    split->addWidget(right);
    // Index 1 is the right pane because the tree was added first; swapping the two addWidget calls
    // would give the extra width to the tree.
    split->setStretchFactor(1, 1);
    split->setSizes({leftWidth, rightWidth});
    outer->addWidget(split, 1);
}

void SaveGridLayoutQuietly(const QString &formName, ui::DataGrid *grid)
{
    // This runs while the window is closing, so an exception let through here would keep done from
    // finishing the close.
    try {
        SaveDBGridCol(formName, grid);
    } catch (...) {
    }
}

// ---- TSearchEdit -------------------------------------------------------------------------------

TSearchEdit::TSearchEdit(const QString &hint, QWidget *parent) : QLineEdit(parent), m_hint(hint)
{
    showHint();
}

void TSearchEdit::setGrey(bool grey)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, grey ? QColor(Qt::gray) : QColor(Qt::black));
    setPalette(pal);
}

void TSearchEdit::showHint()
{
    setText(m_hint);
    setGrey(true);
}

QString TSearchEdit::keyword() const
{
    // The hint is recognised by its text, not by its colour, so text equal to the hint counts as
    // no keyword.
    const QString k = text().trimmed();
    return k == m_hint ? QString() : k;
}

void TSearchEdit::enterBox()
{
    clear();
    setGrey(false);
}

void TSearchEdit::leaveBox()
{
    if (text().trimmed().isEmpty())
        showHint();
}

void TSearchEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // A popup (the input method's, a context menu) coming and going is no entering.
    if (e->reason() != Qt::PopupFocusReason)
        enterBox();
}

void TSearchEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // The same exception as on entering: opening the context menu over a blank box must not put
    // the hint text into it.
    if (e->reason() != Qt::PopupFocusReason)
        leaveBox();
}

void TSearchEdit::keyPressEvent(QKeyEvent *e)
{
    // Enter and Down are accepted and not passed to the base class, so neither the line edit nor
    // the dialog around it acts on them; the owner decides through the signals.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        Q_EMIT enterPressed();
        return;
    case Qt::Key_Down:
        e->accept();
        Q_EMIT downPressed();
        return;
    default:
        QLineEdit::keyPressEvent(e);
    }
}

// ---- TfrmSelectRecord --------------------------------------------------------------------------

TfrmSelectRecord::TfrmSelectRecord(const TSelectRecordSpec &spec, QWidget *parent)
    : TfrmBase(parent), m_spec(spec)
{
    setObjectName(spec.formName);
    setWindowTitle(spec.caption);
    resize(900, 560);
    // Enter belongs to the search box and the grid here, not to the move between controls.
    setEnterMovesFocus(false);

    auto *outer = new QVBoxLayout(this);
    btnSelect = NewPickerButton(this, QStringLiteral("       选择       "), "btnSelect");
    btnAddUnit = NewPickerButton(this, QStringLiteral("新增"), "btnAddUnit");
    btnClose = NewPickerButton(this, QStringLiteral("关闭"), "btnClose");

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    tvClass = new QTreeWidget(split);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setToolTip(QStringLiteral("右键可进行类别的操作：新增、修改等"));
    tvClass->setContextMenuPolicy(Qt::NoContextMenu);

    auto *right = new QWidget(split);
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    edtCustom = new TSearchEdit(kRecordSearchHint, right);
    edtCustom->setObjectName(QStringLiteral("edtCustom"));
    LimitSearchBox(edtCustom, spec.query->connection(), spec.query->sql(), spec.keywordColumns);
    rightLay->addWidget(edtCustom);
    gdGrid = new ui::DataGrid(right);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    gdGrid->setDataSet(spec.query);
    gdGrid->setColumns(spec.columns);
    gdGrid->setMultiSelect(false);
    gdGrid->setEmptyText(QStringLiteral("暂无数据显示"));
    rightLay->addWidget(gdGrid, 1);
    LayOutPicker(outer, {btnSelect, btnAddUnit, btnClose}, split, tvClass, right, 200, 700);
    // "新增" follows the list's 新增 row, whatever window opened the picker.
    FollowListRow(*dm, btnAddUnit, spec.listKey, QStringLiteral("btnAdd"), bool(spec.addRecord));

    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectRecord::btnSelectClick);
    connect(btnAddUnit, &QPushButton::clicked, this, &TfrmSelectRecord::btnAddUnitClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSelectRecord::btnCloseClick);
    connect(gdGrid, &ui::DataGrid::rowDoubleClicked, this, [this] { btnSelectClick(); });
    connect(gdGrid, &ui::DataGrid::rowEnterPressed, this, [this] { btnSelectClick(); });
    // Connected before the tree is filled, since FormShow relies on the root's selection arriving
    // here to load the list for the first time.
    connect(tvClass, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *cur) { tvClassChange(cur); });
    connect(edtCustom, &TSearchEdit::enterPressed, this, [this] { edtCustomKeyDown(Qt::Key_Return); });
    connect(edtCustom, &TSearchEdit::downPressed, this, [this] { edtCustomKeyDown(Qt::Key_Down); });

    // The grid is the active control, so the search box starts with its hint.
    gdGrid->setFocus();
}

void TfrmSelectRecord::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; reloading then would lose the operator's category and row.
    if (!e->spontaneous()) {
        gdGrid->setFocus();
        FormShow();
    }
}

void TfrmSelectRecord::FormShow()
{
    // Armed again at each showing, so a window that is reopened saves its layout on the next close
    // too.
    m_closed = false;
    LoadClassTree(m_spec.classTable, tvClass);   // the root gets selected: the list loads
    GetDBGridCol(m_spec.formName, gdGrid);
}

void TfrmSelectRecord::FormClose()
{
    SaveGridLayoutQuietly(m_spec.formName, gdGrid);
}

void TfrmSelectRecord::done(int r)
{
    // The flag is set before FormClose runs, so a second call of done does not save the layout
    // again.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    TfrmBase::done(r);
}

void TfrmSelectRecord::RefreshList(const QString &AFilter, const SqlParams &AParams)
{
    db::Query *q = m_spec.query;
    // AFilter is appended to a finished condition, so it must be empty or begin with " AND".
    // Category and keyword clauses each come alone: a new one replaces the last.
    const QString where = QStringLiteral(" WHERE ") + m_spec.stateColumn + QStringLiteral("=TRUE ") + AFilter;
    try {
        // Lets pending repaints happen before the query blocks the window, while clicks and keys
        // wait, so the operator cannot start another reload from inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        q->close();
        // Everything from WHERE on is cut off and rebuilt, so repeated calls do not pile up
        // conditions. Parameters are set afterwards because they belong to the new text.
        q->setSql(GetSQLBeforeWhere(q->sql()) + where + m_spec.orderBy);
        for (const auto &p : AParams)
            q->setParam(p.first, p.second);
        q->open();
    } catch (const std::exception &e) {
        // Leaves the query closed, so btnSelectClick refuses to choose from a failed load.
        q->close();
        TipMsg(m_spec.loadFailPrefix + ExceptionText(e));
    }
}

void TfrmSelectRecord::tvClassChange(QTreeWidgetItem *node)
{
    if (!node)
        return;   // the tree is being rebuilt
    RefreshList(ClassFilterClause(node));
}

void TfrmSelectRecord::edtCustomKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString k = edtCustom->keyword();
        if (!k.isEmpty()) {
            const QString pattern = ContainsPattern(k);
            // All columns compare with the one parameter k, so the typed text is bound as a value.
            // Two columns A and B give " AND (A ... OR B ...)"; the parentheses keep the state
            // condition in force for both.
            const QString like = QLatin1Char(' ') + LikeParamTerm(QStringLiteral("k"), pattern);
            QString clause;
            for (int i = 0; i < m_spec.keywordColumns.size(); ++i)
                clause += (i == 0 ? QStringLiteral(" AND (") : QStringLiteral(" OR ")) +
                          m_spec.keywordColumns.at(i) + like;
            clause += QLatin1Char(')');
            // Compared as typed: pinyin codes are stored in capitals and found only so.
            RefreshList(clause, {{QStringLiteral("k"), db::Value(pattern)}});
        }
        if (m_spec.enterMovesOn) {
            // The constructor turned this behaviour off, so it is switched on just for this one
            // simulated key press and off again.
            setEnterMovesFocus(true);
            FormKeyPress(edtCustom);
            setEnterMovesFocus(false);
        }
    } else if (key == Qt::Key_Down) {
        // The hint goes back before the focus leaves, and the keyword is dropped, but the rows it
        // found stay in the grid.
        edtCustom->showHint();
        gdGrid->setFocus();
    }
}

void TfrmSelectRecord::btnSelectClick()
{
    db::Query *q = m_spec.query;
    if (q->isOpen() && !q->isEmpty()) {
        // Set before done, because the caller reads it as soon as the modal loop ends. With no row
        // to choose, the window stays open instead.
        FIsSelect = true;
        done(QDialog::Accepted);
    } else {
        WarnMsg(m_spec.nothingToSelect);
    }
}

void TfrmSelectRecord::btnAddUnitClick()
{
    if (!m_spec.addRecord || !btnAddUnit->isEnabled())
        return;
    db::Query *eq = m_spec.editorQuery;
    // Remembers whether the query is opened here. One that is already open belongs to a list in
    // use and is left as it stands.
    const bool opened = eq && !eq->isOpen();
    if (opened) {
        // The editor appends through the list's query: give it one without rows.
        eq->setSql(GetSQLBeforeWhere(eq->sql()) + QStringLiteral(" WHERE 1=2"));
        eq->open();
    }
    // The destructor closes the editor's query on every way out, after the reload below. When
    // there is no editor query, on is false and the null pointer is not touched.
    struct CloseAgain
    {
        db::Query *q;
        bool on;
        ~CloseAgain()
        {
            if (on)
                q->close();
        }
    } closeAgain{eq, opened};
    try {
        m_spec.addRecord();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    // Reloads without a category or keyword clause, even after a failed add, so a new record in
    // use shows up whatever category is current.
    RefreshList(QString());
}

void TfrmSelectRecord::btnCloseClick()
{
    done(QDialog::Rejected);
}

} // namespace masterdata
