#include "shell/Unit_PrintBarCode.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "platform/db/DataSetModel.h"
#include "platform/keys/CellTyping.h"
#include "platform/keys/KeyText.h"
#include "platform/ui/NumberKeys.h"
#include "shell/EmptyTextGrid.h"
#include "shell/LabelLogic.h"
#include "shell/Unit_BillReport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

TfrmPrintBarCode::GoodsPickerFn TfrmPrintBarCode::GoodsPicker;

// The goods list of the window, editable in every column; values are stored in the field's type.
// A price that is no number, has more than four decimals or is below zero, and a count that is no
// whole number, stay in their cell as typed, and printing is refused naming the first until it is
// changed: they are never rounded, dropped or read as another number.
class LabelListModel : public QAbstractTableModel
{
public:
    explicit LabelListModel(db::MemTable &t, QObject *parent) : QAbstractTableModel(parent), m_t(t) {}

    // After rows were appended (rows already there keep what was typed into them), or with
    // forget after the list was emptied.
    void reload(bool forget = false)
    {
        beginResetModel();
        if (forget)
            m_typed.clear();
        endResetModel();
    }

    // The first cell holding a price that cannot be stored, and its refusal naming the line and
    // the column; nothing when there is none.
    std::optional<std::pair<QModelIndex, QString>> typedRefusal() const
    {
        if (m_typed.isEmpty())
            return std::nullopt;
        auto first = m_typed.constBegin();
        for (auto it = m_typed.constBegin(); it != m_typed.constEnd(); ++it)
            if (it.key() < first.key())
                first = it;
        const auto [row, column] = first.key();
        const QString where = QStringLiteral("第%1行【%2】的内容").arg(row + 1).arg(QString::fromUtf8(kCaptions[column][1]));
        QString why;
        if (m_t.fieldDef(field(column)).type == db::FieldType::Integer)
            why = QStringLiteral("%1“%2”不是整数，请输入要打印的份数。").arg(where, first.value());
        else if (db::Decimal4::parseTyped(first.value()))
            why = QStringLiteral("%1“%2”不能为负数。").arg(where, first.value());   // a number kept: below zero
        else
            why = db::TypedNumberRefusal(where, first.value());
        return std::make_pair(index(row, column), why);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_t.isOpen() ? 0 : m_t.recordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::size(kCaptions));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const db::FieldType type = m_t.fieldDef(field(index.column())).type;
        // Numbers stand right, as in every other grid.
        if (role == Qt::TextAlignmentRole)
            return int((type == db::FieldType::Decimal || type == db::FieldType::Integer ? Qt::AlignRight
                                                                                         : Qt::AlignLeft) |
                       Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        if (const auto t = m_typed.constFind({index.row(), index.column()}); t != m_typed.constEnd())
            return *t;
        const db::Value v = m_t.value(index.row(), field(index.column()));
        if (v.isNull())
            return QString();
        // The price shows in the price format of every window; its editor gets the exact value.
        if (role == Qt::DisplayRole && type == db::FieldType::Decimal)
            return db::DataSetModel::displayText(v, PriceSet);
        return v.asString();
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        const int col = field(index.column());
        const QString text = value.toString().trimmed();
        const std::pair<int, int> cell{index.row(), index.column()};
        db::Value v;
        switch (m_t.fieldDef(col).type) {
        case db::FieldType::Decimal:
            if (!text.isEmpty()) {
                // A price below zero is no price a label can show.
                const auto d = db::Decimal4::parseTyped(text);
                if (!d || d->isNegative()) {
                    m_typed.insert(cell, text);
                    Q_EMIT dataChanged(index, index);
                    return true;
                }
                v = *d;
            }
            break;
        case db::FieldType::Integer:
            // Read as every typed number is (full-width digits, "1,000"); a count that is no whole
            // number stays as typed like a refused price.
            if (!text.isEmpty()) {
                const auto d = db::Decimal4::parseTyped(keys::AsNumberKeys(text));
                const auto whole = d ? d->whole() : std::nullopt;
                if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min()) {
                    m_typed.insert(cell, text);
                    Q_EMIT dataChanged(index, index);
                    return true;
                }
                v = db::Value(int(*whole));
            }
            break;
        default: v = value.toString(); break;
        }
        m_typed.remove(cell);
        m_t.setValue(index.row(), col, v);
        Q_EMIT dataChanged(index, index);
        return true;
    }
    // Whether a column holds a number typed with decimals (the price).
    bool isDecimal(int column) const { return m_t.fieldDef(field(column)).type == db::FieldType::Decimal; }
    // Whether a column holds a whole number (the count of labels).
    bool isWhole(int column) const { return m_t.fieldDef(field(column)).type == db::FieldType::Integer; }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return QString::fromUtf8(kCaptions[section][1]);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    static constexpr const char *kCaptions[][2] = {
        {"SpCode", "商品编码"}, {"SpName", "商品名称"}, {"SpKg", "规格型号"}, {"SpPinPai", "品牌名称"},
        {"SpColor", "颜色"},   {"SpDW", "计量单位"},   {"SpSN", "条形码"},   {"SpOutPrice", "送货单价"},
        {"SpNote", "备注说明"}, {"SpPrintQty", "打印份数"},
    };
    int field(int column) const { return m_t.requireField(QString::fromLatin1(kCaptions[column][0])); }

    db::MemTable &m_t;
    // (row, column) -> a price typed that cannot be stored, kept as typed.
    QHash<std::pair<int, int>, QString> m_typed;
};

