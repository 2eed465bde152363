/*
 * Puts goods on a bill's grid from the goods picker, a text search, a barcode scan or another
 * bill, derives their prices and amounts, and reads the lines back as field values. Column
 * positions come from m_spec, and a row counts as used once column 1 holds something. Cell edits
 * and fills end in LinesEdited, which releases loaded amounts, runs recalcLines and refreshes the
 * foot, while m_kept shields lines whose stored or typed amount must stand. Goods fills share the
 * dataset dm->fdSelectSP: it must be open and set to a record before writeGoodsLine, and the entry
 * handlers close it afterwards. Dialogs are reached through BillHooks, and a hook is tested before
 * it is called.
 */
#include "BillGoodsPart.h"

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

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace {

// This entry sits at index 0 of the warehouse lists and is a command, not a warehouse. The
// handlers that copy a chosen name into lines compare against it first and skip it.
const QString kAddWarehouse = QStringLiteral("==新增仓库==");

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

// The line number is filled in first and the two texts together in one call, so a cell text that
// itself contains something like %3 is shown as typed and not replaced.
QString notANumber(int lineNo, const QString &title, const QString &text)
{
    return QStringLiteral("第%1行【%2】的内容“%3”不是有效的数字。").arg(lineNo).arg(title, text);
}

// Tells of every in-cell editor the grid opens, once it is made and placed.
class EditorOpened : public QObject
{
public:
    EditorOpened(QObject *parent, std::function<void(QLineEdit *)> opened)
        : QObject(parent), m_opened(std::move(opened))
    {
    }

protected:
    // ChildPolished is used because at ChildAdded the child may not be fully constructed, and the
    // cast to QLineEdit would then fail. The event is passed on, so the filter only watches.
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::ChildPolished)
            if (auto *ed = qobject_cast<QLineEdit *>(static_cast<QChildEvent *>(ev)->child()))
                m_opened(ed);
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<void(QLineEdit *)> m_opened;
};

} // namespace

BillGoodsPart::BillGoodsPart(QWidget *parent) : BillHeadPart(parent)
{
    connect(mmDel, &QAction::triggered, this, &BillGoodsPart::mmDelClick);
    connect(mmAddRow, &QAction::triggered, this, &BillGoodsPart::mmAddRowClick);
    connect(N2, &QAction::triggered, this, &BillGoodsPart::N2Click);
    connect(mmClean, &QAction::triggered, this, &BillGoodsPart::mmCleanClick);
    connect(N3, &QAction::triggered, this, &BillGoodsPart::N3Click);
    connect(btnSelectSP, &QPushButton::clicked, this, &BillGoodsPart::btnSelectSPClick);
    connect(btnSelectPrice, &QPushButton::clicked, this, &BillGoodsPart::btnSelectPriceClick);
    connect(edtSN, &QLineEdit::returnPressed, this, &BillGoodsPart::edtSNKeyPress);
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pMenu->popup(strGrid->viewport()->mapToGlobal(p)); });
    connect(strGrid, &ui::StringGrid::cellDoubleClicked, this, &BillGoodsPart::strGridDblClick);
    connect(strGrid, &ui::StringGrid::currentCellChanged, this, &BillGoodsPart::strGridSelectCell);
    connect(strGrid, &ui::StringGrid::enterPressed, this, &BillGoodsPart::strGridEnter);
    // m_amountTyped must be set before LinesEdited, because the recalculation it starts consumes
    // the mark and then derives the price from the amount instead of the other way round.
    connect(strGrid, &ui::StringGrid::cellEdited, this, [this](int col, int row) {
        checkNumberCell(col, row);
        if (col == m_spec.amountCol)
            m_amountTyped = row;
        LinesEdited();
    });
    // A key release only recalculates and does not go through LinesEdited, so moving about with
    // the arrow keys does not release the amounts of a loaded bill.
    connect(strGrid, &ui::StringGrid::keyReleased, this, [this] { RecalcTotals(); });
    // A click on the current cell after its editor was closed (a scan, a pick) opens it again:
    // an editable cell is always entered where it is clicked.
    connect(strGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        // Model rows start at 0 below the heading, while the grid counts the heading as row 0,
        // hence the added 1.
        if (!strGrid->isEditing() && i.isValid())
            strGrid->setCurrentCell(i.column(), i.row() + 1);
    });
    // The filter is a child of this part, so the captured pointer stays valid for as long as the
    // filter can call it.
    strGrid->viewport()->installEventFilter(new EditorOpened(this, [this](QLineEdit *ed) { leaveRoomForButton(ed); }));
}

// Called both when an editor opens and after strGridSelectCell has placed a button, since either
// can come first. A null editor means that no cell is being edited.
void BillGoodsPart::leaveRoomForButton(QLineEdit *ed)
{
    if (!ed)
        return;
    const int c = strGrid->col();
    QPushButton *b = nullptr;
    if (LinesEditable() && (c == 1 || c == 2))
        b = btnSelectSP;
    else if (LinesEditable() && c == m_spec.priceButtonCol)
        b = btnSelectPrice;
    // The text ends where the button over the cell begins, so no digit hides under it.
    const QMargins m = ed->textMargins();
    // With a left margin of 2 and a button 20 wide, the right margin becomes 22; without a button
    // it is 2 again. isVisibleTo asks whether the button would show within this part, so the
    // answer also holds while the window itself is hidden.
    ed->setTextMargins(m.left(), m.top(), b && b->isVisibleTo(this) ? b->width() + m.left() : m.left(), m.bottom());
}

// ---- Warehouse lists -----------------------------------------------------------------------------

