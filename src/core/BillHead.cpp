/*
 * Builds the head and foot fields of a bill editor, ties them to the bill's columns and computes
 * the totals shown below the grid. An editor calls the Add methods while it is set up; they place
 * widgets in the frame's panels and register them with HeadFields for reading, showing and
 * checking. Pickers later write their choices into these boxes, and a stored bill comes in through
 * Show. The foot keeps no totals of its own: ShowFoot reads the grid again, so it has to run after
 * the lines or the discount change. Mode, grid, bill kind and the partner code for prices are
 * shared with the frame through m_f. Check goes through the head step by step and ends in Abort at
 * the first thing it refuses.
 */
#include "BillHead.h"

#include "BillEditorFrame.h"
#include "BillListLink.h"

#include "Common.h"
#include "Globals.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "PickerHooks.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "core/rules/GoodsLines.h"

#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <stdexcept>

namespace {

// Labels of required head fields are red.
const QString kRequired = QStringLiteral("color: red;");

} // namespace

// Takes over the widgets the frame already has and adds the two fields that stand in each bill
// head, the employee and the note. The frame's widgets, its HeadLayout and the labels looked up by
// object name must therefore exist before this object is made.
BillHead::BillHead(BillEditorFrame &frame) : HeadFields(&frame), m_f(frame)
{
    connect(m_f.edtEmp->addAction(TfrmBase::buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &BillHead::edtEmpRightButtonClick);
    QLabel *lbEmp = AddHeadField(QStringLiteral("经手人"), m_f.edtEmp, 0, 0);
    lbEmp->setObjectName(QStringLiteral("lbEmp"));
    lbEmp->setStyleSheet(kRequired);
    // The employee box belongs to the frame and did not come from PickerBox, so AddHeadField does
    // not recognise it as a picker's box; it is declared here by hand.
    DeclarePicked(m_f.edtEmp, lbEmp);
    m_lbNote = AddHeadField(QStringLiteral("摘要说明"), m_f.edtNote, 3, 0, 3);
    m_lbNote->setObjectName(QStringLiteral("lbNote"));
    // The fields of the three pair columns share the width alike, whatever spans a row holds.
    for (int c : {1, 3, 5})
        m_f.HeadLayout->setColumnStretch(c, 1);

    // The frame's own head columns, bound like any declared field.
    BindHeadValue(
        QStringLiteral("DDATE"), [this] { return db::Value(m_f.dDate->date()); },
        [this](const db::Value &v) {
            // A null date leaves the date shown as it is, since the editor has no empty state to
            // show for it.
            if (!v.isNull())
                m_f.dDate->setDate(v.asDate());
        });
    BindHeadText(QStringLiteral("MYBILLCODE"), m_f.edtMyCode);
    BindHeadText(QStringLiteral("BILLMAN"), m_f.edtEmp);
    BindHeadText(QStringLiteral("BILLNOTE"), m_f.edtNote);
    SetHeadLabel(QStringLiteral("BILLCODE"), m_f.findChild<QLabel *>(QStringLiteral("lbCode")));
    SetHeadLabel(QStringLiteral("MYBILLCODE"), m_f.findChild<QLabel *>(QStringLiteral("lbMyCode")));
    SetHeadLabel(QStringLiteral("DDATE"), m_f.findChild<QLabel *>(QStringLiteral("Label2")));
    SetHeadLabel(QStringLiteral("BILLMAN"), lbEmp);
    SetHeadLabel(QStringLiteral("BILLNOTE"), m_lbNote);
}

// ---- Declared head fields ----------------------------------------------------------------------

QLabel *BillHead::AddHeadField(const QString &label, QWidget *field, int row, int col, int span)
{
    // Positions count in pairs of label and field: pair col puts its label in grid column col * 2
    // and its field in the next one. A span of n pairs covers n * 2 - 1 columns, because the field
    // also takes the label columns of the pairs it runs over. The note with col 0 and span 3 has
    // its label in column 0 and its box in columns 1 to 5.
    auto *l = new QLabel(label, m_f.Panel2);
    m_f.HeadLayout->addWidget(l, row, col * 2);
    m_f.HeadLayout->addWidget(field, row, col * 2 + 1, 1, span * 2 - 1);
    // A picker's box, named by the label it is placed with.
    if (auto *box = qobject_cast<QLineEdit *>(field); box && m_pickerBoxes.contains(box))
        DeclarePicked(box, l);
    return l;
}

void BillHead::PlaceNote(int row, int col, int span)
{
    // The existing label and box are moved rather than made anew, so the binding and the caption
    // entry set up in the constructor stay valid. The position is counted in pairs, as in
    // AddHeadField.
    m_f.HeadLayout->removeWidget(m_lbNote);
    m_f.HeadLayout->removeWidget(m_f.edtNote);
    m_f.HeadLayout->addWidget(m_lbNote, row, col * 2);
    m_f.HeadLayout->addWidget(m_f.edtNote, row, col * 2 + 1, 1, span * 2 - 1);
}

// Takes two rows of the head: name, contact and phone in the given row, the address in the next.
// An empty requiredMessage leaves the partner optional.
void BillHead::AddPartnerBlock(int row, const QString &caption, const QString &requiredMessage, int addressSpan)
{
    const bills::BillKind &k = m_f.Kind();
    edtCustom = PickerBox(QStringLiteral("edtCustom"), [this](QLineEdit *) { edtCustomRightButtonClick(); });
    edtAddr = BillEditorFrame::NewEdit(m_f.Panel2, QStringLiteral("edtAddr"));
    edtPhone = BillEditorFrame::NewEdit(m_f.Panel2, QStringLiteral("edtPhone"));
    edtMan = BillEditorFrame::NewEdit(m_f.Panel2, QStringLiteral("edtMan"));
    lbCustom = AddHeadField(caption, edtCustom, row, 0);
    lbCustom->setObjectName(QStringLiteral("lbCustom"));
    lbMan = AddHeadField(QStringLiteral("联  系  人"), edtMan, row, 1);
    lbMan->setObjectName(QStringLiteral("lbMan"));
    lbPhone = AddHeadField(QStringLiteral("联系电话"), edtPhone, row, 2);
    lbPhone->setObjectName(QStringLiteral("lbPhone"));
    lbAddr = AddHeadField(QStringLiteral("联系地址"), edtAddr, row + 1, 0, addressSpan);
    lbAddr->setObjectName(QStringLiteral("lbAddr"));
    DeclareField(edtCustom);
    DeclareField(edtAddr);
    DeclareField(edtPhone);
    DeclareField(edtMan);
    // Kept beyond the set-up because PartnerMissingText gives the same words to other commands
    // that need a partner.
    m_partnerRequired = requiredMessage;
    if (!requiredMessage.isEmpty()) {
        lbCustom->setStyleSheet(kRequired);
        AddRequired(edtCustom, requiredMessage, [this] { edtCustomRightButtonClick(); });
    }

    // The kind may name its own partner columns; CUSCODE and CUSNAME serve where it leaves them
    // empty. The caption and the AfterShown step below hang on the chosen name column, so they
    // follow the kind as well.
    const QString codeCol = k.partnerCodeColumn.isEmpty() ? QStringLiteral("CUSCODE") : k.partnerCodeColumn;
    const QString nameCol = k.partnerNameColumn.isEmpty() ? QStringLiteral("CUSNAME") : k.partnerNameColumn;
    BindHeadPartner(codeCol, nameCol, edtCustom);
    // The prices of the partner follow the partner shown, also for a loaded or picked bill.
    AfterShown(nameCol, [this] { m_f.FstrCusCode = PartnerCode(); });
    BindHeadText(QStringLiteral("CUSADDR"), edtAddr);
    BindHeadText(QStringLiteral("CUSPHONE"), edtPhone);
    BindHeadText(QStringLiteral("CUSMAN"), edtMan);
    SetHeadLabel(nameCol, lbCustom);
    SetHeadLabel(QStringLiteral("CUSADDR"), lbAddr);
    SetHeadLabel(QStringLiteral("CUSMAN"), lbMan);
    SetHeadLabel(QStringLiteral("CUSPHONE"), lbPhone);
}

// Makes a box that is filled by choosing, not by typing: it is read-only, and the button and the
// key handling share one open function. The box is not in a layout yet; the caller places it with
// AddHeadField, which needs the entry in m_pickerBoxes to declare it as picked.
QLineEdit *BillHead::PickerBox(const QString &name, std::function<void(QLineEdit *)> open)
{
    QLineEdit *e = BillEditorFrame::NewEdit(m_f.Panel2, name);
    e->setReadOnly(true);
    // The function is captured by value, because the parameter is gone by the time the button is
    // clicked.
    connect(e->addAction(TfrmBase::buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            [e, open] { open(e); });
    m_f.SwallowKeys(e, [e, open] { open(e); });
    m_pickerBoxes << e;
    return e;
}

// Undoes the joining done in edtCustomRightButtonClick: a code K01 with the name Ann is shown as
// "K01)Ann" and read back as K01. The result is empty when the editor has no partner block or the
// box holds no pick.
QString BillHead::PartnerCode() const
{
    // The code a pick put there: text that came another way names no partner.
    return edtCustom && HoldsPick(edtCustom) ? GetStrBefore(edtCustom->text(), QStringLiteral(")")).trimmed()
                                              : QString();
}

QString BillHead::PartnerMissingText() const
{
    // Editors with an optional partner have no message of their own, yet some of their commands
    // can still need one; they get the general wording.
    return m_partnerRequired.isEmpty() ? QStringLiteral("请选择往来单位。") : m_partnerRequired;
}

// The button of the box and the required check open the same list, the one listType selects.
// Placing the box through AddHeadField also declares it as picked, because it was made by
// PickerBox.
QLineEdit *BillHead::AddLookupField(const QString &column, const QString &label, const QString &name,
                                    const QString &labelName, int listType, int row, int col,
                                    const QString &requiredMessage)
{
    QLineEdit *e = PickerBox(name, [this, listType](QLineEdit *box) { pickLookup(box, listType); });
    QLabel *l = AddHeadField(label, e, row, col);
    l->setObjectName(labelName);
    BindHeadText(column, e);
    SetHeadLabel(column, l);
    DeclareField(e);
    if (!requiredMessage.isEmpty()) {
        l->setStyleSheet(kRequired);
        AddRequired(e, requiredMessage, [this, e, listType] { pickLookup(e, listType); });
    }
    return e;
}

QLineEdit *BillHead::AddTextField(const QString &column, const QString &label, const QString &name, int row, int col,
                                  int span)
{
    QLineEdit *e = BillEditorFrame::NewEdit(m_f.Panel2, name);
    QLabel *l = AddHeadField(label, e, row, col, span);
    BindHeadText(column, e);
    SetHeadLabel(column, l);
    DeclareField(e);
    return e;
}

// Beyond the binding, the box is registered as a number field with its label, so a text that is no
// number can be refused under the field's name, both on leaving the box and later.
QLineEdit *BillHead::AddMoneyField(const QString &column, const QString &label, const QString &name,
                                   const QString &labelName, int row, int col)
{
    QLineEdit *e = NumberBox(m_f.Panel2, name);
    QLabel *l = AddHeadField(label, e, row, col);
    l->setObjectName(labelName);
    BindHeadNumber(column, e, &MoneySet);
    SetHeadLabel(column, l);
    DeclareField(e);
    AddNumberField(e, l);
    TellRefusalWhenLeft(e, l);
    return e;
}

QDateEdit *BillHead::AddDateField(const QString &column, const QString &label, const QString &name,
                                  const QString &labelName, int row, int col)
{
    // Starts at today, so the field holds a valid date even before a bill is shown.
    auto *d = new QDateEdit(QDate::currentDate(), m_f.Panel2);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    // The format is copied once from the bill date; a change made to dDate afterwards does not
    // reach this field.
    d->setDisplayFormat(m_f.dDate->displayFormat());
    QLabel *l = AddHeadField(label, d, row, col);
    l->setObjectName(labelName);
    BindHeadValue(
        column, [d] { return db::Value(d->date()); },
        [d](const db::Value &v) {
            // As with the bill date, a null keeps the date already in the box.
            if (!v.isNull())
                d->setDate(v.asDate());
        });
    SetHeadLabel(column, l);
    DeclareField(d);
    return d;
}

// The totals stand in Panel3 behind a stretch, which pushes them to the right. ShowFoot does
// nothing until both boxes exist, so it is safe to reach it earlier during set-up.
void BillHead::AddTotalsFoot()
{
    const bills::BillKind &k = m_f.Kind();
    edtSumMoney = BillEditorFrame::NewEdit(m_f.Panel3, QStringLiteral("edtSumMoney"));
    edtSumQty = BillEditorFrame::NewEdit(m_f.Panel3, QStringLiteral("edtSumQty"));
    edtSumMoney->setReadOnly(true);
    edtSumQty->setReadOnly(true);
    edtSumMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtSumQty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbSumMoney = new QLabel(QStringLiteral("合计金额"), m_f.Panel3);
    lbSumMoney->setObjectName(QStringLiteral("lbSumMoney"));
    lbSumQty = new QLabel(QStringLiteral("合计数量"), m_f.Panel3);
    lbSumQty->setObjectName(QStringLiteral("lbSumQty"));
    // The cast is unchecked: Panel3 must carry a QHBoxLayout, here and in AddDiscountFoot.
    auto *totals = static_cast<QHBoxLayout *>(m_f.Panel3->layout());
    totals->addStretch();
    totals->addWidget(lbSumMoney);
    totals->addWidget(edtSumMoney);
    totals->addWidget(lbSumQty);
    totals->addWidget(edtSumQty);
    // The totals are stored exact; their boxes only show them through the masks.
    if (!k.qtyColumn.isEmpty()) {
        // Just a reader is given: a stored total is not written into the box when a bill is shown,
        // because ShowFoot derives it from the lines.
        BindHeadValue(k.qtyColumn, [this] { return db::Value(footTotals().qty); });
        SetHeadLabel(k.qtyColumn, lbSumQty);
    }
    if (!k.moneyColumn.isEmpty()) {
        BindHeadValue(k.moneyColumn, [this] { return db::Value(footTotals().money); });
        SetHeadLabel(k.moneyColumn, lbSumMoney);
    }
    ShowFoot();
}

// Adds its widgets at the end of the foot, so it belongs after AddTotalsFoot, both for the order
// on screen and because ShowFoot returns early without the total boxes and would leave the amount
// due empty.
void BillHead::AddDiscountFoot(const QString &dueCaption)
{
    edtYhMoney = NumberBox(m_f.Panel3, QStringLiteral("edtYhMoney"));
    edtYhMoney->setStyleSheet(QStringLiteral("background-color: #FFFFE1;"));
    edtYsMoney = BillEditorFrame::NewEdit(m_f.Panel3, QStringLiteral("edtYsMoney"));
    edtYsMoney->setReadOnly(true);
    edtYsMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbYhMoney = new QLabel(QStringLiteral("优惠金额"), m_f.Panel3);
    lbYhMoney->setObjectName(QStringLiteral("lbYhMoney"));
    lbYsMoney = new QLabel(dueCaption, m_f.Panel3);
    lbYsMoney->setObjectName(QStringLiteral("lbYsMoney"));
    auto *foot = static_cast<QHBoxLayout *>(m_f.Panel3->layout());
    foot->addWidget(lbYhMoney);
    foot->addWidget(edtYhMoney);
    foot->addWidget(lbYsMoney);
    foot->addWidget(edtYsMoney);
    BindHeadNumber(QStringLiteral("YHMONEY"), edtYhMoney, &MoneySet);
    // The amount due is computed again when it is read, from the lines and the discount, and not
    // parsed back from its masked box. A stored value is shown by the setter until the next
    // ShowFoot replaces it.
    BindHeadValue(
        QStringLiteral("YSMONEY"), [this] { return db::Value(amountDue(footTotals().money)); },
        [this](const db::Value &v) { SetBoxNumber(edtYsMoney, v.asDecimal(), MoneySet); });
    SetHeadLabel(QStringLiteral("YHMONEY"), lbYhMoney);
    SetHeadLabel(QStringLiteral("YSMONEY"), lbYsMoney);
    DeclareField(edtYhMoney);
    DeclareField(edtYsMoney);
    SetNumberMask(edtYsMoney, &MoneySet);
    AddNumberField(edtYhMoney, lbYhMoney);
    TellRefusalWhenLeft(edtYhMoney, lbYhMoney);
    // Every key changes the amount due.
    connect(edtYhMoney, &QLineEdit::textEdited, this, [this] { ShowFoot(); });
    // Called directly since textEdited comes from the operator's typing alone, not from setText;
    // code that sets the discount has to call ShowFoot itself.
    ShowFoot();
}

goods::LineTotals BillHead::footTotals() const
{
    // The lines the totals count: goods, amount and quantity given (an emptied quantity takes its
    // line out of every figure of the foot alike).
    goods::LineTotals t;
    // Row 0 holds the captions, so lines start at 1. An amount that is blank or no number adds 0
    // while its quantity still counts: lines with quantity 2 and amount 10, blank quantity and
    // amount 5, quantity 3 and blank amount give quantity 5 and amount 10. Without a quantity
    // column both totals stay 0. ShowFoot asks lineFigureRefused first, so that an unreadable
    // figure does not show up as 0.
    const int qc = m_f.BillSpec().qtyCol, ac = m_f.BillSpec().amountCol;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (!m_f.IsStoredRow(r) || qc < 0 || m_f.strGrid->isBlank(qc, r))
            continue;
        t.add(m_f.strGrid->number(qc, r).value_or(db::Decimal4()), m_f.strGrid->number(ac, r).value_or(db::Decimal4()));
    }
    return t;
}

db::Decimal4 BillHead::amountDue(db::Decimal4 total) const
{
    // While the discount typed is no number, the one it held before stands (the save refuses it).
    return goods::AmountDue(total, edtYhMoney ? FigureNumber(edtYhMoney) : db::Decimal4());
}

// Takes four rows of the head, from row to row + 3. The product's columns are bound as head
// columns here, apart from the lines in the grid.
void BillHead::AddGoodsBlock(int row, const GoodsBlockCaptions &captions)
{
    auto readOnly = [this](const char *name) {
        QLineEdit *e = BillEditorFrame::NewEdit(m_f.Panel2, QLatin1String(name));
        e->setReadOnly(true);
        return e;
    };
    // Made by PickerBox, unlike the other read-only boxes, so that AddHeadField declares it as
    // picked.
    edtSpCode = PickerBox(QStringLiteral("edtSpCode"), [this](QLineEdit *) { edtSpCodeRightButtonClick(); });
    edtSpName = readOnly("edtSpName");
    edtSpKg = readOnly("edtSpKg");
    edtSpSn = readOnly("edtSpSn");
    edtDW = readOnly("edtDW");
    edtColor = readOnly("edtColor");
    edtPinPai = readOnly("edtPinPai");
    edtMoney = readOnly("edtMoney");
    edtMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtQty = NumberBox(m_f.Panel2, QStringLiteral("edtQty"));
    edtPrice = NumberBox(m_f.Panel2, QStringLiteral("edtPrice"));
    edtSpNote = BillEditorFrame::NewEdit(m_f.Panel2, QStringLiteral("edtSpNote"));
    // The picker opens long after this call, so the kind is copied out of the captions.
    m_goodsPickKind = captions.pickKind;

    struct Place
    {
        QLineEdit *box;
        QString label, column;
        int row, col, span;
    };
    // One table drives placement, caption and binding, so a new box needs its entry here. Columns
    // and spans are pairs as in AddHeadField: the note at pair 1 with span 2 has its label in grid
    // column 2 and its box in columns 3 to 5.
    const Place places[] = {
        {edtSpCode, QStringLiteral("产品编码"), QStringLiteral("SPCODE"), row, 0, 1},
        {edtSpName, QStringLiteral("产品名称"), QStringLiteral("SPNAME"), row, 1, 1},
        {edtSpKg, QStringLiteral("规格型号"), QStringLiteral("SPKG"), row, 2, 1},
        {edtSpSn, QStringLiteral("条形码"), QStringLiteral("SPSN"), row + 1, 0, 1},
        {edtDW, captions.unit, QStringLiteral("SPDW"), row + 1, 1, 1},
        {edtColor, QStringLiteral("颜色"), QStringLiteral("SPCOLOR"), row + 1, 2, 1},
        {edtPinPai, QStringLiteral("品牌"), QStringLiteral("SPPINPAI"), row + 2, 0, 1},
        {edtQty, captions.qty, QStringLiteral("SPQTY"), row + 2, 1, 1},
        {edtPrice, captions.price, QStringLiteral("SPPRICE"), row + 2, 2, 1},
        {edtMoney, captions.money, QStringLiteral("SPMONEY"), row + 3, 0, 1},
        {edtSpNote, QStringLiteral("备注说明"), QStringLiteral("SPNOTE"), row + 3, 1, 2},
    };
    for (const Place &p : places) {
        QLabel *l = AddHeadField(p.label, p.box, p.row, p.col, p.span);
        SetHeadLabel(p.column, l);
        DeclareField(p.box);
        // The three figures are bound as numbers, each with its own mask for count, price or
        // money; the other boxes are plain text.
        if (p.box == edtQty)
            BindHeadNumber(p.column, p.box, &CountSet);
        else if (p.box == edtPrice)
            BindHeadNumber(p.column, p.box, &PriceSet);
        else if (p.box == edtMoney)
            BindHeadNumber(p.column, p.box, &MoneySet);
        else
            BindHeadText(p.column, p.box);
        if (p.box == edtSpCode) {
            Label1 = l;
            Label1->setObjectName(QStringLiteral("Label1"));
        }
        // The amount is left out, because its box is read-only and cannot receive a text that is
        // no number from the operator.
        if (p.box == edtQty || p.box == edtPrice) {
            AddNumberField(p.box, l);
            TellRefusalWhenLeft(p.box, l);
        }
    }
    // The product's figures follow each key; how is the editor's (m_f.RecalcTotals).
    for (QLineEdit *e : {edtQty, edtPrice})
        connect(e, &QLineEdit::textEdited, this, [this] { m_f.RecalcTotals(); });
}

void BillHead::edtSpCodeRightButtonClick()
{
    // Viewing a bill must not change it, so the handler itself returns in otView; the other pick
    // handlers do the same. The hook may also be unset.
    if (m_f.FOpt == otView || !edtSpCode || !BillHooks().selectGoods)
        return;
    try {
        const QList<int> rows = BillHooks().selectGoods(m_goodsPickKind, m_f.WarehouseName().trimmed(), false);
        // The block describes a single product, so the first chosen row counts and further ones
        // are ignored. An empty choice leaves the boxes as they were.
        if (!rows.isEmpty()) {
            // The values are copied out of the picker's data set into a record before it is closed
            // below.
            const goods::GoodsRecord g = goods::GoodsFromRow(dm->fdSelectSP, rows.first());
            edtSpCode->setText(g.spCode);
            edtSpName->setText(g.spName);
            edtSpKg->setText(g.spKg);
            edtSpSn->setText(g.spSn);
            edtDW->setText(g.spDw);
            edtColor->setText(g.spColor);
            edtPinPai->setText(g.spPinPai);
            edtSpNote->setText(g.spNote);
            SetBoxNumber(edtPrice, g.inPrice, PriceSet);
            // A quantity that is no number is not taken for 0: the amount stands on the number the
            // box last held, as when it is typed (the box names its text when left, the save refuses it).
            SetBoxNumber(edtMoney, goods::LineAmount(g.inPrice, FigureNumber(edtQty), DerivedPlaces()), MoneySet);
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    // Stands after the try block so that the data set is also closed after an empty choice or an
    // error that was reported.
    dm->fdSelectSP.close();
    // Needed as a call of its own: the boxes were filled with setText, which does not emit the
    // textEdited signal that triggers the computation when typing.
    m_f.RecalcTotals();
}

// Shared by the lookup fields. An empty answer is taken as no choice and keeps the text already
// shown; an error is told to the operator and goes no further.
void BillHead::pickLookup(QLineEdit *edit, int listType)
{
    if (m_f.FOpt == otView || !ShowGroupHook)
        return;
    try {
        const QString t = ShowGroupHook(listType).trimmed();
        if (!t.isEmpty())
            edit->setText(t);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void BillHead::SetReadOnly()
{
    // These boxes belong to the frame and are not among the declared fields, so
    // SetDeclaredReadOnly would not reach them.
    for (QLineEdit *e : {m_f.edtMyCode, m_f.edtNote, m_f.edtSN})
        e->setReadOnly(true);
    m_f.dDate->setReadOnly(true);
    SetDeclaredReadOnly();
}

void BillHead::Show(const bills::ColumnValues &values, bool onlyGiven)
{
    // The values go in first because the amount due depends on the discount box. The totals come
    // from the grid as it stands at this moment; lines filled afterwards need another ShowFoot.
    ShowHeadValues(values, onlyGiven);
    ShowFoot();
}

void BillHead::Clear()
{
    // The partner code for prices lives in the frame, outside the head values, and is cleared
    // along with them so that a new bill does not start with the previous partner's prices.
    ClearHead();
    m_f.FstrCusCode.clear();
}

// ---- Checks --------------------------------------------------------------------------------------

void BillHead::Check()
{
    // Each failed step tells the operator, leads to the field and ends with Abort, so later steps
    // can rely on the earlier ones.
    if (m_f.edtCode->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("单据编号不能为空。"));
        m_f.edtCode->setFocus();
        Abort();
    }
    // Comes before the test for empty text, so a name that did not come from a pick is dealt with
    // first.
    CheckPicked(m_f.edtEmp);
    if (m_f.edtEmp->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("请选择经手人。"));
        // The picker opens as a help, but the check still aborts after a choice; the operator has
        // to start the command again.
        edtEmpRightButtonClick();
        Abort();
    }
    CheckRequiredFields();
    // The foot is refreshed before the head checks run, so they meet figures that match the
    // current lines.
    ShowFoot();
    RunHeadChecks();
}

// ---- Foot ----------------------------------------------------------------------------------------

bool BillHead::lineFigureRefused() const
{
    // Blank cells are no refusal, since an empty quantity merely takes its line out of the totals.
    // Columns the layout does not declare have a negative index and are skipped; rows that are not
    // stored do not matter.
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
        if (m_f.IsStoredRow(r))
            for (int c : {m_f.BillSpec().qtyCol, m_f.BillSpec().amountCol})
                if (c >= 0 && !m_f.strGrid->isBlank(c, r) && !m_f.strGrid->number(c, r))
                    return true;
    return false;
}

// Early returns leave the old figures standing, whereas an exception while adding up shows totals
// of 0.
void BillHead::ShowFoot()
{
    // A quantity or amount that is no number is not counted as 0: the foot and the amount due
    // keep what they showed until it is put right (the save refuses it meanwhile).
    if (lineFigureRefused() || !edtSumMoney || !edtSumQty)
        return;
    // Every figure of the foot from the same lines at the same moment.
    goods::LineTotals t;
    try {
        t = footTotals();
    } catch (const std::exception &) {
        t = goods::LineTotals();
    }
    edtSumQty->setText(t.qty.format(CountSet));
    edtSumMoney->setText(t.money.format(MoneySet));
    // This box exists just in editors with a discount foot. If the amount due cannot be computed
    // it is emptied, so no outdated sum stays beside new totals.
    if (edtYsMoney) {
        try {
            SetBoxNumber(edtYsMoney, amountDue(t.money), MoneySet);
        } catch (const std::exception &) {
            edtYsMoney->clear();
        }
    }
}

// ---- Pickers -------------------------------------------------------------------------------------

void BillHead::edtEmpRightButtonClick()
{
    if (m_f.FOpt == otView || !BillHooks().selectEmployee)
        return;
    try {
        // An empty result means the picker was left without a choice, and the name in the box
        // stays.
        if (auto name = BillHooks().selectEmployee())
            m_f.edtEmp->setText(name->trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void BillHead::edtCustomRightButtonClick()
{
    if (m_f.FOpt == otView || !edtCustom || !BillHooks().selectPartner)
        return;
    try {
        if (auto p = BillHooks().selectPartner()) {
            // Code and name share one box, with a bracket between them; PartnerCode depends on
            // this form.
            edtCustom->setText(p->code.trimmed() + QLatin1Char(')') + p->name.trimmed());
            edtAddr->setText(p->addr);
            edtPhone->setText(p->phone);
            edtMan->setText(p->man);
            // The box is written directly here and not through the head binding, so the price code
            // is set along with it instead of by the AfterShown step.
            m_f.FstrCusCode = p->code.trimmed();
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// ---- Captions ------------------------------------------------------------------------------------

void BillHead::TellListSaved(const QString &billCode)
{
    // With no open list of this kind there is nothing to refresh, and the call does nothing.
    if (const auto list = OpenBillList(m_f.Kind().listClass))
        list->billSaved(billCode);
}

void BillHead::ApplyListCaptions()
{
    const auto list = OpenBillList(m_f.Kind().listClass);
    if (!list)
        return;
    // Only labels registered through SetHeadLabel can be renamed. An empty title from the list
    // keeps the editor's own caption.
    for (const auto &h : HeadLabels()) {
        const QString t = list->headTitle(h.first).trimmed();
        if (!t.isEmpty())
            h.second->setText(t);
    }
    for (const BillLineColumn &c : m_f.BillSpec().columns) {
        // A hidden column (the cost) has no caption to take: the list names it by its field only,
        // and a title would put it into the column settings for the operator to show.
        if (c.field.isEmpty() || c.width < 0)
            continue;
        const QString t = list->lineTitle(c.field).trimmed();
        // Row 0 of the grid is the caption row, so no line data is touched.
        if (!t.isEmpty())
            m_f.strGrid->setCell(c.col, 0, t);
    }
}
