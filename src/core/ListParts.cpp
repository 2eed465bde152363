/*
 * Assembles the working parts of a list window: a toolbar whose pop-up entries click its buttons,
 * a grid panel that can take a pane on its left, and a search row whose field list is rebuilt as
 * it opens. A command becomes a button first and then an entry tied to that button, so one click
 * path serves both. The search row holds no query; it calls back to fill its fields, run the
 * search and learn how wide a column is. That width can be found by preparing a statement made
 * from the list's design SQL and reading how its parameters are described.
 */
#include "ListParts.h"

#include "Common.h"
#include "Globals.h"
#include "Rights.h"
#include "UnitBaseForm.h"
#include "core/rules/Formats.h"
#include "core/rules/SqlText.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/PickOnly.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A line edit's own limit, which limits nothing typed by hand.
constexpr int kLineEditMaxLength = 32767;

// most: 0 for no bound. What is typed already stays whole; the search says if it is too long.
void BoundSearchBox(QLineEdit *box, int most)
{
    // QLineEdit cuts its text when given a maximum below the current length, so the larger of the
    // two is set: with a bound of 10, a box holding 14 characters gets 14 and one holding 6 gets
    // 10.
    box->setMaxLength(std::max(most > 0 ? most : kLineEditMaxLength, int(box->text().size())));
}

} // namespace

void TDropDownComboBox::showPopup()
{
    // Emitted before the base class opens the list, so a directly connected slot such as
    // ListSearch::Refill has changed the items by the time they are shown.
    Q_EMIT dropDown();
    QComboBox::showPopup();
}

