/*
 * Supplies the parts the bill pickers share and a picker with two grids, bills above and the lines
 * of the current bill below. The billpicker functions make date boxes and buttons, route Enter and
 * turn a grid's row header into tick boxes. In TfrmSelectBillLines, showing the window sets the
 * dates and runs Search; the head that becomes current then brings in its lines through LoadLines.
 * m_linesOf holds the code of the bill whose lines are loaded and keeps the two grids in step up
 * to the final check in btnOKClick. A derived class such as TfrmSelectDBill supplies the
 * statements, and the fields they read must be set before the window is shown.
 */
#include "Unit_SelectDBill.h"

#include "Common.h"
#include "core/rules/Formats.h"
#include "Globals.h"
#include "MsgBox.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The row header of a grid whose selected rows are its ticked rows: it paints a tick box per row
// and toggles the row on a click.
class RowTickHeader : public QHeaderView
{
public:
    explicit RowTickHeader(QTableView *view) : QHeaderView(Qt::Vertical, view), m_view(view)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        // The section size of a vertical header is the row height of its table, so this makes the
        // grid's rows 22 pixels high as well.
        setDefaultSectionSize(22);
        setHighlightSections(false);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setWidth(26);
        return s;
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        p->save();
        p->fillRect(rect, palette().color(QPalette::Button));
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        QStyleOptionButton box;
        box.initFrom(this);
        // The box shrinks with low rows: a height of 22 gives min(16, 18) = 16, a height of 14
        // gives 10. In a 26 x 22 section at the origin the centre is (12, 10), so the box starts
        // at (4, 2).
        const int side = std::min(16, rect.height() - 4);
        box.rect = QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        // Asks the grid's selection, not the header's own, which ShowRowTicks keeps apart and
        // which says nothing about ticks.
        const bool ticked = m_view->selectionModel() && m_view->selectionModel()->isRowSelected(logicalIndex, {});
        box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, this);
        p->restore();
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const int row = logicalIndexAt(e->position().toPoint());
        if (row < 0 || !m_view->model() || !m_view->selectionModel()) {
            e->ignore();
            return;
        }
        const QModelIndex i = m_view->model()->index(row, 0);
        // Toggle flips this row and leaves the other ticks alone. The row is then made current
        // with NoUpdate, as moving there must not change the selection a second time.
        m_view->selectionModel()->select(i, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    // Qt delivers the second press of a quick pair as a double click. Treated as a press, two fast
    // clicks tick and untick the row instead of losing one.
    void mouseDoubleClickEvent(QMouseEvent *e) override { mousePressEvent(e); }

private:
    QTableView *m_view;
};

// Typing in a tick grid would jump to a matching row and tick it on the way: only Space ticks.
class NoTypeAhead : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            // "a" is printable and is swallowed. The arrow keys carry no text and Enter carries a
            // control character, so both still reach the grid.
            if (k->key() != Qt::Key_Space && !k->text().isEmpty() && k->text().at(0).isPrint())
                return true;
        }
        return QObject::eventFilter(obj, e);
    }
};

// Yes/no columns (the audit state) in words rather than "True" and "False".
class YesNoDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills in the text first; replacing it before that call would be
        // overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const db::Value v = index.data(db::DataSetModel::ValueRole).value<db::Value>();
        if (v.type() == db::FieldType::Boolean)
            option->text = db::TruthWord(v.asBool());
    }
};

// The display masks of the heads' and lines' numbers, by the names the statements give them.
void setMasks(db::DataSet &ds)
{
    // The names are Chinese literals and need fromUtf8; a Latin-1 conversion would produce names
    // that match no column.
    for (const char *f : {"订货数量", "已交货数量", "组装数量", "所需数量", "单据数量", "数量"})
        ds.setDisplayFormat(QString::fromUtf8(f), CountSet);
    for (const char *f : {"单价", "折后价", "成本单价"})
        ds.setDisplayFormat(QString::fromUtf8(f), PriceSet);
    for (const char *f : {"单据金额", "优惠金额", "应收付款金额", "物流费用", "成本金额", "金额", "应结算金额",
                          "已结算金额"})
        ds.setDisplayFormat(QString::fromUtf8(f), MoneySet);
}

bool hasRows(const db::DataSet &ds)
{
    // The order of the test matters: a closed dataset is never asked whether it is empty.
    return ds.isOpen() && !ds.isEmpty();
}

void openStatement(db::Query &q, const pickers::Statement &s)
{
    // The old result is closed before the text changes, and the parameters follow the text they
    // belong to. Errors pass to the caller, which closes the query and shows the message.
    q.close();
    q.setSql(s.sql);
    for (const auto &p : s.params)
        q.setParam(p.first, p.second);
    q.open();
}

