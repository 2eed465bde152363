/*
 * Builds a bill's head and foot from declarations, each of which creates a box, places it and adds
 * to m_head how its column is read and written. HeadValues walks that list to collect what is
 * stored and ShowHeadValues walks it to fill the boxes, both in declaration order, which the
 * partner columns rely on. CheckHeadFields belongs before the collecting, since it turns empty
 * number boxes into 0 and stops on text that is no number. Number boxes show a masked text but
 * carry their exact value as properties, so rounding for display does not reach the stored
 * figures.
 */
#include "BillHeadPart.h"

#include "Common.h"
#include "Globals.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "PickerHooks.h"
#include "UnitBaseDataManager.h"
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
#include <QRegularExpressionValidator>

#include <memory>
#include <stdexcept>

namespace {

// Labels of required head fields are red.
const QString kRequired = QStringLiteral("color: red;");
// The exact value behind a number box, and the text it was shown as.
const char *const kExact = "lzExact";
const char *const kExactText = "lzExactText";

} // namespace

// The date, own number, handler and memo boxes already exist in the frame and only get labels,
// captions and bindings here. They are not put into m_declared, so ClearHead leaves them as they
// are and SetHeadReadOnly has to name the ones it closes.
BillHeadPart::BillHeadPart(QWidget *parent) : BillEditorFrame(parent)
{
    connect(edtEmp->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &BillHeadPart::edtEmpRightButtonClick);
    QLabel *lbEmp = AddHeadField(QStringLiteral("经手人"), edtEmp, 0, 0);
    lbEmp->setObjectName(QStringLiteral("lbEmp"));
    lbEmp->setStyleSheet(kRequired);
    m_lbNote = AddHeadField(QStringLiteral("摘要说明"), edtNote, 3, 0, 3);
    m_lbNote->setObjectName(QStringLiteral("lbNote"));
    // The fields of the three pair columns share the width alike, whatever spans a row holds.
    for (int c : {1, 3, 5})
        HeadLayout->setColumnStretch(c, 1);

    // The frame's own head columns, bound like any declared field.
    BindHeadValue(QStringLiteral("DDATE"), [this] { return db::Value(dDate->date()); },
                  [this](const db::Value &v) {
                      // A date box has no empty state, so a null date leaves the date already
                      // shown.
                      if (!v.isNull())
                          dDate->setDate(v.asDate());
                  });
    BindHeadText(QStringLiteral("MYBILLCODE"), edtMyCode);
    BindHeadText(QStringLiteral("BILLMAN"), edtEmp);
    BindHeadText(QStringLiteral("BILLNOTE"), edtNote);
    SetHeadLabel(QStringLiteral("BILLCODE"), findChild<QLabel *>(QStringLiteral("lbCode")));
    SetHeadLabel(QStringLiteral("MYBILLCODE"), findChild<QLabel *>(QStringLiteral("lbMyCode")));
    SetHeadLabel(QStringLiteral("DDATE"), findChild<QLabel *>(QStringLiteral("Label2")));
    SetHeadLabel(QStringLiteral("BILLMAN"), lbEmp);
    SetHeadLabel(QStringLiteral("BILLNOTE"), m_lbNote);
}

// ---- Declared head fields ----------------------------------------------------------------------

QLabel *BillHeadPart::AddHeadField(const QString &label, QWidget *field, int row, int col, int span)
{
    auto *l = new QLabel(label, Panel2);
    HeadLayout->addWidget(l, row, col * 2);
    // A pair takes two grid columns, the label in col * 2 and the field right after it. A field
    // spanning several pairs also covers the label columns between them, hence span * 2 - 1. With
    // col 1 and span 2 the label sits in grid column 2 and the field covers columns 3 to 5.
    HeadLayout->addWidget(field, row, col * 2 + 1, 1, span * 2 - 1);
    return l;
}

// Moves the existing label and box instead of making new ones, so the binding and the caption
// entry made for them in the constructor stay valid.
void BillHeadPart::PlaceNote(int row, int col, int span)
{
    HeadLayout->removeWidget(m_lbNote);
    HeadLayout->removeWidget(edtNote);
    HeadLayout->addWidget(m_lbNote, row, col * 2);
    HeadLayout->addWidget(edtNote, row, col * 2 + 1, 1, span * 2 - 1);
}

