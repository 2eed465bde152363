/*
 * Lists the partners on the left and edits one price column for the current partner on the right.
 * A row change in DBGrid1 runs LoadPrices, which has Sheet refill the in-memory table
 * dm->fmCustomPrice; TCustomPriceModel follows that table's signals and resets the grid. A typed
 * price passes PriceDelegate's checks, then setData, then Sheet.SetPrice, and btnSaveClick hands
 * the sheet to the database. Because the sheet, model and grid share one table, an open cell
 * editor must be committed before the table is reloaded, saved or deleted.
 */
#include "masterdata/Unit_CustomPrice.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Query.h"
#include "platform/keys/CellTyping.h"
#include "platform/ui/NumberKeys.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace masterdata;

namespace {

// The field name finds the value in the table and, in upper case, the operator's caption. The
// title is the UTF-8 caption used when there is none. The price flag chooses mask and right
// alignment only; it does not make a column editable, as SpOutPrice shows.
struct PriceColumn
{
    const char *field;
    const char *title;
    bool price;
};

// The price grid's columns; only the partner's price is edited.
constexpr PriceColumn kPriceColumns[] = {
    {"SpCode", "商品编码", false},   {"SpName", "商品名称", false},   {"SpKG", "规格型号", false},
    {"SpDw", "计量单位", false},     {"SpPinPai", "品牌", false},     {"SpColor", "颜色", false},
    {"SpOutPrice", "预设售价", true}, {"CusPrice", "该客户销售价", true},
};
constexpr int kColumnCount = int(std::size(kPriceColumns));
// The editable column is found by position: eight entries give index 7. CusPrice must therefore
// stay the last entry, or another column would take the edits.
constexpr int kCusPriceColumn = kColumnCount - 1;

// The operator's captions of the goods table's columns (SYSFIELDINFO rows of ZLSPINFO, the last
// one of a column winning), by upper-case column name.
QHash<QString, QString> goodsCaptions()
{
    QHash<QString, QString> out;
    try {
        const db::DataSet &c = dm->fdMemField;
        if (!c.isOpen())
            return out;
        const int fTable = c.fieldIndex(QStringLiteral("FTABLENAME"));
        const int fField = c.fieldIndex(QStringLiteral("FFIELDNAME"));
        const int fShow = c.fieldIndex(QStringLiteral("SHOWNAME"));
        // A negative index means the column is missing, and the value reads below need all three.
        if (fTable < 0 || fField < 0 || fShow < 0)
            return out;
        for (int r = 0; r < c.recordCount(); ++r) {
            if (c.value(r, fTable).asString().trimmed().compare(QLatin1String("ZLSPINFO"), Qt::CaseInsensitive) != 0)
                continue;
            const QString show = c.value(r, fShow).asString().trimmed();
            // A blank caption is skipped, so it neither hides the designed title nor replaces an
            // earlier caption of the same column.
            if (!show.isEmpty())
                out.insert(c.value(r, fField).asString().trimmed().toUpper(), show);
        }
    } catch (const std::exception &) {
        // Captions are a courtesy: the designed ones stay.
    }
    return out;
}

// A price as typed into the grid. The comma and the minus reach the strict reader ("1,234" is a
// price, "1,5" none), and a text that is no price, has a fifth decimal or is below zero ("-5") is
// refused naming its line, the cell keeping the price it had: a minus is never dropped, which
// would store 5 for "-5".
class PriceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A QLineEdit is enough here because the base delegate moves its text in and out through the
    // widget's user property.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("edtPrice"));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui::FilterNumberKeys(e);
        return e;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The trimmed copy serves the checks only. The base class reads the editor again, so
        // setData trims once more. An empty text skips the checks and is turned down by setData
        // without a message.
        const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
        if (!text.isEmpty()) {
            // Rows count from 0, the message from 1: index row 2 reads "第3行". The designed title
            // is used even when the operator has another caption for the column.
            const QString where = QStringLiteral("第%1行【%2】的内容")
                                      .arg(index.row() + 1)
                                      .arg(QString::fromUtf8(kPriceColumns[kCusPriceColumn].title));
            const auto price = db::Decimal4::parseTyped(text);
            if (!price) {
                WarnMsg(db::TypedNumberRefusal(where, text));
                // Returning before the base call means setData never runs for a refused text.
                return;
            }
            if (price->isNegative()) {
                WarnMsg(where + QStringLiteral("“%1”不能为负数。").arg(text));
                return;
            }
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// The price table as the grid shows it: masks on the two prices, the read-only columns shaded,
// edits of the partner's price handed to the sheet (which marks the price as set).
class TCustomPriceModel : public QAbstractTableModel
{
public:
    // Sheet and table are held by reference, so both must exist whenever the model is used. The
    // model keeps no copy of the rows; the four connections below are how the views learn of
    // changes.
    TCustomPriceModel(CustomPriceSheet &sheet, db::MemTable &table, QObject *parent)
        : QAbstractTableModel(parent), m_sheet(sheet), m_t(table)
    {
        connect(&m_t, &db::DataSet::rowsReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
        // The table may still count its rows at this signal, so m_closing makes rowCount answer 0
        // within the reset and the views let go of the rows before the data goes.
        connect(&m_t, &db::DataSet::aboutToClose, this, [this] {
            beginResetModel();
            m_closing = true;
            endResetModel();
        });
        connect(&m_t, &db::DataSet::opened, this, [this] {
            beginResetModel();
            m_closing = false;
            endResetModel();
        });
        // The range check drops a signal for a row the views do not know, which includes each row
        // while the table is closing.
        connect(&m_t, &db::DataSet::rowChanged, this, [this](int row) {
            if (row >= 0 && row < rowCount())
                Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1));
        });
    }

    void setCaptions(const QHash<QString, QString> &captions)
    {
        m_captions = captions;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent has no children, as the table is flat. The closing flag is tested as well
        // as isOpen because the table can still be open during aboutToClose.
        return parent.isValid() || m_closing || !m_t.isOpen() ? 0 : m_t.recordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index kept from before a close or a shorter reload yields nothing instead of a read
        // past the last record.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const PriceColumn &c = kPriceColumns[index.column()];
        switch (role) {
        case Qt::DisplayRole: {
            // The mask is for display only; the edit role below bypasses it, so digits the mask
            // may hide are not lost when an editor opens.
            const db::Value v = value(index);
            return c.price ? db::DataSetModel::displayText(v, PriceSet) : v.asString();
        }
        case Qt::EditRole: {
            // The exact price, so an unchanged edit changes nothing.
            const db::Value v = value(index);
            return v.isNull() ? QString() : v.asDecimal().toString();
        }
        case Qt::TextAlignmentRole:
            return int((c.price ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (index.column() != kCusPriceColumn)
                return QColor(0xEE, 0xEE, 0xEE);
            return {};
        default: return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Only an edit of the partner's price is accepted; the preset price stays read-only even
        // for a caller that ignores flags.
        if (!index.isValid() || role != Qt::EditRole || index.column() != kCusPriceColumn)
            return false;
        // The editor takes four decimals at most; typed text is never rounded here either.
        const auto price = db::Decimal4::parseTyped(value.toString().trimmed());
        // A cleared cell keeps the price it had.
        if (value.toString().trimmed().isEmpty() || !price || price->isNegative())
            return false;
        // Leaving a cell unchanged sets no price for the partner.
        const db::Value old = this->value(index);
        // The comparison is by value, and true reports the edit as accepted although nothing is
        // written. A null old price skips this test, so the first price entered is always set.
        if (!old.isNull() && old.asDecimal() == *price)
            return true;
        // The row of the index is the record's position in the table. No dataChanged is emitted
        // here; repainting depends on the table's rowChanged signal connected in the constructor.
        m_sheet.SetPrice(index.row(), *price);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The view opens an editor only on cells with the editable flag, so the edit triggers have
        // no effect on the shaded columns.
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && index.column() == kCusPriceColumn)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount) {
            // Captions are keyed by upper-case field name, hence "SpCode" is looked up as
            // "SPCODE", with the designed title as the fallback.
            const QString field = QString::fromLatin1(kPriceColumns[section].field);
            return m_captions.value(field.toUpper(), QString::fromUtf8(kPriceColumns[section].title));
        }
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    // Reads by field name, so the order of the table's own fields need not match the grid's
    // columns.
    db::Value value(const QModelIndex &index) const
    {
        return m_t.value(index.row(), QString::fromLatin1(kPriceColumns[index.column()].field));
    }

    CustomPriceSheet &m_sheet;
    db::MemTable &m_t;
    QHash<QString, QString> m_captions;
    // True from aboutToClose until the next opened signal; rowCount is 0 in between.
    bool m_closing = false;
};

// ---- TPriceGrid ------------------------------------------------------------------------------

TPriceGrid::TPriceGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // A view does not own its delegate, so the parent given here is what frees it.
    setItemDelegate(new PriceDelegate(this));
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A price typed or committed by an input method while the chosen cell's editor is closed
    // (after Enter, Esc or a click) is the editor's first keys, none of them lost.
    keys::OpenCellsOnTyping(this);
}

// Does nothing unless an editor is open. The text goes through PriceDelegate, so a refused price
// is warned about and the cell keeps its old one, while the editor closes all the same. NoHint
// keeps closeEditor from moving on to the next row.
void TPriceGrid::commitPending()
{
    if (state() == EditingState)
        if (QWidget *editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
}

void TPriceGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // The model is null once the window's destructor has detached it. The text is drawn after the
    // base class has painted, so it lies on top of the empty grid.
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("暂无数据显示"));
    }
}

