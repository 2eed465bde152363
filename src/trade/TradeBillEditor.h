// The editor family of the trade bills (BUSBILL / BUSBILL_2 and DBILL / DBILL_2): TfrmTradeBillEditor,
// the base of the six purchasing and sales editors, "采购进货单" (purchasing/Unit_CKJHBill.h),
// "采购退货单", "采购订货单", "销售送货单" (sales/Unit_SXCHBill.h), "销售退货单" and "客户订货单".
//
// The six are declarations on the bill editor frame in three shapes, each on the purchase side
// (a supplier) and the sales side (a customer):
// - goods bills (receipts, deliveries): a discount per line and on the whole bill, the amount due,
//   and the order the bill is taken from;
// - returns: one price per line without a discount, the order number recorded only, and the
//   lines of a bill the goods came with ("更多");
// - orders: a discount per line and on the whole order, the delivery day and the quantity the
//   audited bills have delivered so far (kept by their audits: shown, never written).
// The kind's row gives tables, code head, print kind, rights, titles and the price the lines start
// with; the family's facts (trade/TradeFamily.h), which its lists share, each kind's shape, side
// (the words for partner and amount due) and warehouse caption; the editors' table the few facts of
// an editor's own (the shortage question, the costs read from stock, "更多").
#pragma once

#include "core/UnitBaseBillForm.h"

class QDateEdit;
class QLineEdit;
class TDropDownComboBox;

// The line columns of the three shapes after the goods' own columns 1..7 (GoodsColumns()); each
// editor of the family names them as its own (TfrmCKJHBill::colPrice ...).
struct TradeGoodsBillColumns
{
    enum Col { colPrice = 8, colQty, colDiscount, colDiscounted, colMoney, colNote, colCost };
};
struct TradeReturnColumns
{
    enum Col { colPrice = 8, colQty, colMoney, colNote };
};
struct TradeOrderColumns
{
    // colDone: what the audited bills have delivered (received) against the line so far.
    enum Col { colPrice = 8, colQty, colDiscount, colDiscounted, colMoney, colDone, colNote, colCost };
};

class TfrmTradeBillEditor : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    TDropDownComboBox *cbbStock;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtWLMoney;
    // The invoice number of goods bills and returns; null on orders.
    QLineEdit *edtFPCode = nullptr;
    // The delivery day of orders; null on goods bills and returns.
    QDateEdit *oDate = nullptr;

protected:
    // kind: one of JH, TH, JD, XS, XT, XD; any other throws std::invalid_argument.
    TfrmTradeBillEditor(bills::BillKindId kind, QWidget *parent);
};