namespace {

// The room a column gives its widest text beyond the text itself, as the list grids fit theirs.
constexpr int kCellRoom = 14;

// The cells' editor: frameless over the cell, its text where the cell shows it (numbers at the
// right), never against the cell's edge.
class LabelCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *ed = new QLineEdit(parent);
        ed->setFrame(false);
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        // The cell's text margin, less the two pixels a line edit keeps of its own.
        const int margin = std::max(0, style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1 - 2);
        ed->setTextMargins(margin, 0, margin, 0);
        ed->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
        // The price and the count take the keys a number is typed with, as every number box and
        // cell does: a point or minus typed stays in the cell, and printing names what is no price
        // or count ("0.8" labels, a price of -5).
        const auto *model = static_cast<const LabelListModel *>(index.model());
        if (model->isDecimal(index.column()))
            ui::FilterNumberKeys(ed);
        else if (model->isWhole(index.column()))
            ui::FilterNumberKeys(ed, ui::NumberSign::Dropped);
        return ed;
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }
};

// The goods grid: says what to do while it is empty, widens a column to what it shows, and can
// post a pending cell edit.
class LabelGrid : public shell::EmptyTextGrid
{
public:
    explicit LabelGrid(QWidget *parent = nullptr) : EmptyTextGrid(parent)
    {
        setItemDelegate(new LabelCellDelegate(this));
        keys::OpenCellsOnTyping(this);
    }
    void commitPending()
    {
        if (state() == EditingState)
            currentChanged(currentIndex(), currentIndex());
    }
    // A column narrower than its widest text and room widens to them (a 13-digit barcode, an
    // 8-digit price with its decimals, a long name).
    void fitColumn(int column)
    {
        const QFontMetrics fm(font());
        int need = 0;
        for (int r = 0; r < model()->rowCount(); ++r)
            need = std::max(need, fm.horizontalAdvance(model()->index(r, column).data().toString()) + kCellRoom);
        if (need > columnWidth(column))
            setColumnWidth(column, need);
    }
};

QPushButton *button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TfrmPrintBarCode::TfrmPrintBarCode(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmPrintBarCode"));
    setWindowTitle(QStringLiteral("打印条码标签"));
    labels::OpenLabelTables(*dm);

    lblHint = new QLabel(QStringLiteral("说明：先点击添加商品，然后再点击打印条码按钮进行打印"));
    lblHint->setObjectName(QStringLiteral("lblHint"));
    auto *grid = new LabelGrid;
    DBGrid = grid;
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setProperty("emptyText", QStringLiteral("暂无商品信息，请点击\"添加商品\"按钮选择"));
    DBGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_model = new LabelListModel(dm->fmBarCode, this);
    DBGrid->setModel(m_model);
    // What the operator types shows whole too.
    connect(m_model, &QAbstractItemModel::dataChanged, grid, [grid](const QModelIndex &from, const QModelIndex &to) {
        for (int c = from.column(); c <= to.column(); ++c)
            grid->fitColumn(c);
    });
    DBGrid->horizontalHeader()->setStretchLastSection(true);

    btnAdd = button("btnAdd", QStringLiteral("添加商品(&A)"));
    btnClear = button("btnClear", QStringLiteral("清空商品(&C)"));
    btnPrint = button("btnPrint", QStringLiteral("打印条码(&P)"));
    btnClose = button("btnClose", QStringLiteral("关闭(&E)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(lblHint);
    layout->addWidget(DBGrid);
    resize(860, 480);

    SelectGoods = [] { return GoodsPicker ? GoodsPicker() : std::vector<int>(); };
    PrintLabels = [] {
        std::unique_ptr<TfrmBillReport> f(new TfrmBillReport);
        f->ShowReport(btBarCodeBySn, QString());
    };

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmPrintBarCode::~TfrmPrintBarCode()
{
    DBGrid->setModel(nullptr);
    if (dm)
        labels::CloseLabelTables(*dm);
}

void TfrmPrintBarCode::btnAddClick()
{
    // The picker's dataset is closed afterwards whatever happened.
    struct CloseSelection
    {
        ~CloseSelection()
        {
            if (dm)
                dm->fdSelectSP.close();
        }
    } closeSelection;
    const std::vector<int> rows = SelectGoods ? SelectGoods() : std::vector<int>();
    if (rows.empty())
        return;
    static_cast<LabelGrid *>(DBGrid)->commitPending();
    const labels::AddResult added = labels::AddGoods(dm->fmBarCode, dm->fdSelectSP, rows);
    m_model->reload();
    // What was added shows whole.
    for (int c = 0; c < m_model->columnCount(); ++c)
        static_cast<LabelGrid *>(DBGrid)->fitColumn(c);
    // Goods without a barcode give no label: the operator is told which were left out.
    if (!added.skipped.isEmpty())
        TipMsg(labels::SkippedGoodsMessage(added.skipped));
}

void TfrmPrintBarCode::btnClearClick()
{
    labels::ClearGoods(dm->fmBarCode);
    m_model->reload(true);
}

void TfrmPrintBarCode::btnPrintClick()
{
    if (!dm->fmBarCode.isOpen() || dm->fmBarCode.recordCount() == 0) {
        WarnMsg(QStringLiteral("没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"));
        return;
    }
    static_cast<LabelGrid *>(DBGrid)->commitPending();
    if (const auto refused = m_model->typedRefusal()) {
        WarnMsg(refused->second);
        DBGrid->setCurrentIndex(refused->first);
        return;
    }
    if (const QString wrong = labels::WrongCheckDigitMessage(labels::WrongEanCheckDigits(dm->fmBarCode));
        !wrong.isEmpty())
        TipMsg(wrong);
    dm->fmBarCode.first();
    DBGrid->setCurrentIndex(m_model->index(0, 0));
    labels::BuildPrintList(dm->fmBarCode, dm->fmPrintBarCode);
    if (PrintLabels)
        PrintLabels();
}
