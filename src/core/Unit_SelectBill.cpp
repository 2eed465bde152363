/*
 * Lets the operator tick bills of one partner in a grid and leaves the ticked rows for the caller
 * to read. ShowMe stores the kind, searches, fits the window to the columns and then blocks in the
 * modal loop. The query button, Enter in a date box and a click on a column title all come back to
 * Search, which builds the statement from the kind, partner, dates and sort fields and reopens
 * dm->fdSelectBill. That query belongs to the data module and is not closed with the window, so
 * the rows can still be read once ShowMe has returned.
 */
#include "Unit_SelectBill.h"

#include "Common.h"
#include "core/rules/Formats.h"
#include "Globals.h"
#include "MsgBox.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_SelectDBill.h"
#include "core/rules/BillPickers.h"
#include "core/rules/Fields.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// Every amount is summed, the discount and the amount due as well.
const fields::Layout &billColumns()
{
    // Built once, on the first call. The constructor takes three lists from it: columns gives the
    // grid its order and captions, moneyFields the fields that get the money mask, sumFields those
    // totalled in the footer.
    static const fields::Layout l = fields::Lay({{"BILLCODE"},
                                                 {"BILLKIND"},
                                                 {"DDATE"},
                                                 {"BILLMAN"},
                                                 {"CUSCODE"},
                                                 {"CUSNAME"},
                                                 {"NOMONEY"},
                                                 {"GETEDMONEY", "已收付款金额"},
                                                 {"BILLMONEY"},
                                                 fields::Column("YHMONEY").summed(),
                                                 fields::Column("YSMONEY", "应收付款金额").summed()});
    return l;
}

} // namespace

TfrmSelectBill::TfrmSelectBill(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSelectBill"));
    setWindowTitle(QStringLiteral("单据选择（双击选择）"));
    resize(1000, 560);
    // Enter searches in the date boxes and chooses in the grid; it never moves between controls.
    setEnterMovesFocus(false);

    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *lb1 = new QLabel(QStringLiteral("开始"), this);
    lb1->setObjectName(QStringLiteral("Label1"));
    dDate1 = billpicker::NewDateBox(this, "dDate1");
    auto *lb2 = new QLabel(QStringLiteral("结束"), this);
    lb2->setObjectName(QStringLiteral("Label2"));
    dDate2 = billpicker::NewDateBox(this, "dDate2");
    lb1->setBuddy(dDate1);
    lb2->setBuddy(dDate2);
    btnQuery = billpicker::NewButton(this, QStringLiteral("查询"), "btnQuery");
    btnSelect = billpicker::NewButton(this, QStringLiteral("选择"), "btnSelect");
    bar->addWidget(lb1);
    bar->addWidget(dDate1);
    bar->addWidget(lb2);
    bar->addWidget(dDate2);
    bar->addWidget(btnQuery);
    bar->addStretch(1);
    bar->addWidget(btnSelect);
    outer->addLayout(bar);

    db::Query &q = dm->fdSelectBill;
    for (const QString &f : billColumns().moneyFields)
        q.setDisplayFormat(f, MoneySet);
    DBGrid = new ui::DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setDataSet(&q);
    QList<ui::GridColumn> cols;
    for (const auto &[field, caption] : billColumns().columns)
        cols.append({field, caption});
    DBGrid->setColumns(cols);
    // Comes after setDataSet because ShowRowTicks connects to the model and selection model the
    // grid has at that moment.
    billpicker::ShowRowTicks(DBGrid);
    DBGrid->setFooterVisible(true);
    for (const QString &f : billColumns().sumFields)
        DBGrid->setFooterType(f, ui::FooterValueType::Sum);
    DBGrid->setEmptyText(QStringLiteral("没有未结算的单据"));
    DBGrid->horizontalHeader()->setSectionsClickable(true);
    // No arrow yet: m_sortField is empty until a title is clicked, and SortBy switches the
    // indicator on.
    DBGrid->horizontalHeader()->setSortIndicatorShown(false);
    outer->addWidget(DBGrid, 1);

    setTabOrder(dDate1, dDate2);
    setTabOrder(dDate2, btnQuery);
    setTabOrder(btnQuery, DBGrid);
    setTabOrder(DBGrid, btnSelect);
    billpicker::RouteEnterKeys(this, {dDate1, dDate2}, {btnQuery, btnSelect}, [this] { btnQueryClick(); });

    connect(btnQuery, &QPushButton::clicked, this, &TfrmSelectBill::btnQueryClick);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectBill::btnSelectClick);
    connect(DBGrid, &ui::DataGrid::rowEnterPressed, this, [this] { btnSelectClick(); });
    connect(DBGrid, &ui::DataGrid::rowDoubleClicked, this, [this](int row) {
        // The double-clicked bill is chosen, whether its first click ticked or unticked it.
        DBGrid->selectionModel()->select(DBGrid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        btnSelectClick();
    });
    connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { SortBy(DBGrid->fieldAt(logical)); });

    FisSelect = false;
    const QDate today = QDate::currentDate();
    dDate1->setDate(QDate(today.year(), today.month(), 1));
    dDate2->setDate(GetMonthEnd(today));
    DBGrid->setFocus();
}

TfrmSelectBill::~TfrmSelectBill()
{
    // The dataset lives in the data module: the grid lets go of it first.
    DBGrid->setDataSet(nullptr);
}