void BillHeadPart::SetHeadLabel(const QString &column, QLabel *label)
{
    // The constructor passes the results of findChild, which are null when the frame has no label
    // of that name; such a column simply takes no caption from the list.
    if (label)
        m_headLabels.append({column.toUpper(), label});
}

void BillHeadPart::AddRequired(QWidget *field, const QString &message, std::function<void()> open)
{
    // CheckHeadFields goes through these in the order they were added, so the order of the
    // declarations decides which missing field is reported first. An empty `open` is allowed and
    // means that only the message is shown.
    m_required.push_back({field, message, std::move(open)});
}

void BillHeadPart::AddPartnerBlock(int row, const QString &caption, const QString &requiredMessage, int addressSpan)
{
    const bills::BillKind &k = Kind();
    edtCustom = NewEdit(Panel2, QStringLiteral("edtCustom"));
    edtCustom->setReadOnly(true);
    connect(edtCustom->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &BillHeadPart::edtCustomRightButtonClick);
    // The box is read-only, so a key press cannot type into it; the picker is offered from the
    // keyboard through this handler as well as from the button.
    SwallowKeys(edtCustom, [this] { edtCustomRightButtonClick(); });
    edtAddr = NewEdit(Panel2, QStringLiteral("edtAddr"));
    edtPhone = NewEdit(Panel2, QStringLiteral("edtPhone"));
    edtMan = NewEdit(Panel2, QStringLiteral("edtMan"));
    lbCustom = AddHeadField(caption, edtCustom, row, 0);
    lbCustom->setObjectName(QStringLiteral("lbCustom"));
    lbMan = AddHeadField(QStringLiteral("联  系  人"), edtMan, row, 1);
    lbMan->setObjectName(QStringLiteral("lbMan"));
    lbPhone = AddHeadField(QStringLiteral("联系电话"), edtPhone, row, 2);
    lbPhone->setObjectName(QStringLiteral("lbPhone"));
    lbAddr = AddHeadField(QStringLiteral("联系地址"), edtAddr, row + 1, 0, addressSpan);
    lbAddr->setObjectName(QStringLiteral("lbAddr"));
    // Membership in m_declared is what makes ClearHead empty a box and SetHeadReadOnly close it. A
    // new field that is left out of it keeps its old content on a new bill and stays editable in
    // view mode.
    m_declared << edtCustom << edtAddr << edtPhone << edtMan;
    m_partnerRequired = requiredMessage;
    if (!requiredMessage.isEmpty()) {
        lbCustom->setStyleSheet(kRequired);
        AddRequired(edtCustom, requiredMessage, [this] { edtCustomRightButtonClick(); });
    }

    // A kind that names no partner columns of its own uses CUSCODE and CUSNAME.
    const QString codeCol = k.partnerCodeColumn.isEmpty() ? QStringLiteral("CUSCODE") : k.partnerCodeColumn;
    const QString nameCol = k.partnerNameColumn.isEmpty() ? QStringLiteral("CUSNAME") : k.partnerNameColumn;
    // This has to stay directly before the wrapping of m_head.back() below: the last binding is
    // then the name column, whose write completes the box text. Another binding added in between
    // would be wrapped instead.
    BindHeadPartner(codeCol, nameCol, edtCustom);
    // The prices of the partner follow the partner shown, also for a loaded or picked bill.
    m_head.back().write = [this, prev = m_head.back().write](const db::Value &v) {
        // The original write runs first because the code is taken from the finished box text:
        // "K01)North" gives "K01". Reading the box before it would give the code of the partner
        // shown previously.
        prev(v);
        FstrCusCode = GetStrBefore(edtCustom->text(), QStringLiteral(")")).trimmed();
    };
    BindHeadText(QStringLiteral("CUSADDR"), edtAddr);
    BindHeadText(QStringLiteral("CUSPHONE"), edtPhone);
    BindHeadText(QStringLiteral("CUSMAN"), edtMan);
    SetHeadLabel(nameCol, lbCustom);
    SetHeadLabel(QStringLiteral("CUSADDR"), lbAddr);
    SetHeadLabel(QStringLiteral("CUSMAN"), lbMan);
    SetHeadLabel(QStringLiteral("CUSPHONE"), lbPhone);
}

QString BillHeadPart::PartnerMissingText() const
{
    // The fallback serves kinds whose partner is optional for the save, where m_partnerRequired
    // stays empty.
    return m_partnerRequired.isEmpty() ? QStringLiteral("请选择往来单位。") : m_partnerRequired;
}