// Enter in the date boxes and on the buttons (see RouteEnterKeys).
class EnterKeys : public QObject
{
public:
    EnterKeys(QWidget *form, QList<QDateEdit *> dates, std::function<void()> search)
        : QObject(form), m_dates(std::move(dates)), m_search(std::move(search))
    {
    }

    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // Both the main Enter key and the one on the keypad count. With Ctrl or Alt held the key
        // goes on to the control, with Shift it is still taken.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (auto *b = qobject_cast<QPushButton *>(obj)) {
            if (b->isEnabled())
                b->click();
            return true;
        }
        for (QDateEdit *d : std::as_const(m_dates))
            if (obj == d || obj->parent() == d) {
                // Turns what has been typed so far into the box's date; without it the search
                // would read the date from before the typing.
                d->interpretText();
                if (m_search)
                    m_search();
                return true;
            }
        return false;
    }

private:
    QList<QDateEdit *> m_dates;
    std::function<void()> m_search;
};

} // namespace

namespace billpicker {

QPushButton *NewButton(QWidget *form, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, form);
    b->setObjectName(QLatin1String(name));
    // In a dialog Qt makes push buttons auto-default, and Enter pressed elsewhere could then click
    // one of them.
    b->setAutoDefault(false);
    return b;
}

QDateEdit *NewDateBox(QWidget *form, const char *name)
{
    auto *d = new QDateEdit(form);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(fmt::kDateFormat);
    d->setCalendarPopup(true);
    return d;
}

void RouteEnterKeys(QWidget *form, const QList<QDateEdit *> &dates, const QList<QPushButton *> &buttons,
                    std::function<void()> search)
{
    // The filter is a child of the form and lives as long as it does. With an empty search, Enter
    // in a date box only takes over the typed date.
    auto *keys = new EnterKeys(form, dates, std::move(search));
    for (QDateEdit *d : dates) {
        d->installEventFilter(keys);
        // The typed text goes to the box's own line edit.
        if (auto *edit = d->findChild<QLineEdit *>())
            edit->installEventFilter(keys);
    }
    for (QPushButton *b : buttons)
        b->installEventFilter(keys);
}

void ShowRowTicks(ui::DataGrid *grid)
{
    grid->setSelectionMode(QAbstractItemView::MultiSelection);
    auto *header = new RowTickHeader(grid);
    // The header keeps a selection of its own: a header resets its selection when the rows are
    // reloaded, and the grid's must survive that (it is reset, with the current row set again,
    // by the grid itself).
    header->setModel(grid->model());
    // Qt accepts a selection model only if it works on the view's own model, so the header has to
    // be given the grid's model first.
    header->setSelectionModel(new QItemSelectionModel(grid->model(), header));
    grid->setVerticalHeader(header);
    header->show();
    grid->installEventFilter(new NoTypeAhead(grid));
    // A tick changes the grid's selection, not the header's, so the header would not repaint by
    // itself. The connection is to the present selection model; if the grid were given another
    // one, the boxes would go stale.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, header,
                     [header] { header->viewport()->update(); });
}

} // namespace billpicker

// ---- TfrmSelectBillLines -----------------------------------------------------------------------

