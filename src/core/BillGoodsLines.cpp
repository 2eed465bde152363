#include "BillGoodsLines.h"

#include "BillEditorFrame.h"
#include "BillHead.h"
#include "PickerHooks.h"
#include "Rights.h"

#include "Common.h"
#include "Globals.h"
#include "MsgBox.h"
#include "UnitBaseInput.h"
#include "UnitBaseManager.h"
#include "UnitDm.h"
#include "Unit_strGridColSet.h"
#include "core/rules/GoodsLines.h"
#include "core/rules/SqlText.h"

#include "platform/db/Query.h"
#include "platform/ui/NumberKeys.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

const QString kAddWarehouse = QStringLiteral("==新增仓库==");
// The warehouse a list showed when it dropped down.
const char *const kShownBefore = "lzCkShownBefore";

// The discounts of the lines when an entry of the one-key discount began, by row.
const char *const kDiscountsBefore = "lzDiscountsBefore";

// The price settings as the program holds them now.
goods::PriceSettings currentPriceSettings()
{
    goods::PriceSettings s;
    s.sxPrice = SXPrice;
    s.jhPrice = JHPrice;
    s.outPriceInCos = iOutPriceInCos;
    s.inPriceInCos = iInPriceInCos;
    return s;
}

} // namespace

BillGoodsLines::BillGoodsLines(BillEditorFrame &frame, BillHead &head) : BillLines(frame), m_head(head)
{
    connect(m_f.btnSelectPrice, &QPushButton::clicked, this, &BillGoodsLines::btnSelectPriceClick);
    connect(m_f.edtSN, &QLineEdit::returnPressed, this, &BillGoodsLines::edtSNKeyPress);
    followCodeCells();
}

BillGoodsLines::~BillGoodsLines() = default;

void BillGoodsLines::CellTyped(int col, int row)
{
    if (col == m_f.BillSpec().amountCol)
        m_amountTyped = row;
    if (col == 1) {
        // A code typed names no goods yet: the line keeps those it held.
        if (row == m_codeChangedRow && row - 1 < int(m_codeCells.size()))
            m_codeCells[size_t(row - 1)].goods = m_goodsBeforeChange;
        m_codeChangedRow = -1;
        searchLeftCodesLater();
    }
}

// ---- Warehouse lists -----------------------------------------------------------------------------