QLineEdit *BillHeadPart::AddLookupField(const QString &column, const QString &label, const QString &name,
                                        const QString &labelName, int listType, int row, int col,
                                        const QString &requiredMessage)
{
    QLineEdit *e = NewEdit(Panel2, name);
    e->setReadOnly(true);
    // The lambda keeps the box and its list type together, so any number of lookup fields can
    // share pickLookup. The button, the keyboard and the required check all go through it.
    connect(e->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            [this, e, listType] { pickLookup(e, listType); });
    SwallowKeys(e, [this, e, listType] { pickLookup(e, listType); });
    QLabel *l = AddHeadField(label, e, row, col);
    l->setObjectName(labelName);
    BindHeadText(column, e);
    SetHeadLabel(column, l);
    m_declared << e;
    if (!requiredMessage.isEmpty()) {
        l->setStyleSheet(kRequired);
        AddRequired(e, requiredMessage, [this, e, listType] { pickLookup(e, listType); });
    }
    return e;
}

QLineEdit *BillHeadPart::AddTextField(const QString &column, const QString &label, const QString &name, int row,
                                      int col, int span)
{
    QLineEdit *e = NewEdit(Panel2, name);
    QLabel *l = AddHeadField(label, e, row, col, span);
    BindHeadText(column, e);
    SetHeadLabel(column, l);
    m_declared << e;
    return e;
}