// The order matters: Search sizes the columns to the rows, FitToColumns adds up those widths, and
// exec() returns only when the window closes. After a failed search the window still opens, with
// an empty grid.
void TfrmSelectBill::ShowMe(const QString &strBillType)
{
    FstrBillType = strBillType.trimmed();
    Search();
    FitToColumns();
    exec();
}

// With 1366 x 728 available, a current size of 1000 x 560, a content width of 1500 and a frame of
// 8 left, right and below and 31 above, the width is min(1500, 1350) = 1350 and the height
// min(560, 689) = 560. The lower bound of 1 keeps the size valid when the frame alone fills the
// rectangle.
QSize TfrmSelectBill::OpeningSize(const QRect &available, const QSize &current, int contentWidth,
                                  const QMargins &frame)
{
    return QSize(std::max(1, std::min(contentWidth, available.width() - frame.left() - frame.right())),
                 std::max(1, std::min(current.height(), available.height() - frame.top() - frame.bottom())));
}

void TfrmSelectBill::FitToColumns()
{
    // The columns as sized to their contents, and around them the grid's own edges (frame, row
    // header, a vertical scroll bar) and the window's margins: widths the hidden window does not
    // have laid out yet are not read.
    int columns = 0;
    for (int c = 0; c < DBGrid->horizontalHeader()->count(); ++c)
        if (!DBGrid->isColumnHidden(c))
            columns += DBGrid->columnWidth(c);
    ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    const int edges = 2 * DBGrid->frameWidth() +
                      (DBGrid->verticalHeader()->isHidden() ? 0 : DBGrid->verticalHeader()->sizeHint().width()) +
                      DBGrid->verticalScrollBar()->sizeHint().width();
    // For example, margins of 9 + 9, edges of 2 + 26 + 17 and columns of 900 need 963, unless the
    // controls' own minimum is wider.
    const int need = std::max(minimumSizeHint().width(), margins.left() + margins.right() + edges + columns);
    // The frame the window system puts around the window, as far as it is known before showing.
    create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QScreen *s = screen();
    if (!s)
        return;
    // Where it opens is the dialog's placing, within the screen as well.
    resize(OpeningSize(s->availableGeometry(), size(), need, frame));
}

void TfrmSelectBill::Search()
{
    db::Query &q = dm->fdSelectBill;
    // Ticks are remembered by bill code, not by row, since a new order or date range moves the
    // rows. They have to be read before the query is closed.
    QSet<QString> ticked;
    if (q.isOpen())
        for (int r : SelectedRows())
            ticked.insert(q.value(r, QStringLiteral("BILLCODE")).asString().trimmed());
    try {
        const pickers::Statement s = pickers::UnsettledBillsStatement(FstrBillType, FCusCode, dDate1->date(),
                                                                      dDate2->date(), m_sortField, m_sortDescending);
        q.close();
        q.setSql(s.sql);
        for (const auto &p : s.params)
            q.setParam(p.first, p.second);
        q.open();
        q.fetchAll();
    } catch (const std::exception &e) {
        // Closing drops the rows and their ticks with them; the next search finds the query closed
        // and starts with nothing ticked.
        q.close();
        ErrMsg(ExceptionText(e));
        return;
    }
    AutoColWidth(DBGrid);
    if (ticked.isEmpty())
        return;
    // Select adds each row to those already ticked. A remembered bill outside the new date range
    // is simply not found again.
    for (int r = 0; r < q.recordCount(); ++r)
        if (ticked.contains(q.value(r, QStringLiteral("BILLCODE")).asString().trimmed()))
            DBGrid->selectionModel()->select(DBGrid->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TfrmSelectBill::SortBy(const QString &field)
{
    const QString f = field.trimmed().toUpper();
    // The name goes on into the statement, so only the columns listed for it are let through; a
    // click on another title changes nothing.
    if (f.isEmpty() || !pickers::UnsettledBillColumns().contains(f))
        return;
    // Compared with the old field before that is replaced. Clicking BILLMONEY sorts ascending,
    // again descending; DDATE after that starts ascending.
    m_sortDescending = (f == m_sortField) ? !m_sortDescending : false;
    m_sortField = f;
    Search();
    QHeaderView *h = DBGrid->horizontalHeader();
    const int col = DBGrid->dataModel()->columnOf(f);
    if (col >= 0) {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(col, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

QList<int> TfrmSelectBill::SelectedRows() const
{
    return DBGrid->selectedRows();
}

void TfrmSelectBill::btnQueryClick()
{
    Search();
}

void TfrmSelectBill::btnSelectClick()
{
    // Existing ticks are taken as they are, and the current row is not added to them. With none,
    // the grid's current row counts, then the dataset's record number, raised to 0 if negative.
    if (SelectedRows().isEmpty()) {
        int row = DBGrid->currentRow();
        if (row < 0 && dm->fdSelectBill.isOpen() && !dm->fdSelectBill.isEmpty())
            row = std::max(dm->fdSelectBill.recNo(), 0);
        if (row >= 0)
            DBGrid->selectionModel()->select(DBGrid->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Set before done(), which ends the exec() in ShowMe; closing the window in another way leaves
    // it false.
    FisSelect = true;
    done(QDialog::Accepted);
}