TfrmSelectBillLines::TfrmSelectBillLines(const QString &name, const QString &caption, const char *fromName,
                                         const char *toName, QWidget *parent)
    : TfrmBase(parent), FDQuery1(std::make_unique<db::Query>(dm->fdCon)),
      fdQuery2(std::make_unique<db::Query>(dm->fdCon))
{
    setObjectName(name);
    FDQuery1->setObjectName(QStringLiteral("FDQuery1"));
    fdQuery2->setObjectName(QStringLiteral("fdQuery2"));
    setWindowTitle(caption);
    resize(1000, 620);
    // Enter searches in the date boxes and confirms in the grids (RouteEnterKeys, the grids' signals);
    // it never moves between the controls here.
    setEnterMovesFocus(false);

    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *lbFrom = new QLabel(QStringLiteral("开始"), this);
    lbFrom->setObjectName(QStringLiteral("Label1"));
    m_from = billpicker::NewDateBox(this, fromName);
    auto *lbTo = new QLabel(QStringLiteral("结束"), this);
    lbTo->setObjectName(QStringLiteral("Label2"));
    m_to = billpicker::NewDateBox(this, toName);
    lbFrom->setBuddy(m_from);
    lbTo->setBuddy(m_to);
    btnQuery = billpicker::NewButton(this, QStringLiteral("查询"), "btnQuery");
    btnSelectAll = billpicker::NewButton(this, QStringLiteral("全选"), "btnSelectAll");
    btnSelectNone = billpicker::NewButton(this, QStringLiteral("全不选"), "btnSelectNone");
    btnOK = billpicker::NewButton(this, QStringLiteral("确定(&S)"), "btnOK");
    for (QWidget *w : {static_cast<QWidget *>(lbFrom), static_cast<QWidget *>(m_from),
                       static_cast<QWidget *>(lbTo), static_cast<QWidget *>(m_to),
                       static_cast<QWidget *>(btnQuery)})
        bar->addWidget(w);
    bar->addSpacing(24);
    bar->addWidget(btnSelectAll);
    bar->addWidget(btnSelectNone);
    bar->addStretch(1);
    bar->addWidget(btnOK);
    outer->addLayout(bar);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    DBGrid = new ui::DataGrid(split);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setDataSet(FDQuery1.get());
    // One head at a time, because the lower grid shows the lines of a single bill.
    DBGrid->setMultiSelect(false);
    DBGrid->setEmptyText(QStringLiteral("本期间没有单据"));
    DBGrid->setItemDelegate(new YesNoDelegate(DBGrid));
    DBGridDetail = new ui::DataGrid(split);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    DBGridDetail->setDataSet(fdQuery2.get());
    DBGridDetail->setEmptyText(QStringLiteral("没有明细"));
    billpicker::ShowRowTicks(DBGridDetail);
    split->addWidget(DBGrid);
    split->addWidget(DBGridDetail);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    outer->addWidget(split, 1);

    setTabOrder(m_from, m_to);
    setTabOrder(m_to, btnQuery);
    setTabOrder(btnQuery, DBGrid);
    setTabOrder(DBGrid, DBGridDetail);
    setTabOrder(DBGridDetail, btnSelectAll);
    setTabOrder(btnSelectAll, btnSelectNone);
    setTabOrder(btnSelectNone, btnOK);

    billpicker::RouteEnterKeys(this, {m_from, m_to}, {btnQuery, btnSelectAll, btnSelectNone, btnOK},
                               [this] { btnQueryClick(); });

    connect(btnQuery, &QPushButton::clicked, this, &TfrmSelectBillLines::btnQueryClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmSelectBillLines::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TfrmSelectBillLines::btnSelectNoneClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectBillLines::btnOKClick);
    connect(DBGrid, &ui::DataGrid::currentRowChanged, this, [this] { currentHeadChanged(); });
    // A double click or Enter on a head confirms the lines ticked below. In the lines grid only
    // Enter is connected.
    connect(DBGrid, &ui::DataGrid::rowDoubleClicked, this, [this] { btnOKClick(); });
    connect(DBGrid, &ui::DataGrid::rowEnterPressed, this, [this] { btnOKClick(); });
    connect(DBGridDetail, &ui::DataGrid::rowEnterPressed, this, [this] { btnOKClick(); });

    DBGrid->setFocus();
}

TfrmSelectBillLines::~TfrmSelectBillLines()
{
    // The grids go with the window; they must not outlive their datasets' signals.
    DBGrid->setDataSet(nullptr);
    // The queries are members and are destroyed right after this body, while the grids are child
    // widgets that the QWidget base deletes later. A grid still attached would point to a
    // destroyed dataset in between.
    DBGridDetail->setDataSet(nullptr);
}

void TfrmSelectBillLines::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimised window;
    // running FormShow then would reset the dates and the ticks.
    if (!e->spontaneous())
        FormShow();
}

void TfrmSelectBillLines::FormShow()
{
    // The dates come before prepareShow() and Search(), since a head statement may read them.
    const QDate today = QDate::currentDate();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(GetMonthEnd(today));
    setWindowState(windowState() | Qt::WindowMaximized);
    DBGrid->setFontSize(FontSize);
    setMasks(*FDQuery1);
    setMasks(*fdQuery2);
    FIsSelect = false;
    try {
        prepareShow();
    } catch (const std::exception &ex) {
        ErrMsg(ExceptionText(ex));
        return;
    }
    Search();
}