// The validator limits the characters, not their order, so "1-2" can still be typed. Whether the
// text is a number is decided by BoxNumber, which is why boxes made here and typed into are also
// registered in m_numbers for the check before a save.
QLineEdit *BillHeadPart::numberBox(QWidget *parent, const QString &name)
{
    QLineEdit *e = NewEdit(parent, name);
    // Digits, the decimal point and a sign only: the keys a number is typed with.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), e));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

QLineEdit *BillHeadPart::AddMoneyField(const QString &column, const QString &label, const QString &name,
                                       const QString &labelName, int row, int col)
{
    QLineEdit *e = numberBox(Panel2, name);
    QLabel *l = AddHeadField(label, e, row, col);
    l->setObjectName(labelName);
    BindHeadNumber(column, e, &MoneySet);
    SetHeadLabel(column, l);
    m_declared << e;
    // The label is kept with the box so that the message about a bad number names the field by the
    // caption shown at that moment, including one taken over by ApplyListCaptions.
    m_numbers.push_back({e, l});
    return e;
}

QDateEdit *BillHeadPart::AddDateField(const QString &column, const QString &label, const QString &name,
                                      const QString &labelName, int row, int col)
{
    auto *d = new QDateEdit(QDate::currentDate(), Panel2);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(dDate->displayFormat());
    QLabel *l = AddHeadField(label, d, row, col);
    l->setObjectName(labelName);
    // As with the frame's own date, a null column value leaves the box unchanged, so a date field
    // shown from a bill without that date keeps what it had.
    BindHeadValue(column, [d] { return db::Value(d->date()); },
                  [d](const db::Value &v) {
                      if (!v.isNull())
                          d->setDate(v.asDate());
                  });
    SetHeadLabel(column, l);
    m_declared << d;
    return d;
}

void BillHeadPart::AddHeadCheck(std::function<void()> check)
{
    // Checks run last, in the order added, when the required fields are filled and the number
    // boxes hold numbers. They return nothing, so a check that refuses the bill has to abort by
    // itself.
    m_checks.push_back(std::move(check));
}

void BillHeadPart::AddTotalsFoot()
{
    const bills::BillKind &k = Kind();
    edtSumMoney = NewEdit(Panel3, QStringLiteral("edtSumMoney"));
    edtSumQty = NewEdit(Panel3, QStringLiteral("edtSumQty"));
    edtSumMoney->setReadOnly(true);
    edtSumQty->setReadOnly(true);
    edtSumMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtSumQty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbSumMoney = new QLabel(QStringLiteral("合计金额"), Panel3);
    lbSumMoney->setObjectName(QStringLiteral("lbSumMoney"));
    lbSumQty = new QLabel(QStringLiteral("合计数量"), Panel3);
    lbSumQty->setObjectName(QStringLiteral("lbSumQty"));
    // The cast is unchecked and relies on Panel3 having a horizontal box layout. The stretch added
    // first pushes the totals to the right; the discount boxes are appended later and therefore
    // stand after them, which is why this foot is declared first.
    auto *totals = static_cast<QHBoxLayout *>(Panel3->layout());
    totals->addStretch();
    totals->addWidget(lbSumMoney);
    totals->addWidget(edtSumMoney);
    totals->addWidget(lbSumQty);
    totals->addWidget(edtSumQty);
    // The totals are stored exact; their boxes only show them through the masks.
    if (!k.qtyColumn.isEmpty()) {
        // No write is given, so a loaded bill's stored total is not shown from its column: the box
        // is filled by ShowFoot from the lines. The read also computes from the grid and does not
        // look at the box.
        BindHeadValue(k.qtyColumn, [this] { return db::Value(ColumnTotal(m_spec.qtyCol)); });
        SetHeadLabel(k.qtyColumn, lbSumQty);
    }
    if (!k.moneyColumn.isEmpty()) {
        BindHeadValue(k.moneyColumn, [this] { return db::Value(ColumnTotal(m_spec.amountCol)); });
        SetHeadLabel(k.moneyColumn, lbSumMoney);
    }
    ShowFoot();
}

void BillHeadPart::AddDiscountFoot(const QString &dueCaption)
{
    edtYhMoney = numberBox(Panel3, QStringLiteral("edtYhMoney"));
    edtYhMoney->setStyleSheet(QStringLiteral("background-color: #FFFFE1;"));
    edtYsMoney = NewEdit(Panel3, QStringLiteral("edtYsMoney"));
    edtYsMoney->setReadOnly(true);
    edtYsMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbYhMoney = new QLabel(QStringLiteral("优惠金额"), Panel3);
    lbYhMoney->setObjectName(QStringLiteral("lbYhMoney"));
    lbYsMoney = new QLabel(dueCaption, Panel3);
    lbYsMoney->setObjectName(QStringLiteral("lbYsMoney"));
    auto *foot = static_cast<QHBoxLayout *>(Panel3->layout());
    foot->addWidget(lbYhMoney);
    foot->addWidget(edtYhMoney);
    foot->addWidget(lbYsMoney);
    foot->addWidget(edtYsMoney);
    BindHeadNumber(QStringLiteral("YHMONEY"), edtYhMoney, &MoneySet);
    // The read computes the amount due anew and ignores the box. The write shows the loaded amount
    // only for a moment, because ShowHeadValues ends with ShowFoot, which replaces it with the
    // figure from the lines and the discount.
    BindHeadValue(QStringLiteral("YSMONEY"), [this] { return db::Value(amountDue()); },
                  [this](const db::Value &v) { SetBoxNumber(edtYsMoney, v.asDecimal(), MoneySet); });
    SetHeadLabel(QStringLiteral("YHMONEY"), lbYhMoney);
    SetHeadLabel(QStringLiteral("YSMONEY"), lbYsMoney);
    m_declared << edtYhMoney << edtYsMoney;
    m_numbers.push_back({edtYhMoney, lbYhMoney});
    // Every key changes the amount due.
    connect(edtYhMoney, &QLineEdit::textEdited, this, [this] { ShowFoot(); });
    ShowFoot();
}

db::Decimal4 BillHeadPart::amountDue() const
{
    // A discount that is no number counts as 0 here; the save refuses it before storing.
    const db::Decimal4 discount = edtYhMoney ? BoxNumber(edtYhMoney).value_or(db::Decimal4()) : db::Decimal4();
    // The discount is the exact one behind the box while its text is untouched, and the parsed
    // text once the user has typed. A total of 80 with a discount of 100 gives -20, and without a
    // discount box the total itself is due.
    return goods::AmountDue(ColumnTotal(m_spec.amountCol), discount);
}

void BillHeadPart::AddGoodsBlock(int row, const GoodsBlockCaptions &captions)
{
    auto readOnly = [this](const char *name) {
        QLineEdit *e = NewEdit(Panel2, QLatin1String(name));
        e->setReadOnly(true);
        return e;
    };
    edtSpCode = readOnly("edtSpCode");
    connect(edtSpCode->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &BillHeadPart::edtSpCodeRightButtonClick);
    SwallowKeys(edtSpCode, [this] { edtSpCodeRightButtonClick(); });
    edtSpName = readOnly("edtSpName");
    edtSpKg = readOnly("edtSpKg");
    edtSpSn = readOnly("edtSpSn");
    edtDW = readOnly("edtDW");
    edtColor = readOnly("edtColor");
    edtPinPai = readOnly("edtPinPai");
    edtMoney = readOnly("edtMoney");
    edtMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtQty = numberBox(Panel2, QStringLiteral("edtQty"));
    edtPrice = numberBox(Panel2, QStringLiteral("edtPrice"));
    edtSpNote = NewEdit(Panel2, QStringLiteral("edtSpNote"));
    // Kept because the pick happens long after this call, when the captions are no longer at hand.
    m_goodsPickKind = captions.pickKind;

    struct Place
    {
        QLineEdit *box;
        QString label, column;
        int row, col, span;
    };
    // One row per box: label, column, grid row, pair column and span. The loop below derives the
    // label, binding and registrations from it, so a new goods field needs a row here and, if it
    // is a number, a mask in the loop as well.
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
        m_declared << p.box;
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
        // Only the two typed numbers are checked before a save. edtMoney is derived and read-only,
        // so the user cannot put bad text into it, though it is bound as a number to keep its
        // exact value.
        if (p.box == edtQty || p.box == edtPrice)
            m_numbers.push_back({p.box, l});
    }
    // The product's figures follow each key; how is the editor's (RecalcTotals).
    for (QLineEdit *e : {edtQty, edtPrice})
        connect(e, &QLineEdit::textEdited, this, [this] { RecalcTotals(); });
}

