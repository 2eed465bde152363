// The other-receipt editor "其它入库单" and the editor it shares with the other issue.
//
// Both bills live in RKBILL / RKBILL_2 and their editors are twins on the bill editor frame:
// TfrmRkBillEditor holds their head fields (partner, address, phone, contact, warehouse, in/out
// type, totals), the twelve line columns, the amount and total arithmetic and the captions taken
// from an open list; the frame stores, audits and prints. What differs between the twins is
// data (RkEditorKind), plus the copy from an other receipt (Unit_SPCKBill.h).
#pragma once

#include "core/UnitBaseBillForm.h"
#include "inventory/rules/StockPosting.h"

#include "platform/db/Decimal4.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class TDropDownComboBox;

namespace inventory {

// One goods line of an earlier bill chosen in the bill picker ("单据选择").
struct OtherBillLine
{
    QString code, name, kg, dw, sn, pinpai, color;
    std::optional<db::Decimal4> price, qty, money;
    QString note;
};

// The bill picker over bills of a kind ("RK" ...): the chosen lines in selection order, or nothing
// when the operator confirmed no choice. Installed by the layer that owns the picker window; the
// caller tells the operator when it is missing.
using SelectOtherBillLinesFn = std::function<std::optional<QList<OtherBillLine>>(const QString &billKind)>;
inline SelectOtherBillLinesFn SelectOtherBillLines;

// The print kinds of the two bills (TBillType btSPRK and btSPCK of the print window, which lives
// in the shell and cannot be included here).
constexpr int kPrintKindSPRK = 17;
constexpr int kPrintKindSPCK = 18;

} // namespace inventory

class TfrmRkBillEditor : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    inventory::BillKind Kind() const { return m_kind; }

    // Grid columns of the line grid.
    enum Col { colCode = 1, colName, colKg, colDw, colSn, colPinPai, colColor, colPrice, colQty, colMoney, colNote };

    bool NewBill() override;
    void EditRecord(const QString &ABillCode) override;
    void ViewRecord(const QString &ABillCode) override;
    void CheckHeadInput() override;
    // Amounts from price and quantity (or the price from a typed amount), then the two totals.
    void RecalcTotals() override;
    QString WarehouseName() const override;
    void DropDownWarehouse() override;

    // The totals over the complete lines (code, price, quantity and amount present), exact.
    db::Decimal4 SumQty() const;
    db::Decimal4 SumMoney() const;

    // Head captions and line titles from the open list of the kind (the operator's own captions);
    // nothing when that list is not open.
    void ApplyListCaptions();

    TDropDownComboBox *cbbStock;
    QLineEdit *edtCustom, *edtAddr, *edtPhone, *edtMan, *edtInOutType, *edtSumMoney, *edtSumQty;
    QLabel *lbCustom, *lbAddr, *lbPhone, *lbMan, *lbStock, *lbInOutType, *lbSumMoney, *lbSumQty;

public Q_SLOTS:
    void edtCustomRightButtonClick();
    void edtInOutTypeRightButtonClick();
    void cbbStockDropDown();
    void btnSelectSPClick() override;
    void edtSNKeyPress() override;
    void strGridEnter(int col, int row) override;

protected:
    // The issue editor's copy from an other receipt marks the lines as edited.
    void AmountsEdited() { m_keepAmounts = false; }
    TfrmRkBillEditor(inventory::BillKind kind, QWidget *parent);
    void FormShow() override;

private:
    void sums(db::Decimal4 *qty, db::Decimal4 *money) const;

    inventory::BillKind m_kind;
    QLabel *m_lbCode, *m_lbMyCode, *m_lbNote;
    // A stored bill just loaded shows its stored amounts; they are recomputed from the next edit on.
    bool m_keepAmounts = false;
};

class TfrmSPRKBill : public TfrmRkBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSPRKBill(QWidget *parent = nullptr);
};