TDropDownComboBox *BillGoodsPart::AddWarehouseField(const QString &column, const QString &label, const QString &name,
                                                    const QString &labelName, int row, int col,
                                                    const QString &requiredMessage)
{
    auto *cbb = new TDropDownComboBox(Panel2);
    cbb->setObjectName(name);
    // Editable only so that a stored warehouse shows before the list was ever dropped down.
    cbb->setEditable(true);
    cbb->lineEdit()->setReadOnly(true);
    cbb->setInsertPolicy(QComboBox::NoInsert);
    SwallowKeys(cbb->lineEdit());
    connect(cbb, &TDropDownComboBox::dropDown, this, [this, cbb] {
        // Errors are shown here because an exception must not leave a slot and run into the Qt
        // event loop.
        try {
            FillCkInfo(cbb);
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    // Another warehouse chosen: the lines' cost is that warehouse's.
    connect(cbb, qOverload<int>(&QComboBox::activated), this, [this, cbb](int index) {
        // Slots run in the order they were connected, and cbbChang is connected only at the first
        // drop-down. This test therefore still sees the full list, before cbbChang empties it.
        if (m_warehouses.isEmpty() || m_warehouses.first() != cbb || cbb->itemText(index) == kAddWarehouse)
            return;
        try {
            RefreshLineCosts();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    QLabel *l = AddHeadField(label, cbb, row, col);
    l->setObjectName(labelName);
    BindHeadText(column, cbb);
    SetHeadLabel(column, l);
    DeclareField(cbb);
    // The order of calls matters: the first box added is the one WarehouseName reads, and only a
    // choice in that box refreshes the line costs.
    m_warehouses << cbb;
    if (!requiredMessage.isEmpty()) {
        l->setStyleSheet(QStringLiteral("color: red;"));
        AddRequired(cbb, requiredMessage, [cbb] {
            cbb->setFocus();
            if (cbb->isVisible())
                cbb->showPopup();
        });
    }
    return cbb;
}

// Makes two boxes from one recipe. cbbDetailStock is laid over the warehouse cell of a single line
// and stays hidden until that cell is entered; cbbSelectStock sits in the bar and writes its
// choice into every line that has goods.
void BillGoodsPart::AddLineWarehouse()
{
    auto list = [this](QWidget *parent, const char *name) {
        auto *c = new TDropDownComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->lineEdit()->setReadOnly(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        SwallowKeys(c->lineEdit());
        connect(c, &TDropDownComboBox::dropDown, this, [this, c] {
            try {
                FillCkInfo(c);
            } catch (const std::exception &e) {
                ErrMsg(ExceptionText(e));
            }
        });
        return c;
    };
    cbbDetailStock = list(Panel4, "cbbDetailStock");
    cbbDetailStock->hide();
    connect(cbbDetailStock, qOverload<int>(&QComboBox::activated), this, [this](int) {
        commitLineWarehouse();
        cbbDetailStock->hide();
    });

    cbbSelectStock = list(Panel5, "cbbSelectStock");
    cbbSelectStock->setMinimumWidth(120);
    Label4 = new QLabel(QStringLiteral("批量仓库"), Panel5);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto *bar = static_cast<QHBoxLayout *>(Panel5->layout());
    // Inserting at count minus 1 keeps the bar's last item last. In a bar of 4 items the label
    // goes to index 3, then the box to index 4, so they stay in reading order.
    bar->insertWidget(bar->count() - 1, Label4);
    bar->insertWidget(bar->count() - 1, cbbSelectStock);
    connect(cbbSelectStock, qOverload<int>(&QComboBox::activated), this, [this](int) {
        const QString ck = cbbSelectStock->currentText().trimmed();
        const int col = ColumnOfField(QStringLiteral("CKNAME"));
        if (ck.isEmpty() || ck == kAddWarehouse || col < 0 || !LinesEditable())
            return;
        // Rows without goods are left alone, so an unused row does not end up holding nothing but
        // a warehouse.
        for (int r = 1; r < strGrid->rowCount(); ++r)
            if (!strGrid->isBlank(1, r))
                strGrid->setCell(col, r, ck);
    });
}

// Writes to the row remembered when the box was placed, not to the grid's current row, because
// strGridSelectCell calls this after the current cell has already moved on. The row is checked
// again since the grid may have shrunk meanwhile.
void BillGoodsPart::commitLineWarehouse()
{
    const int col = ColumnOfField(QStringLiteral("CKNAME"));
    const int row = m_lineWarehouseRow;
    if (!cbbDetailStock || col < 0 || row < 1 || row >= strGrid->rowCount() || !LinesEditable())
        return;
    const QString ck = cbbDetailStock->currentText().trimmed();
    if (!ck.isEmpty() && ck != kAddWarehouse)
        strGrid->setCell(col, row, ck);
}

// An empty result means either that the bill has no warehouse box or that nothing is chosen in it;
// callers can't tell the two apart.
QString BillGoodsPart::WarehouseName() const
{
    return m_warehouses.isEmpty() ? QString() : m_warehouses.first()->currentText().trimmed();
}

void BillGoodsPart::DropDownWarehouse()
{
    if (m_warehouses.isEmpty())
        return;
    TDropDownComboBox *c = m_warehouses.first();
    c->setFocus();
    if (isVisible())
        c->showPopup();   // fills the list through its drop-down signal
    else
        FillCkInfo(c);
}

bool BillGoodsPart::CanPickGoods()
{
    if (WarehouseName().isEmpty()) {
        TipMsg(QStringLiteral("请选择仓库。"));
        DropDownWarehouse();
        return false;
    }
    return true;
}

void BillGoodsPart::FillCkInfo(QComboBox *cbbControl)
{
    if (!cbbControl)
        return;
    // The list is filled anew at each drop-down. The property makes sure the handler is connected
    // once, or a single choice would run cbbChang several times.
    if (!cbbControl->property("lzCkBound").toBool()) {
        cbbControl->setProperty("lzCkBound", true);
        connect(cbbControl, qOverload<int>(&QComboBox::activated), this,
                [this, cbbControl](int i) { cbbChang(cbbControl, i); });
    }
    // The shown text is put back after the refill. In an editable box it also survives when the
    // query no longer returns that warehouse, so a stored name is not lost by opening the list.
    const QString keep = cbbControl->currentText();
    db::Query q(dm->fdCon, QStringLiteral("SELECT CKName FROM ZlCKInfo where CKState=true"));
    q.open();
    q.fetchAll();
    // Clearing and refilling changes the current index several times; with signals blocked nobody
    // takes that for a choice.
    QSignalBlocker block(cbbControl);
    cbbControl->clear();
    cbbControl->addItem(kAddWarehouse);
    for (int i = 0; i < q.recordCount(); ++i)
        cbbControl->addItem(q.value(i, 0).asString().trimmed());
    cbbControl->setCurrentText(keep);
}

// Index 0 alone is not enough to recognise the command, so the entry's text is compared too.
void BillGoodsPart::cbbChang(QComboBox *sender, int index)
{
    if (!sender || index != 0 || sender->itemText(0) != kAddWarehouse)
        return;
    // Emptying the box removes the command's text, which would otherwise be read as a warehouse
    // name. The next drop-down queries the list again and so picks up a newly added warehouse.
    sender->clear();
    if (BillHooks().addWarehouse) {
        try {
            BillHooks().addWarehouse();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    }
}

// ---- Entry aids ----------------------------------------------------------------------------------

void BillGoodsPart::AddDiscountEntry()
{
    edtJK = NewEdit(Panel5, QStringLiteral("edtJK"));
    edtJK->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), edtJK));
    edtJK->setMaximumWidth(80);
    lbJK = new QLabel(QStringLiteral("一键打折"), Panel5);
    lbJK->setObjectName(QStringLiteral("lbJK"));
    lbJKHint = new QLabel(QStringLiteral("（如：0.8即整单商品打8折）"), Panel5);
    lbJKHint->setObjectName(QStringLiteral("lbJKHint"));
    auto *bar = static_cast<QHBoxLayout *>(Panel5->layout());
    for (QWidget *w : {static_cast<QWidget *>(lbJK), static_cast<QWidget *>(edtJK), static_cast<QWidget *>(lbJKHint)})
        bar->insertWidget(bar->count() - 1, w);
    // textEdited fires for typing only, so text set by the program does not overwrite the
    // discounts of the lines.
    connect(edtJK, &QLineEdit::textEdited, this, [this] { ApplyOneKeyDiscount(); });
}

// Runs at each keystroke and overwrites the discount of each line with goods. Typing 0.85 applies
// 0, then 0., then 0.8 and finally 0.85, with one recalculation after each pass over the rows.
void BillGoodsPart::ApplyOneKeyDiscount()
{
    const int dc = m_spec.discountCol;
    if (!edtJK || dc < 0 || !LinesEditable())
        return;
    const QString t = edtJK->text().trimmed();
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (!strGrid->isBlank(1, r))
            strGrid->setCell(dc, r, t);   // held exact; an empty box takes the lines out of the arithmetic
    LinesEdited();
}

QLineEdit *BillGoodsPart::AddOrderPickField(const QString &orderKind, int row, int col)
{
    // PickOrder passes this kind to the selection window and CheckOrderNumber looks up the same
    // kind, so a typed number is held to the rules of a picked one.
    m_orderKind = orderKind;
    edtDBillCode = NewEdit(Panel2, QStringLiteral("edtDBillCode"));
    connect(edtDBillCode->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            [this] { PickOrder(); });
    lbDBillCode = AddHeadField(QStringLiteral("订单号"), edtDBillCode, row, col);
    lbDBillCode->setObjectName(QStringLiteral("lbDBillCode"));
    BindHeadText(QStringLiteral("DBILLCODE"), edtDBillCode);
    SetHeadLabel(QStringLiteral("DBILLCODE"), lbDBillCode);
    DeclareField(edtDBillCode);
    AddHeadCheck([this] { CheckOrderNumber(); });
    return edtDBillCode;
}

// An empty order number passes, as does an order kind that SourceOrderKind doesn't know. Otherwise
// the first failed condition supplies the message and stops with Abort.
void BillGoodsPart::CheckOrderNumber()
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
    // The BT parameter is set only for kinds that have a bill type, in step with the condition
    // KindCondition adds for the kind.
    if (k->hasBillType())
        q.setParam("BT", k->billType);
    q.open();
    // The partner box is cut at the closing bracket, and the part in front is what gets compared
    // with the order's CUSCODE.
    const QString partner = edtCustom ? GetStrBefore(edtCustom->text(), QStringLiteral(")")).trimmed() : QString();
    QString why;
    // The empty result must be tested first, since the later branches read row 0. In the messages
    // %1 is the number and %2 the kind's name, although %2 stands first in the text.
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

// The existing entry N4 is reused when the name matches; otherwise a new entry is added to the
// menu. Either way the action joins m_pullCommands, through which SetEntryEnabled switches it on
// and off.
QAction *BillGoodsPart::AddOtherBillCommand(const QString &name, const QString &caption, const QString &billKind)
{
    QAction *a = name == N4->objectName() ? N4 : mMenu->addAction(caption);
    a->setObjectName(name);
    a->setText(caption);
    a->setVisible(true);
    connect(a, &QAction::triggered, this, [this, billKind] { PickOtherBillLines(billKind); });
    m_pullCommands << a;
    return a;
}

// Writes only the SPINPRICE column, with one stock read for each line that has goods. It does not
// recalculate, so a caller that also changed prices or quantities must do that itself.
void BillGoodsPart::RefreshLineCosts()
{
    const int cc = ColumnOfField(QStringLiteral("SPINPRICE"));
    const QString ck = WarehouseName();
    if (!m_spec.costFromStock || cc < 0 || ck.isEmpty() || !LinesEditable())
        return;
    // Text still in an open editor goes into its cell first, so the goods codes read below are the
    // current ones.
    strGrid->commitEditor();
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (!strGrid->isBlank(1, r))
            strGrid->setNumber(cc, r, goods::ReadStock(dm->fdCon, ck, strGrid->cell(1, r).trimmed()).cost);
}

// ---- Lines by field ------------------------------------------------------------------------------

goods::LineValues BillGoodsPart::LineValuesOfRow(int row) const
{
    goods::LineValues v;
    for (const auto &c : m_spec.columns) {
        // Columns without a field, or marked as load-only, are for display and do not appear in
        // the result.
        if (c.field.isEmpty() || c.loadOnly)
            continue;
        if (c.kind == ui::CellKind::Text) {
            v.emplace_back(c.field.toUpper(), strGrid->cell(c.col, row).trimmed());
            continue;
        }
        // A blank number is passed on as null and not as 0, so "not entered" stays distinct from
        // an entered zero.
        if (strGrid->isBlank(c.col, row)) {
            v.emplace_back(c.field.toUpper(), db::Value());
            continue;
        }
        const auto n = strGrid->number(c.col, row);
        // Unlike recalcLines, which counts such a cell as 0, this throws and so refuses the whole
        // row. The message names the line number shown in the grid, not the row index.
        if (!n)
            throw std::invalid_argument(
                notANumber(strGrid->lineNo(row), c.title, strGrid->cell(c.col, row).trimmed()).toStdString());
        v.emplace_back(c.field.toUpper(), *n);
    }
    if (m_spec.extraLineValues)
        for (auto &x : m_spec.extraLineValues(row))
            bills::SetColumnValue(v, x.first, x.second);
    return v;
}

// Fields without a column are ignored, and columns the values don't mention keep what they hold. A
// null clears its cell, so passing null differs from leaving a field out.
void BillGoodsPart::WriteLineValues(int row, const goods::LineValues &values)
{
    for (const auto &f : values) {
        const int col = ColumnOfField(f.first);
        if (col < 0 || col >= strGrid->colCount())
            continue;
        if (f.second.isNull())
            strGrid->clearCell(col, row);
        else if (strGrid->columnKind(col) == ui::CellKind::Text)
            strGrid->setCell(col, row, f.second.asString().trimmed());
        else
            strGrid->setNumber(col, row, f.second.asDecimal());
    }
}

// Replaces all lines. With m_spec.rowCount 10 and 12 lines the grid gets max(10, 13) + 1 = 14
// rows: the heading, 12 lines and an empty one. With 3 lines it gets 11.
void BillGoodsPart::FillGridLines(const std::vector<bills::BillLine> &lines)
{
    strGrid->commitEditor();
    // Kept figures are stored by line number. The new lines can carry the same numbers, so old
    // entries would be matched against the wrong lines.
    m_kept.clear();
    if (cbbDetailStock)
        cbbDetailStock->hide();
    // Every line gets a row, with one empty row to go on with.
    strGrid->setRowCount(std::max(m_spec.rowCount, int(lines.size()) + 1) + 1);
    strGrid->clearLines();
    int row = 1, lastSh = 0;
    for (const bills::BillLine &l : lines) {
        // A line without a number follows the highest one so far. Stored numbers 3, 0, 7, 0 become
        // 3, 4, 7, 8, and the empty rows below go on from 9.
        const int sh = l.sh > 0 ? l.sh : lastSh + 1;
        lastSh = std::max(lastSh, sh);
        strGrid->setCell(0, row, QString::number(sh));
        WriteLineValues(row, l.values);
        ++row;
    }
    // New lines never reuse a number in use.
    strGrid->numberRows(row, lastSh + 1);
}

// The number 0 marks each line as unnumbered, so the other overload counts them from 1.
void BillGoodsPart::FillGridLines(const std::vector<goods::LineValues> &lines)
{
    std::vector<bills::BillLine> numbered;
    numbered.reserve(lines.size());
    for (const goods::LineValues &v : lines)
        numbered.push_back({0, v});
    FillGridLines(numbered);
}

// ---- Lines from other bills ------------------------------------------------------------------------

void BillGoodsPart::TakePickedBill(const pickers::PickedBill &bill)
{
    // The head is shown before the lines because the cost refresh further down reads the warehouse
    // box.
    ShowHeadValues(bill.head, true);
    // Without a discount column the discount would have nowhere to go, so each line is first
    // turned into one whose price already includes it. In both branches the lines are numbered
    // afresh from 1.
    if (m_spec.discountCol >= 0) {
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

// Returns true only when an order was taken over. A closed selection window, a missing partner, an
// unset hook and an error all give false.
bool BillGoodsPart::PickOrder()
{
    if (!LinesEditable())
        return false;
    const QString partner =
        edtCustom ? GetStrBefore(edtCustom->text(), QStringLiteral(")")).trimmed() : QString();
    if (partner.isEmpty()) {
        TipMsg(PartnerMissingText());
        if (edtCustom)
            edtCustom->setFocus();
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

// Works like PickOrder but needs no partner, so the selection window gets an empty kind and an
// empty partner.
bool BillGoodsPart::PickBom()
{
    if (!LinesEditable())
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

bool BillGoodsPart::PickOtherBillLines(const QString &billKind)
{
    if (!LinesEditable())
        return false;
    if (!BillHooks().selectOtherBillLines) {
        TipMsg(QStringLiteral("单据选择窗口暂不可用。"));
        return false;
    }
    try {
        if (auto lines = BillHooks().selectOtherBillLines(billKind)) {
            // Only lines are brought over, so the head stays empty. The lines already in the grid
            // are replaced and not added to, because TakePickedBill refills the whole grid.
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

QString BillGoodsPart::PickerKind() const
{
    // This kind only decides what the picker window is opened with; the picked goods are still
    // priced and written under Kind().goodsKind.
    return m_spec.pickerKind.isEmpty() ? Kind().goodsKind : m_spec.pickerKind;
}

// Returns exactly n rows, free ones from the top first. With rows 1 and 3 of 4 in use and n = 3,
// it gives 2 and 4, then appends a row and gives 5.
std::vector<int> BillGoodsPart::EmptyRows(int n)
{
    std::vector<int> rows;
    for (int r = 1; r < strGrid->rowCount() && int(rows.size()) < n; ++r)
        if (strGrid->isBlank(1, r))
            rows.push_back(r);
    // A bill holds as many lines as are picked: the grid grows instead of dropping any.
    while (int(rows.size()) < n) {
        mmAddRowClick();
        rows.push_back(strGrid->rowCount() - 1);
    }
    return rows;
}

std::vector<BillGoodsPart::GoodsPlacement> BillGoodsPart::PlacePickedGoods(const QList<int> &pickRows)
{
    // A single pick goes into the current row even if that row already holds goods, which is how a
    // line's goods are exchanged. Several picks go to empty rows and overwrite nothing.
    if (pickRows.size() == 1 && strGrid->row() >= 1)
        return {{pickRows.first(), strGrid->row()}};
    std::vector<GoodsPlacement> out;
    const std::vector<int> rows = EmptyRows(int(pickRows.size()));
    for (int i = 0; i < pickRows.size(); ++i)
        out.push_back({pickRows[i], rows[size_t(i)]});
    return out;
}

// Reads the current record of fdSelectSP, so the caller must have set the record number. Cells for
// fields that GoodsLine does not return keep their content.
void BillGoodsPart::writeGoodsLine(int row, const QString &kind, const QString &ckName, bool barcode)
{
    const goods::GoodsRecord g = goods::GoodsFromRow(dm->fdSelectSP, dm->fdSelectSP.recNo());
    const goods::KindRule rule = goods::RuleOfKind(kind);
    // For kinds that don't read stock this stays at its defaults and still goes into the price and
    // the line, which saves a query per line.
    goods::StockRow stock;
    if (rule.readsStock)
        stock = goods::ReadStock(dm->fdCon, ckName, g.spCode);
    const db::Decimal4 price =
        goods::LinePrice(dm->fdCon, kind, g, stock, FstrCusCode, currentPriceSettings(),
                         barcode ? goods::FillMode::Barcode : goods::FillMode::Picker);
    WriteLineValues(row, goods::GoodsLine(kind, g, price, stock));
}

// The selected rows are record numbers in fdSelectSP, so the dataset must still be open with the
// result the picker showed. An empty selection changes nothing.
void BillGoodsPart::FillSpToGrid(const QString &AstrBillType, const QList<int> &selectedRows, const QString &ckName)
{
    if (selectedRows.isEmpty())
        return;
    strGrid->commitEditor();
    for (const GoodsPlacement &p : PlacePickedGoods(selectedRows)) {
        dm->fdSelectSP.setRecNo(p.pickRow);
        writeGoodsLine(p.gridRow, AstrBillType, ckName, false);
    }
}

void BillGoodsPart::FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType, const QString &ckName)
{
    const QString sn = AstrSpSN.trimmed();
    if (sn.isEmpty())
        return;
    strGrid->commitEditor();
    dm->fdSelectSP.close();
    dm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SpSn=:sSN"));
    dm->fdSelectSP.setParam("sSN", sn);
    dm->fdSelectSP.open();
    dm->fdSelectSP.fetchAll();
    if (dm->fdSelectSP.isEmpty()) {
        WarnMsg(QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。"));
        edtSN->selectAll();
        edtSN->setFocus();
        return;
    }
    // Record numbers start at 0, so a single hit is taken without asking. If several goods share
    // the barcode, the picker decides and only its first row counts.
    int chosen = 0;
    if (dm->fdSelectSP.recordCount() > 1) {
        if (!BillHooks().selectGoods)
            return;
        // The last argument is true where this class has already opened fdSelectSP with its own
        // query, as here and in SearchGoods, and false where the picker is opened without one.
        const QList<int> rows = BillHooks().selectGoods(AstrBillType, ckName.trimmed(), true);
        if (rows.isEmpty())
            return;
        chosen = rows.first();
    }
    dm->fdSelectSP.setRecNo(chosen);
    const QString code = dm->fdSelectSP.field(QStringLiteral("SPCODE")).asString().trimmed();
    const int q = m_spec.qtyCol;
    // The first line with the same goods code takes the scan: a quantity of 2 becomes 3, and a
    // blank one becomes 1. Its price stays as it is. Without a quantity column each scan gets a
    // line of its own.
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (q >= 0 && strGrid->cell(1, r).trimmed() == code) {
            // Scanning goods already on a line counts them once more.
            strGrid->setNumber(q, r, strGrid->number(q, r).value_or(db::Decimal4()) + db::Decimal4::fromInt(1));
            return;
        }
    }
    writeGoodsLine(EmptyRows(1).front(), AstrBillType, ckName, true);
}

void BillGoodsPart::btnSelectSPClick()
{
    const QString kind = Kind().goodsKind;
    if (!LinesEditable() || kind.isEmpty() || !BillHooks().selectGoods)
        return;
    if (!CanPickGoods() || !partnerChosenForGoods())
        return;
    try {
        const QString ck = WarehouseName().trimmed();
        const QList<int> rows = BillHooks().selectGoods(PickerKind(), ck, false);
        if (!rows.isEmpty()) {
            FillSpToGrid(kind, rows, ck);
            strGrid->setFocus();
            strGrid->setCurrentCell(m_spec.qtyCol, std::max(strGrid->row(), 1));
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    // The shared dataset is closed after an error or a cancelled pick too, so the next entry
    // starts from a closed one.
    dm->fdSelectSP.close();
    LinesEdited();
}

// Does not test whether the lines may be edited or a goods kind is set; the caller has to, as
// strGridEnter does.
void BillGoodsPart::SearchGoods(const QString &text)
{
    const QString kind = Kind().goodsKind;
    if (!BillHooks().selectGoods || !CanPickGoods())
        return;
    try {
        const QString ck = WarehouseName().trimmed();
        dm->fdSelectSP.close();
        dm->fdSelectSP.setSql(QStringLiteral(
            "SELECT * FROM ZLSPINFO WHERE (SPSTATE=TRUE) and (IMCode LIKE :t OR SpName LIKE :t OR SPSN LIKE :t"
            " OR SPPINPAI LIKE :t OR SPNOTE LIKE :t OR SpKg LIKE :t OR SpCode LIKE :t)"));
        // The one parameter serves all seven comparisons. The text ab becomes %ab%, so it matches
        // anywhere within a field.
        dm->fdSelectSP.setParam("t", QLatin1Char('%') + text.trimmed() + QLatin1Char('%'));
        dm->fdSelectSP.open();
        const QList<int> rows = BillHooks().selectGoods(PickerKind(), ck, true);
        if (!rows.isEmpty()) {
            FillSpToGrid(kind, rows, ck);
            strGrid->setFocus();
            strGrid->setCurrentCell(m_spec.qtyCol, std::max(strGrid->row(), 1));
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    dm->fdSelectSP.close();
    LinesEdited();
}

// The warehouse and the partner are asked for before the box is looked at, so pressing Enter in an
// empty box still reports a missing one.
void BillGoodsPart::edtSNKeyPress()
{
    const QString kind = Kind().goodsKind;
    if (!LinesEditable() || kind.isEmpty())
        return;
    if (!CanPickGoods() || !partnerChosenForGoods())
        return;
    if (edtSN->text().trimmed().isEmpty())
        return;
    try {
        FillSpToGrid_SN(edtSN->text(), kind, WarehouseName());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    dm->fdSelectSP.close();
    LinesEdited();
    // The code is left selected, so the next scan replaces it instead of being appended.
    edtSN->selectAll();
    edtSN->setFocus();
}

void BillGoodsPart::btnSelectPriceClick()
{
    if (!LinesEditable() || m_spec.priceCol < 0)
        return;
    const QString partner =
        edtCustom ? GetStrBefore(edtCustom->text(), QStringLiteral(")")).trimmed() : QString();
    if (partner.isEmpty()) {
        TipMsg(m_spec.pricePartnerText.isEmpty() ? PartnerMissingText() : m_spec.pricePartnerText);
        return;
    }
    const int row = strGrid->row();
    const QString code = row >= 1 ? strGrid->cell(1, row).trimmed() : QString();
    if (code.isEmpty()) {
        TipMsg(QStringLiteral("请选择该行的商品信息。"));
        return;
    }
    if (!BillHooks().queryPrice)
        return;
    try {
        // No price returned means nothing was chosen, and the line stays untouched.
        if (const auto price = BillHooks().queryPrice(Kind(), code, partner)) {
            // The open editor is finished before the price is set, or its old text could be
            // written over the new price later.
            strGrid->commitEditor();
            strGrid->setNumber(m_spec.priceCol, row, *price);
            LinesEdited();
        }
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("查询近期价格失败：") + ExceptionText(e));
    }
}

// ---- Line arithmetic -------------------------------------------------------------------------------

void BillGoodsPart::LinesEdited()
{
    // While this flag is set recalcLines does nothing, so stored amounts stand until the lines are
    // really changed. Code that changes lines calls this method; code that only needs fresh totals
    // calls RecalcTotals.
    m_keepAmounts = false;
    RecalcTotals();
}

// The foot is refreshed even when recalcLines returns early, so a bill that is only viewed still
// gets its totals.
void BillGoodsPart::RecalcTotals()
{
    recalcLines();
    ShowFoot();
}

// A column the bill doesn't have and a cell that is no number both give an empty value. These
// compare as equal, so neither makes a kept line look changed.
BillGoodsPart::KeptLine BillGoodsPart::keptFigures(int row) const
{
    auto n = [this, row](int c) { return c >= 0 ? strGrid->number(c, row) : std::optional<db::Decimal4>(); };
    return {n(m_spec.priceCol), n(m_spec.qtyCol), n(m_spec.discountCol), n(m_spec.discountedCol), n(m_spec.amountCol)};
}

// Call this after the grid is filled. Figures are stored under the line number and not the row
// index, so deleting a row above does not mix them up. Lines with a blank amount are left out and
// get one from the next recalculation.
void BillGoodsPart::KeepLinesAsLoaded()
{
    m_kept.clear();
    if (m_spec.amountCol < 0)
        return;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (!strGrid->isBlank(1, r) && !strGrid->isBlank(m_spec.amountCol, r))
            m_kept.insert(strGrid->lineNo(r), keptFigures(r));
}

void BillGoodsPart::recalcLines()
{
    const int pc = m_spec.priceCol, qc = m_spec.qtyCol, ac = m_spec.amountCol;
    const int dc = m_spec.discountCol, kc = m_spec.discountedCol;
    // Taken and reset before the early return, so a typed amount counts for this run only and
    // can't affect a later one.
    const int typed = std::exchange(m_amountTyped, -1);
    if (pc < 0 || qc < 0 || ac < 0 || FOpt == otView || m_keepAmounts)
        return;
    // A column the bill doesn't have counts as not blank, so a bill without discounts is not
    // skipped for lacking one.
    auto blank = [this](int c, int r) { return c >= 0 && strGrid->isBlank(c, r); };
    // Lenient: a cell that is no number counts as 0 going forward.
    auto num = [this](int c, int r) { return strGrid->number(c, r).value_or(db::Decimal4()); };
    // A cell that already holds the value is not written again. A cell that is no number compares
    // as different and is overwritten.
    auto setIfChanged = [this](int c, int r, db::Decimal4 v) {
        if (c >= 0 && strGrid->number(c, r) != v)
            strGrid->setNumber(c, r, v);
    };
    const db::Decimal4 one = db::Decimal4::fromInt(1);
    const goods::LinePlaces places = DerivedPlaces();
    // An amount the operator typed stays; the prices follow from it.
    if (typed >= 1 && typed < strGrid->rowCount() && !blank(ac, typed)) {
        if (!blank(1, typed) && !blank(pc, typed) && !blank(qc, typed) && !blank(dc, typed)) {
            // Strict: the figures it divides by must be numbers (the edit already said which is not).
            const auto amount = strGrid->number(ac, typed);
            const auto qty = strGrid->number(qc, typed);
            const auto discount = dc < 0 ? std::optional<db::Decimal4>(one) : strGrid->number(dc, typed);
            if (amount && qty && discount) {
                try {
                    // The result carries all four figures, so quantity and discount are written
                    // back as well and the line agrees with what was calculated.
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
        m_kept.insert(strGrid->lineNo(typed), keptFigures(typed));
    }
    // The line just typed is skipped here, since its kept figures match. Otherwise an amount of
    // 100 for 3 pieces, with the price rounded to 33.33, would turn into 99.99.
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (blank(1, r) || blank(pc, r) || blank(qc, r) || blank(dc, r))
            continue;
        // A kept line stays as it is while its figures do.
        if (const auto k = m_kept.constFind(strGrid->lineNo(r)); k != m_kept.cend()) {
            // Once one of its figures differs, the line loses its protection for good and is
            // calculated like the others, even if the old value is typed in again.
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
            // When the figures can't be calculated, the amount is blanked so that no old value
            // stays beside new prices.
            strGrid->clearCell(ac, r);
        }
    }
}

// A blank cell is valid. The bad text stays in the cell for the operator to correct; this only
// reports it.
void BillGoodsPart::checkNumberCell(int col, int row)
{
    if (!strGrid->isNumberColumn(col) || strGrid->isBlank(col, row) || strGrid->number(col, row))
        return;
    // The message is put together now, because the cell may hold something else by the time the
    // timer fires.
    const QString text = notANumber(strGrid->lineNo(row), strGrid->cell(col, 0), strGrid->cell(col, row).trimmed());
    // After the edit is through: the message box must not open inside the cell editor's commit.
    QTimer::singleShot(0, this, [text] { WarnMsg(text); });
}

// ---- Checks ----------------------------------------------------------------------------------------

void BillGoodsPart::CheckLines()
{
    // Rows without goods are skipped. A bill with no goods at all gets the same message as one
    // with a required cell left blank, and the first incomplete line ends the search.
    bool any = false, complete = true;
    for (int r = 1; r < strGrid->rowCount() && complete; ++r) {
        if (strGrid->isBlank(1, r))
            continue;
        any = true;
        for (const auto &c : m_spec.columns)
            if (c.required && strGrid->isBlank(c.col, r))
                complete = false;
    }
    if (!any || !complete) {
        WarnMsg(m_spec.incompleteText);
        Abort();
    }
    if (m_spec.stockTip)
        CheckStockQuestion(WarehouseName());
}

void BillGoodsPart::CheckStockQuestion(const QString &ckName)
{
    if (iStockTip != 1 || m_spec.qtyCol < 0)
        return;
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (strGrid->isBlank(1, r) || strGrid->isBlank(m_spec.qtyCol, r))
            continue;
        const QString code = strGrid->cell(1, r).trimmed();
        const db::Decimal4 qty = strGrid->number(m_spec.qtyCol, r).value_or(db::Decimal4());
        // The question appears only for a line that CheckStock reports. Yes goes on to the next
        // line, so several questions can follow one another, and No stops with Abort.
        if (dm->CheckStock(code, ckName.trimmed(), qty) && !AskMsg(m_spec.stockTipText.arg(code)))
            Abort();
    }
}

bool BillGoodsPart::partnerChosenForGoods()
{
    // Passes if the bill doesn't need a partner for goods, if it has no partner box, or if the box
    // is filled.
    if (!m_spec.goodsNeedPartner || !edtCustom || !edtCustom->text().trimmed().isEmpty())
        return true;
    TipMsg(PartnerMissingText());
    edtCustom->setFocus();
    return false;
}

void BillGoodsPart::SetEntryEnabled(bool editable)
{
    for (QAction *a : m_pullCommands)
        a->setEnabled(editable);
    // These widgets exist only on bills that asked for a discount entry or a line warehouse, hence
    // the null test.
    for (QWidget *w : {static_cast<QWidget *>(edtJK), static_cast<QWidget *>(cbbSelectStock)})
        if (w)
            w->setEnabled(editable);
    // Hidden without committing: the choice in the box is dropped, because the line may no longer
    // be changed.
    if (cbbDetailStock && !editable)
        cbbDetailStock->hide();
}

void BillGoodsPart::ClearLines()
{
    if (cbbDetailStock)
        cbbDetailStock->hide();
    // The same text goes into every box, so the default warehouse is used only when there is
    // exactly one. With two boxes it would land in both, and they are left empty instead.
    const QString ck = m_warehouses.size() == 1 ? dm->GetDefaultCK().trimmed() : QString();
    for (TDropDownComboBox *c : m_warehouses)
        c->setCurrentText(ck);
    strGrid->setRowCount(m_spec.rowCount + 1);
    strGrid->clearLines();
    m_kept.clear();
}

// ---- Grid menu -------------------------------------------------------------------------------------

void BillGoodsPart::mmDelClick()
{
    if (FOpt == otView || !mmDel->isEnabled())
        return;
    if (!AskMsg(QStringLiteral("是否要删除选中的信息行？删除后不能恢复。")))
        return;
    const int row = strGrid->row();
    if (row < 1)
        return;
    DeleteDetailInfo(row);
    // RecalcTotals and not LinesEdited: deleting one line must not cause the stored amounts of the
    // others to be calculated anew.
    RecalcTotals();
}

void BillGoodsPart::DeleteDetailInfo(int row)
{
    if (row < 1 || row >= strGrid->rowCount())
        return;
    // The open editor is finished while its row still exists, so its text can't end up in the row
    // that moves up.
    strGrid->commitEditor();
    strGrid->deleteRow(row);
    // Marks the bill changed: closing an edited bill then saves without asking.
    ifDel = 1;
}

void BillGoodsPart::mmAddRowClick()
{
    int last = 0;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        last = std::max(last, strGrid->lineNo(r));
    strGrid->appendRow();
    strGrid->setCell(0, strGrid->rowCount() - 1, QString::number(last + 1));
}

void BillGoodsPart::mmCleanClick()
{
    if (!AskMsg(QStringLiteral("确定要清除表格中的数据吗？")))
        return;
    strGrid->clearLines();
    m_kept.clear();
    RecalcTotals();
}

QString BillGoodsPart::GridText() const
{
    // Starts at row 0, so the headings come first. Each cell is followed by a tab and each row by
    // a line break, which spreadsheets paste as columns. The line numbers in column 0 are left
    // out, as are rows without goods.
    QString text;
    for (int r = 0; r < strGrid->rowCount(); ++r) {
        if (strGrid->cell(1, r).trimmed().isEmpty())
            continue;
        for (int c = 1; c < strGrid->colCount(); ++c)
            text += strGrid->cell(c, r).trimmed() + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    return text;
}

void BillGoodsPart::N2Click()
{
    QApplication::clipboard()->setText(GridText());
}

void BillGoodsPart::N3Click()
{
    TfrmstrGridColSet dlg;
    dlg.ShowME(strGrid);
}

// ---- Grid events -----------------------------------------------------------------------------------

void BillGoodsPart::PlaceOverCell(QWidget *w, int col, int row)
{
    // The rectangle is in Panel4's coordinates, so the widget passed in must be a child of Panel4.
    const QRect cell = strGrid->cellRect(col, row, Panel4);
    if (cell.isEmpty()) {
        w->hide();
        return;
    }
    if (qobject_cast<QPushButton *>(w)) {
        // The button takes at most half the cell but no less than 12. A button 24 wide keeps 24 in
        // a cell of 100, gets 15 in a cell of 30 and 12 in a cell of 16.
        const int width = std::min(w->width(), std::max(cell.width() / 2, 12));
        w->setFixedSize(width, cell.height());
        // QRect::right() is the last pixel inside the cell, hence the added 1. With a right edge
        // of 149 and a width of 24 the button starts at 126 and ends at 149.
        w->move(cell.right() - width + 1, cell.top());
    } else {
        w->setGeometry(cell);
    }
    w->raise();
}

void BillGoodsPart::strGridDblClick(int col, int)
{
    if (LinesEditable() && (col == 1 || col == 2))
        btnSelectSPClick();
}

void BillGoodsPart::strGridSelectCell(int col, int row)
{
    btnSelectSP->hide();
    btnSelectPrice->hide();
    // The warehouse of the cell being left is written first, while m_lineWarehouseRow still names
    // its row; further down the row is overwritten.
    if (cbbDetailStock && cbbDetailStock->isVisible()) {
        commitLineWarehouse();
        cbbDetailStock->hide();
    }
    if (!LinesEditable())
        return;
    if (col == 1 || col == 2) {
        PlaceOverCell(btnSelectSP, col, row);
        btnSelectSP->show();
    } else if (col == m_spec.priceButtonCol) {
        PlaceOverCell(btnSelectPrice, col, row);
        btnSelectPrice->show();
    } else if (cbbDetailStock && col == ColumnOfField(QStringLiteral("CKNAME"))) {
        m_lineWarehouseRow = row;
        // Setting the text from the program does not emit activated, so showing the cell's
        // warehouse here is not taken for a choice.
        cbbDetailStock->setCurrentText(strGrid->cell(col, row).trimmed());
        PlaceOverCell(cbbDetailStock, col, row);
        cbbDetailStock->show();
    }
    // The editor may have opened before its button was in place, so its margin is set again now.
    leaveRoomForButton(strGrid->cellEditor());
    RecalcTotals();
}

// Enter in column 1 treats the typed text as a search term for goods. Other columns and an empty
// cell are ignored.
void BillGoodsPart::strGridEnter(int col, int row)
{
    if (col == 1 && LinesEditable() && !Kind().goodsKind.isEmpty()) {
        const QString t = strGrid->cell(1, row).trimmed();
        if (!t.isEmpty()) {
            // The cursor goes back to the row where Enter was pressed, because a single picked
            // item is written to the current row.
            strGrid->setCurrentCell(1, row);
            SearchGoods(t);
        }
    }
}