void BillHeadPart::edtSpCodeRightButtonClick()
{
    // Does nothing in view mode, without a goods block, or while no goods picker has been
    // installed in the hooks.
    if (FOpt == otView || !edtSpCode || !BillHooks().selectGoods)
        return;
    try {
        // The result holds row numbers of dm->fdSelectSP, not the goods themselves, so the record
        // must be read before that data set is closed below. Only the first row is used, since the
        // block describes one product; an empty result leaves the boxes untouched.
        const QList<int> rows = BillHooks().selectGoods(m_goodsPickKind, WarehouseName().trimmed(), false);
        if (!rows.isEmpty()) {
            const goods::GoodsRecord g = goods::GoodsFromRow(dm->fdSelectSP, rows.first());
            edtSpCode->setText(g.spCode);
            edtSpName->setText(g.spName);
            edtSpKg->setText(g.spKg);
            edtSpSn->setText(g.spSn);
            edtDW->setText(g.spDw);
            edtColor->setText(g.spColor);
            edtPinPai->setText(g.spPinPai);
            edtSpNote->setText(g.spNote);
            // SetBoxNumber keeps the unrounded price behind the masked text, and the amount is
            // then worked out from g.inPrice rather than from what the box shows. A price of 2.5
            // with a quantity of 4 gives 10; a quantity that is empty or no number counts as 0.
            SetBoxNumber(edtPrice, g.inPrice, PriceSet);
            const db::Decimal4 qty = BoxNumber(edtQty).value_or(db::Decimal4());
            SetBoxNumber(edtMoney, goods::LineAmount(g.inPrice, qty, DerivedPlaces()), MoneySet);
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    // Reached after a pick, a cancelled pick and a reported error alike, so the data set does not
    // stay open. The recalculation follows because setText does not emit textEdited, the signal
    // that otherwise triggers it.
    dm->fdSelectSP.close();
    RecalcTotals();
}

void BillHeadPart::pickLookup(QLineEdit *edit, int listType)
{
    // The button stays on the box in view mode, so the mode is tested here and not only by making
    // the box read-only.
    if (FOpt == otView || !ShowGroupHook)
        return;
    try {
        // An empty answer is taken as no choice and keeps the present text, so this picker cannot
        // be used to empty a field.
        const QString t = ShowGroupHook(listType).trimmed();
        if (!t.isEmpty())
            edit->setText(t);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void BillHeadPart::SetHeadReadOnly()
{
    for (QLineEdit *e : {edtMyCode, edtNote, edtSN})
        e->setReadOnly(true);
    dDate->setReadOnly(true);
    // Line and date edits become read-only, which still lets their text be selected and copied.
    // Other widgets, such as combo boxes, have no such state in common and are disabled instead.
    for (QWidget *w : m_declared) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(true);
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            d->setReadOnly(true);
        else
            w->setEnabled(false);
    }
}

// ---- Exact numbers in boxes ----------------------------------------------------------------------

void BillHeadPart::SetBoxNumber(QLineEdit *box, db::Decimal4 value, const QString &mask)
{
    // Both properties are set before the text, because setText emits textChanged and a handler
    // calling BoxNumber must already find the matching pair. With a two-decimal mask, 1.2345 shows
    // as a two-decimal text while its raw value stays intact.
    const QString text = value.format(mask);
    box->setProperty(kExact, QVariant::fromValue<qint64>(value.raw()));
    box->setProperty(kExactText, text);
    box->setText(text);
}

std::optional<db::Decimal4> BillHeadPart::BoxNumber(const QLineEdit *box)
{
    const QVariant shown = box->property(kExactText);
    // While the text is still the one SetBoxNumber wrote, the exact value is returned, so opening
    // and saving a bill does not round its figures. Once the text differs, the properties are
    // stale and the text counts: empty gives 0, and text that cannot be parsed gives no value.
    // Typing the shown text back restores the exact value.
    if (shown.isValid() && shown.toString() == box->text())
        return db::Decimal4::fromRaw(box->property(kExact).value<qint64>());
    const QString t = box->text().trimmed();
    if (t.isEmpty())
        return db::Decimal4();
    return db::Decimal4::parse(t);
}

goods::LinePlaces BillHeadPart::DerivedPlaces()
{
    return goods::PlacesOfMasks(PriceSet, MoneySet);
}

// ---- Head bindings ---------------------------------------------------------------------------

void BillHeadPart::BindHeadText(const QString &column, QLineEdit *edit)
{
    BindHeadValue(column, [edit] { return db::Value(edit->text().trimmed()); },
                  [edit](const db::Value &v) { edit->setText(v.asString().trimmed()); });
}

void BillHeadPart::BindHeadText(const QString &column, QComboBox *combo)
{
    BindHeadValue(column, [combo] { return db::Value(combo->currentText().trimmed()); },
                  [combo](const db::Value &v) { combo->setCurrentText(v.asString().trimmed()); });
}

const QString &BillHeadPart::maskOf(const QLineEdit *box) const
{
    // edtYsMoney is not registered in m_masks because it is bound with BindHeadValue; it gets its
    // mask from the fallback below.
    for (const auto &m : m_masks)
        if (m.first == box)
            return *m.second;
    return MoneySet;
}

void BillHeadPart::BindHeadNumber(const QString &column, QLineEdit *edit, const QString *mask)
{
    // The mask is held by pointer, so a change to the mask variable applies the next time a value
    // is shown. The variable must therefore outlive the editor.
    m_masks.emplace_back(edit, mask);
    BindHeadValue(
        column,
        [edit] {
            // CheckHeadFields normally reports bad text first, with the field's caption. This
            // throw covers values collected without that check, so that text which is no number is
            // not stored as 0.
            const auto n = BoxNumber(edit);
            if (!n)
                throw std::invalid_argument(
                    QStringLiteral("“%1”不是有效的数字。").arg(edit->text().trimmed()).toStdString());
            return db::Value(*n);
        },
        [edit, mask](const db::Value &v) { SetBoxNumber(edit, v.asDecimal(), *mask); });
}

void BillHeadPart::BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QLineEdit *edit)
{
    const QString sep = QStringLiteral(")");
    // Two columns share one box. Reading splits its text at the bracket, while the empty write
    // functions given here are replaced below, where both bindings exist and can share the code.
    BindHeadValue(codeColumn, [edit, sep] { return db::Value(GetStrBefore(edit->text(), sep).trimmed()); }, {});
    BindHeadValue(nameColumn, [edit, sep] { return db::Value(GetStrAfter(edit->text(), sep).trimmed()); }, {});
    // Loading shows both as "code)name"; the code is written first, the name completes it.
    auto code = std::make_shared<QString>();
    // The entry before the last is the code binding just added. Its write only remembers the code
    // in the shared string; nothing appears until the name is written, so the code binding must
    // stay ahead of the name binding in m_head.
    m_head[m_head.size() - 2].write = [code](const db::Value &v) { *code = v.asString().trimmed(); };
    m_head.back().write = [edit, code, sep](const db::Value &v) {
        // Code "K01" and name "North" give "K01)North". When both are empty the box is left empty
        // rather than showing a lone bracket, which the required check would take for a partner.
        edit->setText(code->isEmpty() && v.asString().trimmed().isEmpty() ? QString()
                                                                           : *code + sep + v.asString().trimmed());
    };
}

// An empty `write` makes a column that is stored but not shown from a loaded bill; an empty `read`
// makes one that is shown but not stored.
void BillHeadPart::BindHeadValue(const QString &column, std::function<db::Value()> read,
                                 std::function<void(const db::Value &)> write)
{
    HeadBinding b;
    b.column = column.toUpper();
    b.read = std::move(read);
    b.write = std::move(write);
    m_head.push_back(std::move(b));
}

// The value is copied into the read function and has no box, so a loaded bill cannot change it.
// With insertOnly the column is left out when an existing bill is stored, which keeps what was
// written at its creation.
void BillHeadPart::BindHeadConst(const QString &column, const db::Value &value, bool insertOnly)
{
    HeadBinding b;
    b.column = column.toUpper();
    b.read = [value] { return value; };
    b.insertOnly = insertOnly;
    b.constant = true;
    m_head.push_back(std::move(b));
}

bills::ColumnValues BillHeadPart::HeadValues(bool insert) const
{
    bills::ColumnValues v;
    for (const auto &b : m_head) {
        if (b.insertOnly && !insert)
            continue;
        // A read may throw, for a number box with bad text for example. The exception leaves this
        // method, so the caller gets no partly filled set of values.
        if (b.read)
            bills::SetColumnValue(v, b.column, b.read());
    }
    return v;
}

void BillHeadPart::ShowHeadValues(const bills::ColumnValues &values, bool onlyGiven)
{
    for (const auto &b : m_head) {
        if (!b.write || b.constant)
            continue;
        // With onlyGiven, a column absent from `values` keeps its box as it is, so a few fields
        // can be filled without losing the rest. Otherwise each writable binding is called, even
        // for a column that is absent.
        if (onlyGiven) {
            const bool given = std::any_of(values.begin(), values.end(), [&](const auto &v) {
                return v.first.compare(b.column, Qt::CaseInsensitive) == 0;
            });
            if (!given)
                continue;
        }
        b.write(bills::ColumnValue(values, b.column));
    }
    // Must come after the loop, since the amount due needs the discount that has just been written
    // into its box.
    ShowFoot();
}

void BillHeadPart::ClearHead()
{
    for (QWidget *w : m_declared) {
        if (auto *d = qobject_cast<QDateEdit *>(w))
            d->setDate(QDate::currentDate());
        auto *e = qobject_cast<QLineEdit *>(w);
        if (!e)
            continue;
        // edtYsMoney is named separately because it has no entry in m_masks, though it is a number
        // box too. Numbers go through SetBoxNumber so that they show a masked 0 and the exact
        // value behind them is reset with the text.
        const bool number = e == edtYsMoney || std::any_of(m_masks.begin(), m_masks.end(),
                                                          [e](const auto &m) { return m.first == e; });
        if (number)
            SetBoxNumber(e, db::Decimal4(), maskOf(e));
        else
            e->clear();
    }
    // Clearing the partner box does not run its binding's write, so the code taken from it has to
    // be emptied here; otherwise the previous partner would still apply to the new bill.
    FstrCusCode.clear();
    ShowFoot();
}

// ---- Checks --------------------------------------------------------------------------------------

void BillHeadPart::CheckHeadFields()
{
    if (edtCode->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("单据编号不能为空。"));
        edtCode->setFocus();
        Abort();
    }
    if (edtEmp->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("请选择经手人。"));
        // The picker opens to help, but the save stops even if a handler is chosen in it; the user
        // starts the save again. The required fields below work the same way.
        edtEmpRightButtonClick();
        Abort();
    }
    for (const RequiredField &f : m_required) {
        // The text stays empty for a widget that is neither a line edit nor a combo box, so such a
        // field would never pass. Only these two kinds can be declared required.
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(f.field))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(f.field))
            text = c->currentText();
        if (!text.trimmed().isEmpty())
            continue;
        WarnMsg(f.message);
        if (f.open)
            f.open();
        Abort();
    }
    // A money field left empty is 0; one that is no number is not stored as anything.
    for (const NumberField &n : m_numbers) {
        if (n.box->text().trimmed().isEmpty()) {
            // Zero is written into the box itself, so the value collected later and the text on
            // screen agree.
            SetBoxNumber(n.box, db::Decimal4(), maskOf(n.box));
            continue;
        }
        if (BoxNumber(n.box))
            continue;
        WarnMsg(QStringLiteral("【%1】的内容“%2”不是有效的数字。").arg(n.label->text().trimmed(), n.box->text().trimmed()));
        n.box->setFocus();
        Abort();
    }
    // The number boxes may just have been set to 0, so the foot is refreshed before the editor's
    // own checks, which can then rely on the figures shown.
    ShowFoot();
    for (const auto &check : m_checks)
        check();
}