TDropDownComboBox *BillGoodsLines::AddWarehouseField(const QString &column, const QString &label, const QString &name,
                                                     const QString &labelName, int row, int col,
                                                     const QString &requiredMessage)
{
    TDropDownComboBox *cbb = warehouseList(m_f.Panel2, name);
    // Another warehouse chosen: the lines' cost is that warehouse's.
    connect(cbb, qOverload<int>(&QComboBox::activated), this, [this, cbb](int index) {
        if (m_warehouses.isEmpty() || m_warehouses.first() != cbb || cbb->itemText(index) == kAddWarehouse)
            return;
        try {
            RefreshLineCosts();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    QLabel *l = m_head.AddHeadField(label, cbb, row, col);
    l->setObjectName(labelName);
    m_head.BindHeadText(column, cbb);
    m_head.SetHeadLabel(column, l);
    m_head.DeclareField(cbb);
    m_warehouses << cbb;
    if (!requiredMessage.isEmpty()) {
        l->setStyleSheet(QStringLiteral("color: red;"));
        m_head.AddRequired(cbb, requiredMessage, [cbb] {
            cbb->setFocus();
            if (cbb->isVisible())
                cbb->showPopup();
        });
    }
    return cbb;
}

TDropDownComboBox *BillGoodsLines::warehouseList(QWidget *parent, const QString &name)
{
    TDropDownComboBox *c = NewPickOnlyList(parent, name);
    m_f.SwallowKeys(c->lineEdit());
    connect(c, &TDropDownComboBox::dropDown, this, [this, c] {
        try {
            FillCkInfo(c);
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    return c;
}

namespace {

// F4 and Alt+Down on the grid open the list standing over its current cell, as they open any
// list: the click that chose the cell leaves the keys with the grid, and they come back to it
// when the list closes.
class OpenListOverCell : public QObject
{
public:
    OpenListOverCell(QWidget *grid, std::function<QComboBox *()> listOverCurrentCell)
        : QObject(grid), m_list(std::move(listOverCurrentCell))
    {
        grid->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            const bool opens = (k->key() == Qt::Key_F4 && k->modifiers() == Qt::NoModifier) ||
                               (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
            if (opens)
                if (QComboBox *list = m_list()) {
                    list->showPopup();
                    return true;
                }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QComboBox *()> m_list;
};

} // namespace

void BillGoodsLines::AddLineWarehouse()
{
    cbbDetailStock = warehouseList(m_f.Panel4, QStringLiteral("cbbDetailStock"));
    cbbDetailStock->hide();
    connect(cbbDetailStock, qOverload<int>(&QComboBox::activated), this, [this](int) {
        commitLineWarehouse();
        // The keys go back to the grid at the line's cell, not on to the next box (保存).
        m_f.strGrid->setFocus();
        cbbDetailStock->hide();
    });
    // It shows what its line holds, also when the line is written by another way (批量仓库).
    connect(m_f.strGrid->model(), &QAbstractItemModel::dataChanged, cbbDetailStock, [this] { showLineWarehouse(); });
    new OpenListOverCell(m_f.strGrid, [this]() -> QComboBox * {
        const bool overCurrent = m_f.strGrid->col() == m_f.ColumnOfField(QStringLiteral("CKNAME")) &&
                                 RowUnder(cbbDetailStock) == m_f.strGrid->row();
        return overCurrent && m_f.LinesEditable() && cbbDetailStock->isEnabled() ? cbbDetailStock : nullptr;
    });

    cbbSelectStock = warehouseList(m_f.Panel5, QStringLiteral("cbbSelectStock"));
    cbbSelectStock->setMinimumWidth(120);
    Label4 = new QLabel(QStringLiteral("批量仓库"), m_f.Panel5);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto *bar = static_cast<QHBoxLayout *>(m_f.Panel5->layout());
    bar->insertWidget(bar->count() - 1, Label4);
    bar->insertWidget(bar->count() - 1, cbbSelectStock);
    connect(cbbSelectStock, qOverload<int>(&QComboBox::activated), this, [this](int) {
        const QString ck = cbbSelectStock->currentText().trimmed();
        const int col = m_f.ColumnOfField(QStringLiteral("CKNAME"));
        if (ck.isEmpty() || ck == kAddWarehouse || col < 0 || !m_f.LinesEditable())
            return;
        for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
            if (!m_f.strGrid->isBlank(1, r))
                m_f.strGrid->setCell(col, r, ck);
    });
}

void BillGoodsLines::commitLineWarehouse()
{
    const int col = m_f.ColumnOfField(QStringLiteral("CKNAME"));
    // The line it stands over now: none while it is out of view.
    const int row = RowUnder(cbbDetailStock);
    if (!cbbDetailStock || col < 0 || row < 1 || row >= m_f.strGrid->rowCount() || !m_f.LinesEditable())
        return;
    const QString ck = cbbDetailStock->currentText().trimmed();
    if (!ck.isEmpty() && ck != kAddWarehouse)
        m_f.strGrid->setCell(col, row, ck);
}

void BillGoodsLines::showLineWarehouse()
{
    const int col = m_f.ColumnOfField(QStringLiteral("CKNAME"));
    const int row = RowUnder(cbbDetailStock, false);
    if (col < 0 || row < 1)
        return;
    const QString ck = m_f.strGrid->cell(col, row).trimmed();
    if (cbbDetailStock->currentText() != ck)
        cbbDetailStock->setCurrentText(ck);
}

QString BillGoodsLines::FirstWarehouse() const
{
    return m_warehouses.isEmpty() ? QString() : m_warehouses.first()->currentText().trimmed();
}

void BillGoodsLines::DropDownWarehouse()
{
    if (m_warehouses.isEmpty())
        return;
    TDropDownComboBox *c = m_warehouses.first();
    c->setFocus();
    if (m_f.isVisible())
        c->showPopup();   // fills the list through its drop-down signal
    else
        FillCkInfo(c);
}

bool BillGoodsLines::canPickGoods()
{
    if (m_pickCheck)
        return m_pickCheck();
    if (m_f.WarehouseName().isEmpty()) {
        TipMsg(QStringLiteral("请选择仓库。"));
        DropDownWarehouse();
        return false;
    }
    return true;
}

void BillGoodsLines::FillCkInfo(QComboBox *cbbControl)
{
    if (!cbbControl)
        return;
    if (!cbbControl->property("lzCkBound").toBool()) {
        cbbControl->setProperty("lzCkBound", true);
        connect(cbbControl, qOverload<int>(&QComboBox::activated), this,
                [this, cbbControl](int i) { warehouseChosen(cbbControl, i); });
    }
    const QString keep = cbbControl->currentText();
    cbbControl->setProperty(kShownBefore, keep);
    db::Query q(dm->fdCon, QStringLiteral("SELECT CKName FROM ZlCKInfo where CKState=true"));
    q.open();
    q.fetchAll();
    QSignalBlocker block(cbbControl);
    cbbControl->clear();
    cbbControl->addItem(kAddWarehouse);
    // It writes the warehouse list, so it follows that list's 新增 as a picker's 新增 does.
    if (auto *items = qobject_cast<QStandardItemModel *>(cbbControl->model()))
        items->item(0)->setEnabled(mayAddWarehouse());
    for (int i = 0; i < q.recordCount(); ++i)
        cbbControl->addItem(q.value(i, 0).asString().trimmed());
    // The list opens on the warehouse shown; one no longer listed stays shown, none chosen.
    cbbControl->setCurrentIndex(keep.isEmpty() ? -1 : cbbControl->findText(keep));
    cbbControl->setCurrentText(keep);
}

bool BillGoodsLines::mayAddWarehouse()
{
    return dm && ListCommandGranted(*dm, QStringLiteral("mmCkInfo"), QStringLiteral("btnAdd"));
}

void BillGoodsLines::warehouseChosen(QComboBox *sender, int index)
{
    if (!sender || index != 0 || sender->itemText(0) != kAddWarehouse)
        return;
    // The warehouse shown before stays; one the dialog adds is picked from the list refilled.
    sender->clear();
    sender->setCurrentText(sender->property(kShownBefore).toString());
    if (BillHooks().addWarehouse && mayAddWarehouse()) {
        try {
            BillHooks().addWarehouse();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    }
}

// ---- Entry aids ----------------------------------------------------------------------------------

void BillGoodsLines::AddDiscountEntry()
{
    edtJK = BillEditorFrame::NewEdit(m_f.Panel5, QStringLiteral("edtJK"));
    ui::FilterNumberKeys(edtJK);
    edtJK->setMaximumWidth(80);
    lbJK = new QLabel(QStringLiteral("一键打折"), m_f.Panel5);
    lbJK->setObjectName(QStringLiteral("lbJK"));
    lbJKHint = new QLabel(QStringLiteral("（如：0.8即整单商品打8折）"), m_f.Panel5);
    lbJKHint->setObjectName(QStringLiteral("lbJKHint"));
    auto *bar = static_cast<QHBoxLayout *>(m_f.Panel5->layout());
    for (QWidget *w : {static_cast<QWidget *>(lbJK), static_cast<QWidget *>(edtJK), static_cast<QWidget *>(lbJKHint)})
        bar->insertWidget(bar->count() - 1, w);
    connect(edtJK, &QLineEdit::textEdited, this, [this] { ApplyOneKeyDiscount(); });
    // Left, the box is done with: the next entry starts from the discounts the lines hold then. A
    // text that is no number is told, naming the box, and no save passes while it shows one.
    HeadFields::TellRefusalWhenLeft(edtJK, lbJK);
    connect(edtJK, &QLineEdit::editingFinished, this, [this] { edtJK->setProperty(kDiscountsBefore, QVariant()); });
    m_head.AddHeadCheck([this] { HeadFields::StopOnRefusedText(edtJK, lbJK); });
}

void BillGoodsLines::ApplyOneKeyDiscount()
{
    const int dc = m_f.BillSpec().discountCol;
    if (!edtJK || dc < 0 || !m_f.LinesEditable())
        return;
    // The discounts the lines held when this entry began: what a text that is no number leaves
    // them at, so that it moves no figure ("0,8" is not 0 on its way to 0.8).
    if (!edtJK->property(kDiscountsBefore).isValid()) {
        QStringList held;
        for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
            held << m_f.strGrid->editText(dc, r);
        edtJK->setProperty(kDiscountsBefore, held);
    }
    const QStringList held = edtJK->property(kDiscountsBefore).toStringList();
    const QString t = edtJK->text().trimmed();
    const bool refused = !t.isEmpty() && !db::Decimal4::parseTyped(t);
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (m_f.strGrid->isBlank(1, r))
            continue;
        if (!refused)
            m_f.strGrid->setCell(dc, r, t);   // held exact; an empty box takes the lines out of the arithmetic
        else if (r - 1 < held.size())
            m_f.strGrid->setCell(dc, r, held.at(r - 1));
    }
    LinesEdited();
}

QLineEdit *BillGoodsLines::AddOrderPickField(const QString &orderKind, int row, int col)
{
    m_orderKind = orderKind;
    edtDBillCode = BillEditorFrame::NewEdit(m_f.Panel2, QStringLiteral("edtDBillCode"));
    connect(edtDBillCode->addAction(TfrmBase::buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            [this] { PickOrder(); });
    lbDBillCode = m_head.AddHeadField(QStringLiteral("订单号"), edtDBillCode, row, col);
    lbDBillCode->setObjectName(QStringLiteral("lbDBillCode"));
    m_head.BindHeadText(QStringLiteral("DBILLCODE"), edtDBillCode);
    m_head.SetHeadLabel(QStringLiteral("DBILLCODE"), lbDBillCode);
    m_head.DeclareField(edtDBillCode);
    m_head.AddHeadCheck([this] { checkOrderNumber(); });
    return edtDBillCode;
}

void BillGoodsLines::checkOrderNumber()
{
    const QString code = edtDBillCode ? edtDBillCode->text().trimmed() : QString();
    const bills::BillKind *k = pickers::SourceOrderKind(m_orderKind);
    if (code.isEmpty() || !k)
        return;
    // The audit moves the order this number names: it must be one the order pick could have
    // offered (its kind, audited, this partner), whether picked or typed.
    db::Query q(dm->fdCon, QStringLiteral("SELECT ISSH, CUSCODE FROM ") + CheckedIdentifier(k->headTable) +
                               QStringLiteral(" WHERE BILLCODE=:c") + bills::KindCondition(*k));
    q.setParam("c", code);
    if (k->hasBillType())
        q.setParam("BT", k->billType);
    q.open();
    const QString partner =
        m_head.edtCustom ? GetStrBefore(m_head.edtCustom->text(), QStringLiteral(")")).trimmed() : QString();
    QString why;
    if (q.isEmpty())
        why = QStringLiteral("找不到%2【%1】，请点击订单号的选择按钮选取订单。").arg(code, k->name);
    else if (!q.value(0, 0).asBool())
        why = QStringLiteral("%2【%1】还没有审核，请审核后再保存本单。").arg(code, k->name);
    else if (q.value(0, 1).asString().trimmed() != partner)
        why = QStringLiteral("%2【%1】不是本单往来单位的订单，请重新选择订单。").arg(code, k->name);
    if (why.isEmpty())
        return;
    WarnMsg(why);
    edtDBillCode->setFocus();
    Abort();
}

QAction *BillGoodsLines::AddOtherBillCommand(const QString &name, const QString &caption, const QString &billKind)
{
    QAction *a = name == m_f.N4->objectName() ? m_f.N4 : m_f.mMenu->addAction(caption);
    a->setObjectName(name);
    a->setText(caption);
    a->setVisible(true);
    BillEditorFrame::MarkLineFiller(a);
    connect(a, &QAction::triggered, this, [this, billKind] { PickOtherBillLines(billKind); });
    m_pullCommands << a;
    return a;
}

void BillGoodsLines::RefreshLineCosts()
{
    const int cc = m_f.ColumnOfField(QStringLiteral("SPINPRICE"));
    const QString ck = m_f.WarehouseName();
    if (!m_f.BillSpec().costFromStock || cc < 0 || ck.isEmpty() || !m_f.LinesEditable())
        return;
    m_f.strGrid->commitEditor();
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        const QString goods = GoodsOfLine(r);
        if (!goods.isEmpty())
            m_f.strGrid->setNumber(cc, r, goods::ReadStock(dm->fdCon, ck, goods).cost);
    }
}

// ---- Lines by field ------------------------------------------------------------------------------

// ---- Lines from other bills ------------------------------------------------------------------------

void BillGoodsLines::TakePickedBill(const pickers::PickedBill &bill)
{
    m_head.Show(bill.head, true);
    if (m_f.BillSpec().discountCol >= 0) {
        FillGridLines(bill.lines);
    } else {
        std::vector<goods::LineValues> lines;
        for (const goods::LineValues &l : bill.lines)
            lines.push_back(goods::PricedAfterDiscount(l));
        FillGridLines(lines);
    }
    // A line's cost is what the goods cost in this bill's warehouse now, not what they cost
    // where and when the source bill was entered.
    RefreshLineCosts();
    LinesEdited();
}

bool BillGoodsLines::PickOrder()
{
    if (!m_f.LinesEditable())
        return false;
    const QString partner =
        m_head.edtCustom ? GetStrBefore(m_head.edtCustom->text(), QStringLiteral(")")).trimmed() : QString();
    if (partner.isEmpty()) {
        TipMsg(m_head.PartnerMissingText());
        if (m_head.edtCustom)
            m_head.edtCustom->setFocus();
        return false;
    }
    if (!BillHooks().selectSourceBill) {
        TipMsg(QStringLiteral("单据选择窗口暂不可用。"));
        return false;
    }
    try {
        if (auto bill = BillHooks().selectSourceBill(pickers::kSourceOrders, m_orderKind, partner)) {
            TakePickedBill(*bill);
            return true;
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    return false;
}

bool BillGoodsLines::PickBom()
{
    if (!m_f.LinesEditable())
        return false;
    if (!BillHooks().selectSourceBill) {
        TipMsg(QStringLiteral("单据选择窗口暂不可用。"));
        return false;
    }
    try {
        if (auto bill = BillHooks().selectSourceBill(pickers::kSourceBom, QString(), QString())) {
            TakePickedBill(*bill);
            return true;
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    return false;
}

bool BillGoodsLines::PickOtherBillLines(const QString &billKind)
{
    if (!m_f.LinesEditable())
        return false;
    if (!BillHooks().selectOtherBillLines) {
        TipMsg(QStringLiteral("单据选择窗口暂不可用。"));
        return false;
    }
    try {
        if (auto lines = BillHooks().selectOtherBillLines(billKind)) {
            pickers::PickedBill bill;
            bill.lines = std::move(*lines);
            TakePickedBill(bill);
            return true;
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    return false;
}

// ---- Goods -----------------------------------------------------------------------------------------

QString BillGoodsLines::PickerKind() const
{
    return m_f.BillSpec().pickerKind.isEmpty() ? m_f.Kind().goodsKind : m_f.BillSpec().pickerKind;
}

std::vector<BillGoodsLines::GoodsPlacement> BillGoodsLines::DefaultPlacement(const QList<int> &pickRows, int onto)
{
    if (pickRows.size() == 1 && onto >= 1)
        return {{pickRows.first(), onto}};
    std::vector<GoodsPlacement> out;
    const std::vector<int> rows = EmptyRows(int(pickRows.size()));
    for (int i = 0; i < pickRows.size(); ++i)
        out.push_back({pickRows[i], rows[size_t(i)]});
    return out;
}

void BillGoodsLines::writeGoodsLine(int row, const QString &kind, const QString &ckName, bool barcode)
{
    const goods::GoodsRecord g = goods::GoodsFromRow(dm->fdSelectSP, dm->fdSelectSP.recNo());
    const goods::KindRule rule = goods::RuleOfKind(kind);
    goods::StockRow stock;
    if (rule.readsStock)
        stock = goods::ReadStock(dm->fdCon, ckName, g.spCode);
    const db::Decimal4 price = goods::LinePrice(dm->fdCon, kind, g, stock, m_f.FstrCusCode, currentPriceSettings(),
                                                barcode ? goods::FillMode::Barcode : goods::FillMode::Picker);
    WriteLineValues(row, goods::GoodsLine(kind, g, price, stock));
}

QList<int> BillGoodsLines::acceptedGoods(const QList<int> &pickRows)
{
    if (!m_refusal)
        return pickRows;
    QList<int> kept;
    QStringList refused;
    for (int r : pickRows) {
        const QString why = m_refusal(dm->fdSelectSP.value(r, QStringLiteral("SPCODE")).asString().trimmed());
        if (why.isEmpty())
            kept << r;
        else if (!refused.contains(why))
            refused << why;
    }
    if (!refused.isEmpty())
        TipMsg(refused.join(QLatin1Char('\n')));
    return kept;
}

int BillGoodsLines::FillSpToGrid(const QString &AstrBillType, const QList<int> &pickedRows, const QString &ckName,
                                 int onto)
{
    const QList<int> selectedRows = acceptedGoods(pickedRows);
    if (selectedRows.isEmpty())
        return 0;
    // Onto the current line: its open editor goes in first. A line given is another than the
    // cell the operator is in, whose editor stays as it is.
    if (onto < 1) {
        m_f.strGrid->commitEditor();
        onto = m_f.strGrid->row();
    }
    const std::vector<GoodsPlacement> placed =
        m_place ? m_place(selectedRows, onto) : DefaultPlacement(selectedRows, onto);
    for (const GoodsPlacement &p : placed) {
        dm->fdSelectSP.setRecNo(p.pickRow);
        writeGoodsLine(p.gridRow, AstrBillType, ckName, false);
    }
    return int(placed.size());
}

void BillGoodsLines::FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType, const QString &ckName)
{
    const QString sn = AstrSpSN.trimmed();
    if (sn.isEmpty())
        return;
    m_f.strGrid->commitEditor();
    dm->fdSelectSP.close();
    dm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SpSn=:sSN"));
    dm->fdSelectSP.setParam("sSN", sn);
    dm->fdSelectSP.open();
    dm->fdSelectSP.fetchAll();
    if (dm->fdSelectSP.isEmpty()) {
        WarnMsg(QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。"));
        m_f.edtSN->selectAll();
        m_f.edtSN->setFocus();
        return;
    }
    int chosen = 0;
    if (dm->fdSelectSP.recordCount() > 1) {
        if (!BillHooks().selectGoods)
            return;
        const QList<int> rows = BillHooks().selectGoods(AstrBillType, ckName.trimmed(), true);
        if (rows.isEmpty())
            return;
        chosen = rows.first();
    }
    if (acceptedGoods({chosen}).isEmpty())
        return;
    dm->fdSelectSP.setRecNo(chosen);
    const QString code = dm->fdSelectSP.field(QStringLiteral("SPCODE")).asString().trimmed();
    const int q = m_f.BillSpec().qtyCol;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (q >= 0 && m_f.strGrid->cell(1, r).trimmed() == code) {
            // Scanning goods already on a line counts them once more.
            m_f.strGrid->setNumber(q, r, m_f.strGrid->number(q, r).value_or(db::Decimal4()) + db::Decimal4::fromInt(1));
            return;
        }
    }
    writeGoodsLine(EmptyRows(1).front(), AstrBillType, ckName, true);
}

void BillGoodsLines::btnSelectSPClick()
{
    if (!m_f.LinesEditable() || m_f.Kind().goodsKind.isEmpty() || !BillHooks().selectGoods)
        return;
    if (!canPickGoods() || !partnerChosenForGoods())
        return;
    pickIntoLines(nullptr);
}

void BillGoodsLines::SearchGoods(const QString &text)
{
    if (!BillHooks().selectGoods || !canPickGoods())
        return;
    pickIntoLines(&text);
}

void BillGoodsLines::pickIntoLines(const QString *search)
{
    const QString kind = m_f.Kind().goodsKind;
    try {
        const QString ck = m_f.WarehouseName().trimmed();
        if (search)
            openGoodsSearch(*search);
        const QList<int> rows = BillHooks().selectGoods(PickerKind(), ck, search != nullptr);
        if (!rows.isEmpty()) {
            const int row = std::max(m_f.strGrid->row(), 1);
            // Goods the bill refused (told) leave the text searched for with the line's own code:
            // leaving the cell then searches nothing, so the refusal is not told a second time.
            if (FillSpToGrid(kind, rows, ck) == 0 && search && CodeDisagrees(row))
                putCodeBack(row);
            m_f.strGrid->setFocus();
            m_f.strGrid->setCurrentCell(m_f.BillSpec().qtyCol, row);
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    dm->fdSelectSP.close();
    LinesEdited();
}

void BillGoodsLines::openGoodsSearch(const QString &typed)
{
    // The typed text is found as itself, its wildcards included; a text longer than any of the
    // columns holds finds no goods rather than a statement the engine refuses.
    const QString select = QStringLiteral("SELECT * FROM ZLSPINFO");
    const QStringList columns{QStringLiteral("IMCode"),   QStringLiteral("SpName"), QStringLiteral("SPSN"),
                              QStringLiteral("SPPINPAI"), QStringLiteral("SPNOTE"), QStringLiteral("SpKg"),
                              QStringLiteral("SpCode")};
    const QString text = typed.trimmed();
    const int most = SearchKeyLimit(dm->fdSelectSP.connection(), select, columns);
    const bool fits = most <= 0 || text.size() <= most;
    const QString pattern = ContainsPattern(text);
    QStringList terms;
    for (const QString &c : columns)
        terms << c + QLatin1Char(' ') + LikeParamTerm(QStringLiteral("t"), pattern);
    dm->fdSelectSP.close();
    dm->fdSelectSP.setSql(select + QStringLiteral(" WHERE (SPSTATE=TRUE) and (") +
                          (fits ? terms.join(QStringLiteral(" OR ")) : QStringLiteral("1=0")) + QLatin1Char(')'));
    if (fits)
        dm->fdSelectSP.setParam("t", pattern);
    dm->fdSelectSP.open();
}

int BillGoodsLines::openGoodsOfCode(const QString &code)
{
    const QString select = QStringLiteral("SELECT * FROM ZLSPINFO");
    const QString c = code.trimmed();
    dm->fdSelectSP.close();
    // A text longer than a code can be is the code of no goods.
    const int most = SearchKeyLimit(dm->fdSelectSP.connection(), select, QStringLiteral("SpCode"));
    if (most > 0 && c.size() > most)
        return 0;
    dm->fdSelectSP.setSql(select + QStringLiteral(" WHERE SPSTATE=TRUE AND SPCODE=:c"));
    dm->fdSelectSP.setParam("c", c);
    dm->fdSelectSP.open();
    dm->fdSelectSP.fetchAll();
    return dm->fdSelectSP.recordCount();
}

void BillGoodsLines::edtSNKeyPress()
{
    const QString kind = m_f.Kind().goodsKind;
    if (!m_f.LinesEditable() || kind.isEmpty())
        return;
    if (!canPickGoods() || !partnerChosenForGoods())
        return;
    if (m_f.edtSN->text().trimmed().isEmpty())
        return;
    try {
        FillSpToGrid_SN(m_f.edtSN->text(), kind, m_f.WarehouseName());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    dm->fdSelectSP.close();
    LinesEdited();
    m_f.edtSN->selectAll();
    m_f.edtSN->setFocus();
}

void BillGoodsLines::btnSelectPriceClick()
{
    if (!m_f.LinesEditable() || m_f.BillSpec().priceCol < 0)
        return;
    const QString partner =
        m_head.edtCustom ? GetStrBefore(m_head.edtCustom->text(), QStringLiteral(")")).trimmed() : QString();
    if (partner.isEmpty()) {
        TipMsg(m_f.BillSpec().pricePartnerText.isEmpty() ? m_head.PartnerMissingText()
                                                         : m_f.BillSpec().pricePartnerText);
        return;
    }
    const int row = m_f.strGrid->row();
    const QString code = row >= 1 ? m_f.strGrid->cell(1, row).trimmed() : QString();
    if (code.isEmpty()) {
        TipMsg(QStringLiteral("请选择该行的商品信息。"));
        return;
    }
    if (!BillHooks().queryPrice)
        return;
    try {
        if (const auto price = BillHooks().queryPrice(m_f.Kind(), code, partner)) {
            m_f.strGrid->commitEditor();
            m_f.strGrid->setNumber(m_f.BillSpec().priceCol, row, *price);
            LinesEdited();
        }
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("查询近期价格失败：") + ExceptionText(e));
    }
}

// ---- Line arithmetic -------------------------------------------------------------------------------

void BillGoodsLines::Recalc()
{
    recalcLines();
    m_head.ShowFoot();   // which keeps what it showed while a quantity or amount is no number
}

BillGoodsLines::KeptLine BillGoodsLines::keptFigures(int row) const
{
    auto n = [this, row](int c) { return c >= 0 ? m_f.strGrid->number(c, row) : std::optional<db::Decimal4>(); };
    return {n(m_f.BillSpec().priceCol), n(m_f.BillSpec().qtyCol), n(m_f.BillSpec().discountCol),
            n(m_f.BillSpec().discountedCol), n(m_f.BillSpec().amountCol)};
}

void BillGoodsLines::keepLinesAsLoaded()
{
    m_kept.clear();
    if (m_f.BillSpec().amountCol < 0)
        return;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
        if (!m_f.strGrid->isBlank(1, r) && !m_f.strGrid->isBlank(m_f.BillSpec().amountCol, r))
            m_kept.insert(m_f.strGrid->lineNo(r), keptFigures(r));
}

void BillGoodsLines::recalcLines()
{
    const int pc = m_f.BillSpec().priceCol, qc = m_f.BillSpec().qtyCol, ac = m_f.BillSpec().amountCol;
    const int dc = m_f.BillSpec().discountCol, kc = m_f.BillSpec().discountedCol;
    const int typed = std::exchange(m_amountTyped, -1);
    if (pc < 0 || qc < 0 || ac < 0 || m_f.FOpt == otView || m_f.m_keepAmounts)
        return;
    auto blank = [this](int c, int r) { return c >= 0 && m_f.strGrid->isBlank(c, r); };
    auto refused = [this](int c, int r) { return c >= 0 && !m_f.strGrid->isBlank(c, r) && !m_f.strGrid->number(c, r); };
    auto num = [this](int c, int r) { return m_f.strGrid->number(c, r).value_or(db::Decimal4()); };
    auto setIfChanged = [this](int c, int r, db::Decimal4 v) {
        if (c >= 0 && m_f.strGrid->number(c, r) != v)
            m_f.strGrid->setNumber(c, r, v);
    };
    const db::Decimal4 one = db::Decimal4::fromInt(1);
    const goods::LinePlaces places = HeadFields::DerivedPlaces();
    // An amount the operator typed stays; the prices follow from it.
    if (typed >= 1 && typed < m_f.strGrid->rowCount() && !blank(ac, typed)) {
        if (!blank(1, typed) && !blank(pc, typed) && !blank(qc, typed) && !blank(dc, typed)) {
            // Strict: the figures it divides by must be numbers (the edit already said which is not).
            const auto amount = m_f.strGrid->number(ac, typed);
            const auto qty = m_f.strGrid->number(qc, typed);
            const auto discount = dc < 0 ? std::optional<db::Decimal4>(one) : m_f.strGrid->number(dc, typed);
            if (amount && qty && discount) {
                try {
                    const goods::LineFigures f = goods::FiguresFromAmount(*amount, *qty, *discount, places);
                    setIfChanged(qc, typed, f.qty);
                    setIfChanged(dc, typed, f.discount);
                    setIfChanged(kc, typed, f.discounted);
                    setIfChanged(pc, typed, f.price);
                } catch (const std::exception &) {
                    // An amount too large for its quantity leaves the line as it was.
                }
            }
        }
        // Kept as typed, also text that is no number (the save refuses it then).
        m_kept.insert(m_f.strGrid->lineNo(typed), keptFigures(typed));
    }
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (blank(1, r) || blank(pc, r) || blank(qc, r) || blank(dc, r))
            continue;
        // A price, quantity or discount that is no number (told when it was typed, refused by the
        // save) leaves the line as it showed until it is put right: nothing is derived from it or
        // written over it. An amount that is no number follows the figures again once they change.
        if (refused(pc, r) || refused(qc, r) || refused(dc, r) || refused(kc, r))
            continue;
        // A kept line stays as it is while its figures do.
        if (const auto k = m_kept.constFind(m_f.strGrid->lineNo(r)); k != m_kept.cend()) {
            if (*k == keptFigures(r))
                continue;
            m_kept.erase(k);
        }
        try {
            const goods::LineFigures f = dc < 0 ? goods::FiguresForward(num(pc, r), num(qc, r), places)
                                                : goods::FiguresForward(num(pc, r), num(qc, r), num(dc, r), places);
            setIfChanged(kc, r, f.discounted);
            setIfChanged(ac, r, f.amount);
        } catch (const std::exception &) {
            m_f.strGrid->clearCell(ac, r);
        }
    }
}

// ---- Checks ----------------------------------------------------------------------------------------

void BillGoodsLines::Check()
{
    checkLineGoods();
    BillLines::Check();
    if (m_f.BillSpec().stockTip)
        CheckStockQuestion(m_f.WarehouseName());
}

void BillGoodsLines::CheckStockQuestion(const QString &ckName)
{
    if (iStockTip != 1 || m_f.BillSpec().qtyCol < 0)
        return;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (m_f.strGrid->isBlank(1, r) || m_f.strGrid->isBlank(m_f.BillSpec().qtyCol, r))
            continue;
        const QString code = m_f.strGrid->cell(1, r).trimmed();
        const db::Decimal4 qty = m_f.strGrid->number(m_f.BillSpec().qtyCol, r).value_or(db::Decimal4());
        if (dm->CheckStock(code, ckName.trimmed(), qty) && !AskMsg(m_f.BillSpec().stockTipText.arg(code)))
            Abort();
    }
}

bool BillGoodsLines::partnerChosenForGoods()
{
    if (!m_f.BillSpec().goodsNeedPartner || !m_head.edtCustom || !m_head.edtCustom->text().trimmed().isEmpty())
        return true;
    TipMsg(m_head.PartnerMissingText());
    m_head.edtCustom->setFocus();
    return false;
}

void BillGoodsLines::SetEntryEnabled(bool editable)
{
    for (QAction *a : m_pullCommands)
        a->setEnabled(editable);
    for (QWidget *w : {static_cast<QWidget *>(edtJK), static_cast<QWidget *>(cbbSelectStock)})
        if (w)
            w->setEnabled(editable);
    if (cbbDetailStock && !editable)
        cbbDetailStock->hide();
}

void BillGoodsLines::Clear()
{
    if (cbbDetailStock)
        cbbDetailStock->hide();
    const QString ck = m_warehouses.size() == 1 ? dm->GetDefaultCK().trimmed() : QString();
    for (TDropDownComboBox *c : m_warehouses)
        c->setCurrentText(ck);
    BillLines::Clear();
}

void BillGoodsLines::Show(const std::vector<bills::BillLine> &lines)
{
    FillGridLines(lines);
    keepLinesAsLoaded();
}

void BillGoodsLines::LinesReplaced()
{
    m_kept.clear();
    if (cbbDetailStock)
        cbbDetailStock->hide();
}

// ---- Grid events -----------------------------------------------------------------------------------

void BillGoodsLines::CellLeft()
{
    if (cbbDetailStock && cbbDetailStock->isVisible()) {
        commitLineWarehouse();
        cbbDetailStock->hide();
    }
}

void BillGoodsLines::CellEntered(int col, int row)
{
    if (col == m_f.BillSpec().priceButtonCol) {
        // Shown, then placed: it stands over the cell only while the cell is in view.
        m_f.btnSelectPrice->show();
        PlaceOverCell(m_f.btnSelectPrice, col, row);
    } else if (cbbDetailStock && col == m_f.ColumnOfField(QStringLiteral("CKNAME"))) {
        // Shown, then placed, as the buttons.
        cbbDetailStock->show();
        PlaceOverCell(cbbDetailStock, col, row);
        showLineWarehouse();
    }
}

void BillGoodsLines::strGridEnter(int col, int row)
{
    if (col == 1 && m_f.LinesEditable() && !m_f.Kind().goodsKind.isEmpty()) {
        const QString t = m_f.strGrid->cell(1, row).trimmed();
        if (!t.isEmpty()) {
            m_f.strGrid->setCurrentCell(1, row);
            SearchGoods(t);
        }
    }
}

// ---- The goods a line's code names -------------------------------------------------------------------

void BillGoodsLines::followCodeCells()
{
    QAbstractItemModel *model = m_f.strGrid->model();
    const auto rebuild = [this] {
        m_codeCells.assign(size_t(std::max(m_f.strGrid->rowCount() - 1, 0)), CodeCell());
        for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
            const QString code = m_f.strGrid->cell(1, r).trimmed();
            m_codeCells[size_t(r - 1)] = {code, code};
        }
        m_codeChangedRow = -1;
    };
    rebuild();
    connect(model, &QAbstractItemModel::modelReset, this, rebuild);
    // New rows are empty lines; removed rows take their lines' goods with them.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        first = std::clamp(first, 0, int(m_codeCells.size()));
        m_codeCells.insert(m_codeCells.begin() + first, size_t(last - first + 1), CodeCell());
        m_codeChangedRow = -1;
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        first = std::clamp(first, 0, int(m_codeCells.size()));
        last = std::clamp(last + 1, first, int(m_codeCells.size()));
        m_codeCells.erase(m_codeCells.begin() + first, m_codeCells.begin() + last);
        m_codeChangedRow = -1;
    });
    // A code the program writes into a line is the code of the goods it wrote the line for. The
    // operator's edit comes as such a write too, and is told right after it (CellTyped), which
    // gives the line its goods back. A change of many lines at once (emptied, shown anew under
    // another mask) changes the goods of those whose code it changed.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (from.column() > 1 || to.column() < 1)
            return;
        m_codeChangedRow = -1;
        const bool oneLine = from.row() == to.row();
        for (int i = std::max(from.row(), 0); i <= to.row() && i < int(m_codeCells.size()); ++i) {
            CodeCell &c = m_codeCells[size_t(i)];
            const QString code = m_f.strGrid->cell(1, i + 1).trimmed();
            if (oneLine) {
                m_codeChangedRow = i + 1;
                m_goodsBeforeChange = c.goods;
            }
            if (oneLine || code != c.shown)
                c = {code, code};
        }
    });
    connect(m_f.strGrid, &ui::StringGrid::currentCellChanged, this, [this] { searchLeftCodesLater(); });
}

QString BillGoodsLines::GoodsOfLine(int row) const
{
    return row >= 1 && row - 1 < int(m_codeCells.size()) ? m_codeCells[size_t(row - 1)].goods : QString();
}

bool BillGoodsLines::CodeDisagrees(int row) const
{
    return row >= 1 && row - 1 < int(m_codeCells.size()) && m_f.strGrid->cell(1, row).trimmed() != GoodsOfLine(row);
}

void BillGoodsLines::searchLeftCodesLater()
{
    if (m_codeSearchQueued)
        return;
    m_codeSearchQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_codeSearchQueued = false;
            searchLeftCodes();
        },
        Qt::QueuedConnection);
}

bool BillGoodsLines::stillInCodeCell(int row) const
{
    const ui::StringGrid *g = m_f.strGrid;
    if (g->col() != 1 || g->row() != row)
        return false;
    if (g->isEditing())
        return true;
    // Left for another box of this window; with the keys in no window of the program's, or in
    // another, not yet.
    const QWidget *focus = QApplication::focusWidget();
    return !focus || focus->window() != m_f.window() || focus == g || g->isAncestorOf(focus);
}

void BillGoodsLines::searchLeftCodes()
{
    if (m_searchingCode || !m_f.LinesEditable() || m_f.Kind().goodsKind.isEmpty())
        return;
    // Another window over the editor (a picker, a question) has the operator now.
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_f.window())
        return;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
        if (CodeDisagrees(r) && !stillInCodeCell(r))
            searchLeftCode(r);
}

namespace {

// Where the operator's keys are when a search begins: the widget with the focus and, in the grid,
// the cell whose editor has them. A window the search opens over the editor (a picker, a message)
// takes them and closes that editor; they are given back, the editor opened again as a click
// opens it.
class KeysAt
{
public:
    explicit KeysAt(ui::StringGrid &grid)
        : m_grid(grid), m_focus(QApplication::focusWidget()), m_col(grid.col()), m_row(grid.row()),
          m_inCell(grid.isEditing() && m_focus && grid.isAncestorOf(m_focus))
    {
    }

    // In the grid or its cell's editor.
    bool inGrid() const { return m_focus && (m_focus == &m_grid || m_grid.isAncestorOf(m_focus)); }

    void giveBack() const
    {
        if (m_inCell) {
            if (m_grid.col() != m_col || m_grid.row() != m_row)
                return;
            if (!m_grid.isEditing()) {
                activate(&m_grid);
                m_grid.setFocus(Qt::OtherFocusReason);
                m_grid.setCurrentCell(m_col, m_row);   // opens its editor again
            } else if (QWidget *editor = m_grid.cellEditor(); editor && QApplication::focusWidget() != editor) {
                activate(editor);
                editor->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        if (m_focus && QApplication::focusWidget() != m_focus && m_focus->isVisible() && m_focus->isEnabled()) {
            activate(m_focus);
            m_focus->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    static void activate(QWidget *w)
    {
        if (!w->window()->isActiveWindow())
            w->window()->activateWindow();
    }

    ui::StringGrid &m_grid;
    QPointer<QWidget> m_focus;
    int m_col, m_row;
    bool m_inCell;
};

} // namespace

void BillGoodsLines::searchLeftCode(int row)
{
    ui::StringGrid *g = m_f.strGrid;
    const QString typed = g->cell(1, row).trimmed();
    const QString goods = GoodsOfLine(row);
    m_searchingCode = true;
    const auto done = qScopeGuard([this] { m_searchingCode = false; });
    const KeysAt keys(*g);
    // Tab or Enter out of the code cell go on to the line's quantity once it has the goods, as
    // they always have; anything else leaves the keys where they are.
    const bool movedOn = g->currentByKey() && keys.inGrid() && (g->col() != 1 || g->row() != row);
    // The checks before a pick may send the keys to what is missing (a warehouse list).
    bool keysSentOn = false;
    QString refusal;
    if (typed.isEmpty()) {
        // A line is removed by the line commands, never by emptying its code.
        refusal = QStringLiteral("第%1行的%2已清空，该行仍是商品【%3】。如要删除该行，请使用“删除选中行”。")
                      .arg(g->lineNo(row))
                      .arg(g->cell(1, 0).trimmed(), goods);
    } else {
        try {
            keysSentOn = !canPickGoods();
            if (!keysSentOn) {
                const QString ck = m_f.WarehouseName().trimmed();
                QList<int> rows;
                if (openGoodsOfCode(typed) == 1) {
                    rows = {0};
                } else {
                    openGoodsSearch(typed);
                    dm->fdSelectSP.fetchAll();
                    const int found = dm->fdSelectSP.recordCount();
                    if (found == 1)
                        rows = {0};
                    else if (found > 1 && BillHooks().selectGoods)
                        rows = BillHooks().selectGoods(PickerKind(), ck, true);
                    else if (found == 0)
                        refusal = QStringLiteral("第%1行：找不到与【%2】相符的商品，请确认商品资料中是否已录入该商品。")
                                      .arg(g->lineNo(row))
                                      .arg(typed);
                }
                // The line's own goods found again: the line stays as it is.
                if (rows.size() == 1 && !goods.isEmpty() &&
                    dm->fdSelectSP.value(rows.first(), QStringLiteral("SPCODE")).asString().trimmed() == goods)
                    rows.clear();
                if (!rows.isEmpty())
                    FillSpToGrid(m_f.Kind().goodsKind, rows, ck, row);
            }
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
        dm->fdSelectSP.close();
        if (CodeDisagrees(row) && !goods.isEmpty() && !refusal.isEmpty())
            refusal += QStringLiteral("该行仍是商品【%1】。").arg(goods);
    }
    const bool taken = !CodeDisagrees(row);
    // Nothing found, chosen or taken: the line keeps its goods and shows their code again.
    if (!taken)
        putCodeBack(row);
    else if (movedOn && m_f.BillSpec().qtyCol >= 0) {
        g->setFocus();
        g->setCurrentCell(m_f.BillSpec().qtyCol, row);
    }
    LinesEdited();
    if (!refusal.isEmpty())
        WarnMsg(refusal);
    if (!keysSentOn && !(taken && movedOn))
        keys.giveBack();
}

void BillGoodsLines::putCodeBack(int row)
{
    ui::StringGrid *g = m_f.strGrid;
    if (g->isEditing() && g->col() == 1 && g->row() == row)
        g->commitEditor();
    g->setCell(1, row, GoodsOfLine(row));
}

void BillGoodsLines::checkLineGoods()
{
    ui::StringGrid *g = m_f.strGrid;
    for (int r = 1; r < g->rowCount(); ++r) {
        if (!CodeDisagrees(r))
            continue;
        const QString typed = g->cell(1, r).trimmed(), goods = GoodsOfLine(r), title = g->cell(1, 0).trimmed();
        QString why;
        // An emptied code reaches a save only with 保存 clicked straight from its cell: left any
        // other way, the line's code comes back.
        if (typed.isEmpty())
            why = QStringLiteral("第%1行的%2已清空，该行仍是商品【%3】的内容。请填写%2，或删除该行后再保存。")
                      .arg(g->lineNo(r))
                      .arg(title, goods);
        else if (goods.isEmpty())
            why = QStringLiteral("第%1行的%2【%3】还没有查找商品，请在该格按回车键选择商品后再保存。")
                      .arg(g->lineNo(r))
                      .arg(title, typed);
        else
            why = QStringLiteral("第%1行的%2【%3】与该行的商品【%4】不符，请在该格按回车键查找商品，或改回【%4】后再保存。")
                      .arg(g->lineNo(r))
                      .arg(title, typed, goods);
        WarnMsg(why);
        g->setFocus();
        g->setCurrentCell(1, r);
        Abort();
    }
}
