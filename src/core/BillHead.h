// The head of a bill editor (see BillEditorFrame.h), a part the editor holds: the fields above the
// grid and the foot below it, declared by the editor and bound to the head's columns.
//
// A declaration places a labelled field in the head's rows (row, pair column), binds it to its
// head column (HeadFields.h: how a loaded bill shows in it, what a save stores), registers the
// captions the kind's open list lends it, makes it read-only in view mode and, where asked,
// required: the save then stops with the field's message and opens its picker.
#pragma once

#include "HeadFields.h"

class BillEditorFrame;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;

// The captions of a goods block that differ between its editors, and the kind its product picker
// is opened for.
struct GoodsBlockCaptions
{
    QString qty = QStringLiteral("组装数量");
    QString price = QStringLiteral("成本单价");
    QString money = QStringLiteral("成本金额");
    QString pickKind = QStringLiteral("RK");
    QString unit = QStringLiteral("计量单位");
};

class BillHead : public HeadFields
{
    Q_OBJECT
public:
    // Binds the frame's own head fields (date, own number, handler, memo).
    explicit BillHead(BillEditorFrame &frame);

    // ---- Declared head fields ------------------------------------------------------------------
    // Adds a labelled field to the head panel at (row, pair column), spanning `span` pairs.
    QLabel *AddHeadField(const QString &label, QWidget *field, int row, int col, int span = 1);
    // Moves the frame's "摘要说明" to another row (it sits on row 3 at first).
    void PlaceNote(int row, int col = 0, int span = 3);
    // The partner block: the partner box `caption` (read-only, its button and Enter open the
    // partner picker; shown as "code)name", stored in the kind's partner columns), "联  系  人",
    // "联系电话" on `row` and "联系地址" on row + 1 across addressSpan pair columns (the rest of that
    // row is the editor's). Sets FstrCusCode. A non-empty requiredMessage makes the partner
    // required (and is what a command needing it says).
    void AddPartnerBlock(int row, const QString &caption = QStringLiteral("单位名称"),
                         const QString &requiredMessage = QString(), int addressSpan = 3);
    // A box on the head panel filled by a picker, closed to typing and to an input method's text:
    // its button and Enter open the picker (`open`, given the box). Placed by AddHeadField, it is
    // declared picked (HeadFields::DeclarePicked) under that label.
    QLineEdit *PickerBox(const QString &name, std::function<void(QLineEdit *)> open);
    // A box filled by the lookup list `listType` (its button opens the list), closed to typing.
    QLineEdit *AddLookupField(const QString &column, const QString &label, const QString &name,
                              const QString &labelName, int listType, int row, int col,
                              const QString &requiredMessage = QString());
    // A plain text box stored in `column`.
    QLineEdit *AddTextField(const QString &column, const QString &label, const QString &name, int row, int col,
                            int span = 1);
    // A typed money field ("运输费用" WLMONEY ...): numeric keys only, shown with MoneySet, stored
    // exact. Empty counts as 0; text that is no number stops the save with a message.
    QLineEdit *AddMoneyField(const QString &column, const QString &label, const QString &name, const QString &labelName,
                             int row, int col);
    // A date box stored in `column` (date only): today for a new bill.
    QDateEdit *AddDateField(const QString &column, const QString &label, const QString &name, const QString &labelName,
                            int row, int col);
    // The totals foot "合计金额" / "合计数量" over the stored lines that have a quantity (amount and
    // quantity columns), stored exact in the kind's money and quantity columns.
    void AddTotalsFoot();
    // The discount foot after the totals: "优惠金额" edtYhMoney (typed, light yellow, numeric keys
    // only, stored exact in YHMONEY) and the amount due edtYsMoney (read-only, `dueCaption`:
    // "应付金额" or "应收金额") = the total less the discount, stored exact in YSMONEY, negative when
    // the discount is larger. Needs AddTotalsFoot first.
    void AddDiscountFoot(const QString &dueCaption = QStringLiteral("应付金额"));
    // The goods block of a product (assembly, disassembly): edtSpCode "产品编码" (read-only, its
    // button picks the product), edtSpName, edtSpKg, edtSpSn, edtDW, edtColor, edtPinPai (read-only,
    // from the pick), edtQty and edtPrice (typed, numeric keys only), edtSpNote (typed) and edtMoney
    // (read-only), on rows row .. row + 3, stored in SPCODE, SPNAME, SPKG, SPSN, SPDW, SPCOLOR,
    // SPPINPAI, SPQTY, SPPRICE, SPNOTE and SPMONEY. The product picker is the goods picker of
    // pickKind over the product warehouse (WarehouseName).
    void AddGoodsBlock(int row, const GoodsBlockCaptions &captions = GoodsBlockCaptions());

    // ---- What the flow does with the head ------------------------------------------------------------
    // Shows head values (see HeadFields::ShowHeadValues), then the foot.
    void Show(const bills::ColumnValues &values, bool onlyGiven);
    // "新建": the declared fields emptied, numbers 0, no partner (the flow shows the foot once the
    // lines are emptied too).
    void Clear();
    // Code, handler, the declared required fields, the number fields and the head checks, in that
    // order; a failure shows its message and aborts silently.
    void Check();
    // Makes the declared fields and the frame's own head read-only (view mode).
    void SetReadOnly();
    // The foot: totals of the stored lines that have a quantity and the amount due, all from the
    // same lines.
    void ShowFoot();
    // Head captions and line titles from the kind's open list (the operator's own captions);
    // nothing when that list is not open.
    void ApplyListCaptions();
    // Tells the kind's open list that this window stored a new bill.
    void TellListSaved(const QString &billCode);
    // The text the commands that need a partner show without one.
    QString PartnerMissingText() const;
    // The code of the partner picked; empty without a partner block or a partner.
    QString PartnerCode() const;

    // Declared head fields (null unless declared).
    QLineEdit *edtCustom = nullptr, *edtAddr = nullptr, *edtPhone = nullptr, *edtMan = nullptr;
    QLabel *lbCustom = nullptr, *lbAddr = nullptr, *lbPhone = nullptr, *lbMan = nullptr;
    QLineEdit *edtSumMoney = nullptr, *edtSumQty = nullptr;
    QLabel *lbSumMoney = nullptr, *lbSumQty = nullptr;
    QLineEdit *edtYhMoney = nullptr, *edtYsMoney = nullptr;
    QLabel *lbYhMoney = nullptr, *lbYsMoney = nullptr;
    QLineEdit *edtSpCode = nullptr, *edtSpName = nullptr, *edtSpKg = nullptr, *edtSpSn = nullptr, *edtDW = nullptr,
              *edtColor = nullptr, *edtPinPai = nullptr, *edtQty = nullptr, *edtPrice = nullptr, *edtSpNote = nullptr,
              *edtMoney = nullptr;
    QLabel *Label1 = nullptr;   // "产品编码"

public Q_SLOTS:
    void edtEmpRightButtonClick();
    void edtCustomRightButtonClick();
    // The product pick of the goods block.
    void edtSpCodeRightButtonClick();

private:
    void pickLookup(QLineEdit *edit, int listType);
    // The totals of the lines the foot counts.
    goods::LineTotals footTotals() const;
    // The amount due of the discount foot for a total of the lines.
    db::Decimal4 amountDue(db::Decimal4 total) const;
    // True when a stored line's quantity or amount is no number.
    bool lineFigureRefused() const;

    BillEditorFrame &m_f;
    QLabel *m_lbNote = nullptr;
    QString m_partnerRequired;
    QString m_goodsPickKind;
    QList<QLineEdit *> m_pickerBoxes;
};