void TfrmSelectBillLines::Search()
{
    // The lines go first, so none of the previous bill stay visible if the heads fail to load.
    // With m_linesOf empty, the first head that becomes current counts as new and its lines are
    // loaded.
    fdQuery2->close();
    m_linesOf.clear();
    try {
        openStatement(*FDQuery1, headStatement());
    } catch (const std::exception &ex) {
        FDQuery1->close();
        ErrMsg(ExceptionText(ex));
        return;
    }
    AutoColWidth(DBGrid);
    // The grid makes the first head current as it loads; the lines follow it (or come here when
    // that head's lines were already loaded).
    if (m_linesOf.isEmpty() || m_linesOf != CurrentBillCode())
        LoadLines();
}

void TfrmSelectBillLines::LoadLines()
{
    const QString code = CurrentBillCode();
    fdQuery2->close();
    m_linesOf.clear();
    if (code.isEmpty())
        return;
    try {
        openStatement(*fdQuery2, lineStatement(code));
        fdQuery2->fetchAll();
    } catch (const std::exception &ex) {
        fdQuery2->close();
        ErrMsg(ExceptionText(ex));
        return;
    }
    // Recorded only after a complete load. After an error it stays empty and matches no bill, so
    // btnOKClick refuses and the next change of head tries again.
    m_linesOf = code;
    DBGridDetail->setColumnVisible(costColumn(), false);
    AutoColWidth(DBGridDetail);
    // Ticks are row selections, so those of the previous bill must not carry over to rows of this
    // one.
    DBGridDetail->clearSelection();
    if (tickAllLines())
        DBGridDetail->selectAllRows();
}

// A reload discards the operator's ticks, so a signal that leaves the same head current does
// nothing while its lines are open.
void TfrmSelectBillLines::currentHeadChanged()
{
    // Keys, clicks and a new search all end here: the lines always belong to the current head.
    if (CurrentBillCode() != m_linesOf || !fdQuery2->isOpen())
        LoadLines();
}

QString TfrmSelectBillLines::CurrentBillCode() const
{
    if (!hasRows(*FDQuery1))
        return {};
    // The grid may have no current row yet although the heads are loaded; the dataset's record
    // number then decides, raised to 0 if negative. An empty result means that there is no head.
    int row = DBGrid->currentRow();
    if (row < 0)
        row = std::max(FDQuery1->recNo(), 0);
    return FDQuery1->value(row, QStringLiteral("单据编号")).asString().trimmed();
}

QList<int> TfrmSelectBillLines::SelectedLines() const
{
    return DBGridDetail->selectedRows();
}

void TfrmSelectBillLines::btnQueryClick()
{
    Search();
}

void TfrmSelectBillLines::btnSelectAllClick()
{
    // Does nothing while no lines are loaded, for instance after a failed load.
    if (hasRows(*fdQuery2))
        DBGridDetail->selectAllRows();
}

void TfrmSelectBillLines::btnSelectNoneClick()
{
    if (hasRows(*fdQuery2))
        DBGridDetail->clearSelection();
}

void TfrmSelectBillLines::btnOKClick()
{
    if (!hasRows(*FDQuery1)) {
        WarnMsg(noHeadsMessage());
        return;
    }
    // Confirming needs loaded lines, at least one tick, and lines that belong to the current head.
    // If the current head is B2 while m_linesOf is still B1, the ticks are refused and the window
    // stays open with a warning.
    if (hasRows(*fdQuery2) && !SelectedLines().isEmpty() && m_linesOf == CurrentBillCode()) {
        FIsSelect = true;
        done(QDialog::Accepted);
        return;
    }
    WarnMsg(noLinesMessage());
}

// ---- TfrmSelectDBill ---------------------------------------------------------------------------

TfrmSelectDBill::TfrmSelectDBill(QWidget *parent)
    : TfrmSelectBillLines(QStringLiteral("frmSelectDBill"), QStringLiteral("相关单据选择"), "date1", "date2", parent)
{
    // Must be set before the window is shown: headStatement() reads both, first from FormShow by
    // way of prepareShow().
    date1 = dateFrom();
    date2 = dateTo();
}

void TfrmSelectDBill::prepareShow()
{
    // Only the statement texts are taken here and nothing is queried, so the line statement needs
    // no bill code yet.
    strSQL = headStatement().sql;
    strSQL2 = lineStatement(QString()).sql;
}

pickers::Statement TfrmSelectDBill::headStatement() const
{
    // The dates are read from the boxes at each call, so every search uses what they show at that
    // moment.
    return pickers::SourceHeadStatement(FstrBillType, FstrOrderKind, FstrCusCode, date1->date(), date2->date());
}

pickers::Statement TfrmSelectDBill::lineStatement(const QString &billCode) const
{
    // The lines depend on the kind and the bill code alone; the date range has done its work in
    // choosing the heads.
    return pickers::SourceLineStatement(FstrBillType, billCode);
}