// The delegate closes with SubmitModelCache on Enter, whereas Esc and commitPending bring other
// hints and leave the current cell alone. From row 3 the current cell goes to row 4 in the same
// column; on the last row it stays.
void TPriceGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Enter posted the price: the next row's price is next.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        const QModelIndex cur = currentIndex();
        if (cur.isValid() && cur.row() + 1 < model()->rowCount())
            setCurrentIndex(model()->index(cur.row() + 1, cur.column()));
    }
}

// ---- TfrmCustomPrice -------------------------------------------------------------------------

TfrmCustomPrice::TfrmCustomPrice(QWidget *parent) : TfrmBaseManager(parent), Sheet(dm->fmCustomPrice)
{
    setObjectName(QStringLiteral("frmCustomPrice"));
    setWindowTitle(QStringLiteral("销售价格设置"));

    QVBoxLayout *column = NewWindowColumn();
    ttBar = NewToolBar();
    btnRefresh = AddToolButton(ttBar, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnSave = AddToolButton(ttBar, QStringLiteral("btnSave"), QStringLiteral("保存价格设置"));
    btnDel = AddToolButton(ttBar, QStringLiteral("btnDel"), QStringLiteral("删除当前客户价格设置"));
    btnClose = AddToolButton(ttBar, QStringLiteral("btnClose"), QStringLiteral("退出"));
    EndToolBar(column, ttBar);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Only prepared here; LoadCustomers opens it. LoadPrices reads the code as column 0 and the
    // name as column 1, so the order in the select matters.
    fdCustom = std::make_unique<db::Query>(dm->fdCon, QStringLiteral("select cuscode, cusname from zlcustom"));
    fdCustom->setObjectName(QStringLiteral("fdCustom"));
    DBGrid1 = new ui::DataGrid(Splitter1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFontSize(FontSize);
    DBGrid1->setDataSet(fdCustom.get());
    DBGrid1->setColumns({{QStringLiteral("CUSCODE"), QStringLiteral("客户编码")},
                         {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")}});
    DBGrid1->setFieldWidth(QStringLiteral("CUSCODE"), 80);
    DBGrid1->setFieldWidth(QStringLiteral("CUSNAME"), 190);
    DBGrid2 = new TPriceGrid(Splitter1);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    m_model = new TCustomPriceModel(Sheet, dm->fmCustomPrice, this);
    DBGrid2->setModel(m_model);
    Splitter1->addWidget(DBGrid1);
    Splitter1->addWidget(DBGrid2);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({300, 900});
    column->addWidget(Splitter1, 1);

    connect(btnRefresh, &QToolButton::clicked, this, &TfrmCustomPrice::btnRefreshClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmCustomPrice::btnSaveClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmCustomPrice::btnDelClick);
    connect(btnClose, &QToolButton::clicked, this, &TfrmCustomPrice::btnCloseClick);
    // The flag silences row changes caused by loading, which would otherwise load prices for a row
    // that is not yet final.
    connect(DBGrid1, &ui::DataGrid::currentRowChanged, this, [this] {
        if (!m_loadingCustomers)
            DBGrid1CellClick();
    });
}

// The query is a member and is freed before the child widgets, which the QWidget base deletes
// later. Detaching both grids first keeps them from reaching a data set or sheet that is gone.
TfrmCustomPrice::~TfrmCustomPrice()
{
    DBGrid2->setModel(nullptr);
    DBGrid1->setDataSet(nullptr);
}

void TfrmCustomPrice::showEvent(QShowEvent *e)
{
    TfrmBaseManager::showEvent(e);
    // A tab window is shown again each time it comes back to the front; loading then would replace
    // the table being edited.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmCustomPrice::FormShow()
{
    try {
        // The partners come first because LoadPrices reads the current row of their grid. A
        // failure in either is shown, and the rights below are applied regardless.
        LoadCustomers();
        LoadPrices();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    if (dm)
        ModuleIfTrue(*dm, QStringLiteral("mmCustomPrice"), this);
}

void TfrmCustomPrice::LoadCustomers()
{
    ProgressWindow progress(QStringLiteral("正在载入客户信息..."));
    TWaitCursor wait;
    // The grid selects a row as the query opens; the caller loads that partner's prices once.
    m_loadingCustomers = true;
    try {
        fdCustom->close();
        fdCustom->open();
    } catch (...) {
        // Without this reset a failed load would leave the flag set, and choosing a partner would
        // no longer load prices. The exception goes on to the caller, which shows it.
        m_loadingCustomers = false;
        throw;
    }
    m_loadingCustomers = false;
}

void TfrmCustomPrice::LoadPrices()
{
    ProgressWindow progress(QStringLiteral("正在载入商品信息"));
    TWaitCursor wait;
    // Must come before the sheet loads: the open editor belongs to the table as it stands, still
    // with the previous partner's prices.
    DBGrid2->commitPending();
    const int row = DBGrid1->currentRow();
    // With no usable current row, as with an empty partner list, the goods are loaded without a
    // partner.
    if (fdCustom->isOpen() && row >= 0 && row < fdCustom->recordCount())
        Sheet.LoadPartner(dm->fdCon, fdCustom->value(row, 0).asString(), fdCustom->value(row, 1).asString());
    else
        Sheet.LoadGoods(dm->fdCon);
    m_model->setCaptions(goodsCaptions());
    AutoColWidth(DBGrid2);
    // The first editable cell becomes current, so a price can be typed straight away.
    if (m_model->rowCount() > 0)
        DBGrid2->setCurrentIndex(m_model->index(0, kCusPriceColumn));
}

void TfrmCustomPrice::DBGrid1CellClick()
{
    // Exceptions must not leave a slot called by Qt's event loop, so they end here as a message.
    try {
        LoadPrices();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmCustomPrice::btnRefreshClick()
{
    try {
        // The partner on screen stays current when it still exists.
        const QString keep = Sheet.partner();
        LoadCustomers();
        // If the partner has been deleted, or none was shown, the row the grid chose on reopening
        // stays current. The flag is up while the row is set, so the prices load once, below.
        if (!keep.isEmpty() && fdCustom->locate(QStringLiteral("CUSCODE"), db::Value(keep))) {
            m_loadingCustomers = true;
            DBGrid1->setCurrentRow(fdCustom->recNo());
            m_loadingCustomers = false;
        }
        LoadPrices();
    } catch (const std::exception &e) {
        // The exception may have come while the flag was up around setCurrentRow.
        m_loadingCustomers = false;
        ErrMsg(ExceptionText(e));
    }
}

// The table can also hold goods without a partner, the other branch of LoadPrices, so rows alone
// are not enough: the sheet must name a partner too.
bool TfrmCustomPrice::CanActOnPrices()
{
    if (!fdCustom->isOpen() || fdCustom->isEmpty() || dm->fmCustomPrice.isEmpty()) {
        TipMsg(kPriceNoData);
        return false;
    }
    if (Sheet.partner().isEmpty()) {
        TipMsg(kPriceChoosePartner);
        return false;
    }
    return true;
}

void TfrmCustomPrice::btnSaveClick()
{
    // A price still in its editor is posted first, so it is part of what is saved.
    DBGrid2->commitPending();
    if (!CanActOnPrices())
        return;
    if (!AskMsg(PriceSaveQuestion(Sheet.partnerName())))
        return;
    try {
        TWaitCursor wait;
        Sheet.Save(dm->fdCon);
    } catch (const std::exception &e) {
        // On failure the method ends here, without the success message or the move to the first
        // row.
        WarnMsg(FailureText(QStringLiteral("保存失败："), e));
        return;
    }
    dm->fmCustomPrice.first();
    if (m_model->rowCount() > 0)
        DBGrid2->setCurrentIndex(m_model->index(0, kCusPriceColumn));
    TipMsg(kPriceSaved);
}

void TfrmCustomPrice::btnDelClick()
{
    DBGrid2->commitPending();
    if (!CanActOnPrices())
        return;
    if (!AskMsg(PriceDeleteQuestion(Sheet.partnerName())))
        return;
    try {
        // A failure leaves before the reload, so the grid keeps what it showed.
        Sheet.DeleteStored(dm->fdCon);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return;
    }
    TipMsg(kPriceDeleted);
    // The table shows what is stored now: the preset prices.
    DBGrid1CellClick();
}

void TfrmCustomPrice::btnCloseClick()
{
    close();
}

void TfrmCustomPrice::FormClose()
{
    TfrmBaseManager::FormClose();
    // The window is closing, so an error while emptying the shared table or closing the query is
    // swallowed rather than shown.
    try {
        Sheet.Clear();
        fdCustom->close();
    } catch (...) {
    }
}