// ---- Foot ----------------------------------------------------------------------------------------

void BillHeadPart::ShowFoot()
{
    if (edtSumMoney && edtSumQty) {
        goods::LineTotals t;
        try {
            // Row 0 holds the column titles. Stored lines of quantity 2 at 10.00, blank at 5.00
            // and 3 at 7.50 show a quantity of 5 and an amount of 17.50, as the blank one is
            // skipped with its amount. Without a quantity column both totals show 0.
            for (int r = 1; r < strGrid->rowCount(); ++r) {
                if (!IsStoredRow(r) || m_spec.qtyCol < 0 || strGrid->isBlank(m_spec.qtyCol, r))
                    continue;
                t.add(strGrid->number(m_spec.qtyCol, r).value_or(db::Decimal4()),
                      strGrid->number(m_spec.amountCol, r).value_or(db::Decimal4()));
            }
        } catch (const std::exception &) {
            // A failure while adding drops the partial sums and shows 0, so that a keystroke is
            // not interrupted by an exception. The amount due below is emptied in that case.
            t = goods::LineTotals();
        }
        edtSumQty->setText(t.qty.format(CountSet));
        edtSumMoney->setText(t.money.format(MoneySet));
    }
    if (edtYsMoney) {
        try {
            SetBoxNumber(edtYsMoney, amountDue(), MoneySet);
        } catch (const std::exception &) {
            edtYsMoney->clear();
        }
    }
}