bool TDropDownComboBox::choosesWithoutList(const QEvent *e) const
{
    switch (e->type()) {
    case QEvent::Wheel:
        return true;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // The cast holds because the switch above lets only key presses through to here.
    const auto *k = static_cast<const QKeyEvent *>(e);
    switch (k->key()) {
    case Qt::Key_Down:
        return !(k->modifiers() & Qt::AltModifier);   // Alt+Down opens the list
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The next item, or the shown text, without the list.
        return true;
    case Qt::Key_Space:
        return false;   // opens a list that is no text box
    // F4 carries no text and the Esc control character is not printable, so both give false and
    // stay with Qt's own handling.
    default:
        // A list that is no text box would choose the item the character begins.
        return !isEditable() && !k->text().isEmpty() && k->text().at(0).isPrint();
    }
}

void TDropDownComboBox::setChosenByPickOnly(bool on)
{
    m_pickOnly = on;
    // An input method's text is refused as the keys are.
    ui::SetPickOnly(this, on);
}

bool TDropDownComboBox::event(QEvent *e)
{
    if (m_pickOnly && choosesWithoutList(e)) {
        // Not taken: a key or notch goes on to the window as from any other box.
        e->ignore();
        // Qt decides by the cleared accepted flag whether a key or wheel event goes on to the
        // parent; true here only keeps QComboBox from handling it.
        return true;
    }
    // The line edit still hears that the focus left; its "editing finished" is no choice here.
    const QSignalBlocker quiet(m_pickOnly && e->type() == QEvent::FocusOut ? lineEdit() : nullptr);
    // The blocker must last through this call, in which the base class tells the line edit of the
    // lost focus. For other events, with the flag off, or in a box without a line edit it holds
    // null and blocks nothing.
    return QComboBox::event(e);
}

TDropDownComboBox *NewPickOnlyList(QWidget *parent, const QString &name)
{
    auto *c = new TDropDownComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // The line edit exists only once the box is editable, so setEditable has to come first.
    c->lineEdit()->setReadOnly(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setChosenByPickOnly(true);
    return c;
}

void TDropDownComboBox::addSearchField(const QString &caption, const QString &column)
{
    addItem(caption, QVariant::fromValue(TFieldObj{column, caption}));
}

void TDropDownComboBox::refill(const std::function<void()> &fill)
{
    const QString cur = currentText();
    // Listeners to the index, such as ListSearch::FieldChosen, must not take the emptying and
    // filling for choices by the user.
    QSignalBlocker block(this);
    clear();
    fill();
    // Qt chooses the first item added to an empty box, so the old caption has to be set again. If
    // it is gone, findText gives -1 and nothing is chosen; among equal captions the first one
    // wins.
    setCurrentIndex(findText(cur));
}

bool ButtonActs(const QToolButton *b, bool needShown)
{
    // isHidden is true only for a button hidden itself, so one in a window not yet on screen still
    // counts as shown, which isVisible would deny. A null button does not act.
    return b && b->isEnabled() && (!needShown || !b->isHidden());
}

ui::DataGrid *NewListGrid(QWidget *parent, const QString &name)
{
    auto *grid = new ui::DataGrid(parent);
    grid->setObjectName(name);
    grid->setFooterVisible(true);
    grid->setFontSize(FontSize);
    return grid;
}

QDateEdit *NewDateEdit(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(fmt::kDateFormat);
    d->setCalendarPopup(true);
    return d;
}

QColor UnauditedRowColor(const db::DataSet &ds, int row)
{
    const int f = ds.fieldIndex(QStringLiteral("ISSH"));
    if (f < 0 || ds.value(row, f).asBool())
        return {};
    return QColor(Qt::red);
}

QList<int> TextParamLimits(db::Connection &conn, const QString &sql, const QStringList &params)
{
    // Results stand in the order of params, and a name the statement lacks keeps its 0: asked for
    // a and b where only b occurs, the list is 0 and then b's limit.
    QList<int> most(params.size(), 0);
    try {
        db::Query q(conn, sql);
        const QStringList names = q.paramNames();
        for (int i = 0; i < params.size(); ++i)
            if (names.contains(params.at(i), Qt::CaseInsensitive))
                most[i] = q.paramMaxChars(params.at(i));
    } catch (const std::exception &) {
        // A fresh list of zeros, because an exception may arrive when some limits are already
        // filled in.
        return QList<int>(params.size(), 0);
    }
    return most;
}

int SearchKeyLimit(db::Connection &conn, const QString &designSql, const QString &column)
{
    return SearchKeyLimit(conn, designSql, QStringList{column});
}

int SearchKeyLimit(db::Connection &conn, const QString &designSql, const QStringList &columns)
{
    if (designSql.isEmpty() || columns.isEmpty())
        return 0;
    // Each column compared with a parameter of its own, all in one statement prepared once.
    // Described as the pattern of a LIKE, the text takes what the column holds written out: its
    // length for a text, the digits of a number, the words of a truth value.
    QStringList terms, params;
    for (const QString &column : columns) {
        // Column names go into the SQL as plain text, so each dotted part must be an identifier:
        // b.SpCode is tested as b and SpCode. One failure gives 0 for the whole search, and no
        // statement is prepared.
        for (const QString &part : column.split(QLatin1Char('.')))
            if (!IsSqlIdentifier(part))
                return 0;
        // The count before the append numbers the name, so b.SpCode and b.SpName become "b.SpCode
        // LIKE :sKey0" and "b.SpName LIKE :sKey1".
        params << QStringLiteral("sKey%1").arg(params.size());
        terms << column + QStringLiteral(" LIKE :") + params.last();
    }
    // The widest column decides, so 20 and 50 give 50. A 0 means no limit and must win over any
    // width: 20 and 0 give 0, where a plain maximum would give 20. A statement that cannot be
    // prepared yields zeros and so leaves the search unbounded too.
    int most = 0;
    for (const int chars : TextParamLimits(conn, GetSQLBeforeWhere(designSql) + QStringLiteral(" WHERE ") +
                                                     terms.join(QStringLiteral(" OR ")),
                                           params)) {
        if (chars <= 0)
            return 0;
        most = std::max(most, chars);
    }
    return most;
}

void LimitSearchBox(QLineEdit *box, db::Connection &conn, const QString &designSql, const QStringList &columns)
{
    BoundSearchBox(box, SearchKeyLimit(conn, designSql, columns));
}

void DesignGrid(ui::DataGrid *grid, const QList<ui::GridColumn> &columns, const QStringList &sumFields)
{
    if (!columns.isEmpty())
        grid->setColumns(columns);
    for (const QString &f : sumFields)
        grid->setFooterType(f, ui::FooterValueType::Sum);
}

void ApplyMasks(db::DataSet &ds, const QStringList &priceFields, const QStringList &countFields,
                const QStringList &moneyFields)
{
    for (const QString &f : priceFields)
        ds.setDisplayFormat(f, PriceSet);
    for (const QString &f : countFields)
        ds.setDisplayFormat(f, CountSet);
    for (const QString &f : moneyFields)
        ds.setDisplayFormat(f, MoneySet);
}

// ---- ListCommands ------------------------------------------------------------------------------

ListCommands::ListCommands(QWidget &window, QVBoxLayout *column)
    : m_frame(window), m_column(column), m_bar(NewBar(window))
{
}

QWidget *ListCommands::NewBar(QWidget &window)
{
    auto *bar = new QWidget(&window);
    bar->setObjectName(QStringLiteral("ttBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    return bar;
}

QToolButton *ListCommands::AddButton(QWidget *bar, const QString &name, const QString &caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    if (bar->layout())
        bar->layout()->addWidget(b);
    return b;
}

void ListCommands::CloseBar(QVBoxLayout *column, QWidget *bar)
{
    // The cast relies on the row layout NewBar gives the strip. The stretch goes in last to keep
    // the buttons packed at the left; a button added after it would land beyond the gap.
    static_cast<QHBoxLayout *>(bar->layout())->addStretch(1);
    column->addWidget(bar);
}

QToolButton *ListCommands::AddButton(const char *name, const char *caption)
{
    // Object names are plain Latin letters, while captions may hold Chinese and are read as UTF-8.
    return AddButton(m_bar, QString::fromLatin1(name), QString::fromUtf8(caption));
}

void ListCommands::Connect(QToolButton *b, const std::function<void()> &run, const Runner &runner)
{
    // Both functions are copied into the lambda, since Build passes temporaries. With the window
    // as context the connection ends when the window does. An empty runner, Build's default, means
    // the command runs unguarded.
    QObject::connect(b, &QToolButton::clicked, &m_frame, [run, runner] {
        if (runner)
            runner(run);
        else
            run();
    });
}

QAction *ListCommands::AddEntry(const char *name, const char *text, const char *shortcut, QToolButton *gate,
                                bool needShown)
{
    // Made with the first entry, so popup() stays null for a table without any.
    if (!m_popup) {
        m_popup = new QMenu(&m_frame);
        m_popup->setObjectName(QStringLiteral("PopupMenu"));
    }
    auto *a = new QAction(QString::fromUtf8(text), &m_frame);
    a->setObjectName(QString::fromLatin1(name));
    if (shortcut) {
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        // This context covers the widgets the action is added to and their children, so the
        // shortcut needs the addAction on the window as well as the menu's.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_frame.addAction(a);
    }
    m_popup->addAction(a);
    FollowCommand(a, gate->objectName());
    // The button is tested when the entry is triggered, not when it is made, so later changes of
    // its state count. Clicking it, instead of calling the command, takes the entry through the
    // same runner as the button.
    QObject::connect(a, &QAction::triggered, &m_frame, [gate, needShown] {
        if (ButtonActs(gate, needShown))
            gate->click();
    });
    return a;
}

void ListCommands::AddSeparator()
{
    // Needs the menu AddEntry creates. Build calls this ahead of the separated command's own
    // entry, so an earlier command must already have one.
    m_popup->addSeparator();
}

void ListCommands::EndBar()
{
    CloseBar(m_column, m_bar);
}

void ListCommands::AttachPopup(ui::DataGrid *grid)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pointer is copied at this moment, so attach only after Build has added entries; a
    // null copied earlier would stay null.
    QObject::connect(grid, &QWidget::customContextMenuRequested, &m_frame,
                     [grid, menu = m_popup](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

QAction *ListCommands::AddMoreMenu(QToolButton *moreButton, QMenu *&moreMenu, const QString &actionName)
{
    moreMenu = new QMenu(&m_frame);
    moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *a = moreMenu->addAction(QStringLiteral("表格列设置"));
    a->setObjectName(actionName);
    MarkRightsFree(a, QStringLiteral("writes only the grid's layout"));
    moreButton->setMenu(moreMenu);
    // Pressing the button opens the menu at once and does not trigger the button's own action.
    moreButton->setPopupMode(QToolButton::InstantPopup);
    return a;
}

// ---- ListBody ----------------------------------------------------------------------------------

ListBody::ListBody(QWidget &frame, QVBoxLayout *column, const QString &gridName, Shape shape) : m_frame(frame)
{
    QWidget *body = nullptr;
    QWidget *host = &frame;
    // host moves inward with each layer: the window for Panel, body for Row, Panel22 within body
    // for Framed. Panel1 is then created in whichever is innermost.
    if (shape != Shape::Panel) {
        body = new QWidget(&frame);
        row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        host = body;
    }
    QVBoxLayout *outerLayout = nullptr;
    if (shape == Shape::Framed) {
        outer = new QWidget(body);
        outer->setObjectName(QStringLiteral("Panel22"));
        outerLayout = new QVBoxLayout(outer);
        outerLayout->setContentsMargins(0, 0, 0, 0);
        host = outer;
    }
    Panel1 = new QWidget(host);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    grid = NewListGrid(Panel1, gridName);
    panelLayout->addWidget(grid, 1);
    // Without Panel22, outer is Panel1 itself, so SetLeftPane can move outer without asking for
    // the shape.
    if (outerLayout)
        outerLayout->addWidget(Panel1);
    else
        outer = Panel1;
    if (row) {
        row->addWidget(outer, 1);
        column->addWidget(body, 1);
    } else {
        column->addWidget(Panel1, 1);
    }
}

ListBody::~ListBody()
{
    // An exception leaving a destructor would end the program, so a failing close is swallowed and
    // the grid is still detached below. The grid must exist here, so this object has to go before
    // the window deletes its children.
    try {
        if (db::DataSet *ds = grid->dataSet())
            ds->close();
    } catch (...) {
    }
    grid->setDataSet(nullptr);
}

QSplitter *ListBody::SetLeftPane(QWidget *pane, const QList<int> &sizes, bool paneCollapsible)
{
    auto *split = new QSplitter(Qt::Horizontal, &m_frame);
    split->setObjectName(QStringLiteral("Splitter1"));
    // Needs the row, so it is not for Shape::Panel. outer leaves the row before the splitter takes
    // it over, and the splitter then fills its place.
    row->removeWidget(outer);
    split->addWidget(pane);
    split->addWidget(outer);
    // Index 1 is outer and index 0 the pane, by the order they were added; the collapse rule and
    // the sizes depend on that order too.
    split->setStretchFactor(1, 1);
    if (!paneCollapsible)
        split->setCollapsible(0, false);
    split->setSizes(sizes);
    row->addWidget(split, 1);
    return split;
}

// ---- ListSearch --------------------------------------------------------------------------------

ListSearch::ListSearch(QWidget *parent, const QString &likeText, const QString &searchText,
                       std::function<void()> fill, std::function<void()> search)
    : QObject(parent), m_fill(std::move(fill)), m_search(std::move(search))
{
    cbbField = new TDropDownComboBox(parent);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    edtKey = new QLineEdit(parent);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    cbxLike = new QCheckBox(likeText, parent);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QToolButton(parent);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(searchText);

    cbbField->installEventFilter(this);
    // Closed to typing, and to an input method's text alike.
    ui::SetPickOnly(cbbField);
    edtKey->installEventFilter(this);
    TfrmBase::KeepEnterKey(edtKey);
    connect(cbbField, &TDropDownComboBox::dropDown, this, &ListSearch::Refill);
    connect(btnSearch, &QToolButton::clicked, this, [this] { m_search(); });
}

void ListSearch::AddField(const QString &caption, const QString &column)
{
    cbbField->addSearchField(caption, column);
}

void ListSearch::LimitKeyBy(std::function<int(const QString &column)> limitOf)
{
    m_limitOf = std::move(limitOf);
    // Connected only here, so a search without this call keeps its text unbounded. A field already
    // chosen gets its bound at the next change of choice.
    connect(cbbField, &QComboBox::currentIndexChanged, this, &ListSearch::FieldChosen);
}

void ListSearch::FieldChosen()
{
    int most = 0;
    if (m_limitOf && HasField()) {
        const QString column = FieldName();
        // Answers are kept per column, 0 included, so a column without a limit is not asked about
        // again either.
        auto it = m_limits.constFind(column);
        if (it == m_limits.constEnd())
            it = m_limits.insert(column, m_limitOf(column));
        most = it.value();
    }
    // With no field chosen most is still 0, which lifts the bound left by the previous field.
    BoundSearchBox(edtKey, most);
}

bool ListSearch::HasField() const
{
    return !cbbField->currentText().trimmed().isEmpty() && cbbField->currentIndex() >= 0;
}

QString ListSearch::FieldName() const
{
    return cbbField->currentData().value<TFieldObj>().FEnName.trimmed();
}

void ListSearch::Refill()
{
    cbbField->refill(m_fill);
}

bool ListSearch::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(ev)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (obj == cbbField) {
            if (enter)
                edtKey->setFocus();
            // True also stops the arrows and F4 sent to the list, not just characters.
            return true;  // the field list cannot be typed into
        }
        if (obj == edtKey && enter) {
            // Enter in the search text searches, as the search button does.
            m_search();
            // The key ends here, so the line edit does not handle the same Enter again.
            return true;
        }
    }
    return QObject::eventFilter(obj, ev);
}