// ---- Pickers -------------------------------------------------------------------------------------

void BillHeadPart::edtEmpRightButtonClick()
{
    if (FOpt == otView || !BillHooks().selectEmployee)
        return;
    try {
        // No name means the picker was left without a choice, and the handler stays as it was.
        if (auto name = BillHooks().selectEmployee())
            edtEmp->setText(name->trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void BillHeadPart::edtCustomRightButtonClick()
{
    if (FOpt == otView || !edtCustom || !BillHooks().selectPartner)
        return;
    try {
        if (auto p = BillHooks().selectPartner()) {
            edtCustom->setText(p->code.trimmed() + QLatin1Char(')') + p->name.trimmed());
            edtAddr->setText(p->addr);
            edtPhone->setText(p->phone);
            edtMan->setText(p->man);
            // setText bypasses the binding's write, which sets this code for a loaded bill, so a
            // pick has to set it itself.
            FstrCusCode = p->code.trimmed();
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// ---- Captions ------------------------------------------------------------------------------------

void BillHeadPart::TellListSaved(const QString &billCode)
{
    // The cast gives null when no list window is open or the window is of another type; the new
    // bill is then simply not announced.
    if (auto *list = qobject_cast<TfrmBaseDataManager *>(TabWindow(Kind().listClass)))
        list->BillSaved(billCode);
}

void BillHeadPart::ApplyListCaptions()
{
    auto *list = qobject_cast<TfrmBaseDataManager *>(TabWindow(Kind().listClass));
    if (!list || !list->DBGridMain)
        return;
    auto take = [](ui::DataGrid *grid, const QString &field) -> QString {
        return grid ? grid->columnTitle(field).trimmed() : QString();
    };
    // A list without a title for the column gives an empty string, and the caption from the
    // declaration stays.
    for (const auto &h : m_headLabels) {
        const QString t = take(list->DBGridMain, h.first);
        if (!t.isEmpty())
            h.second->setText(t);
    }
    // Line titles come from the detail grid, which is reached through this type of list. For other
    // lists only the head captions are taken over.
    auto *left = qobject_cast<TfrmBaseDataLeftManager *>(list);
    if (!left)
        return;
    for (const BillLineColumn &c : m_spec.columns) {
        // A hidden column (the cost) has no caption to take: the list names it by its field only,
        // and a title would put it into the column settings for the operator to show.
        if (c.field.isEmpty() || c.width < 0)
            continue;
        const QString t = take(left->DBGridDetail, c.field);
        // Row 0 of the line grid is its title row, so this changes the heading and no bill data.
        if (!t.isEmpty())
            strGrid->setCell(c.col, 0, t);
    }
}
