// The transfer editor "仓库调货单": goods move from the source warehouse (调出仓库, OUTCK) to the
// target (调入仓库, INCK).
//
// A declaration on the bill editor frame: the kind's row gives tables, code head, print kind,
// rights and titles; this editor declares the two warehouse lists, the totals foot and the twelve
// line columns. What is its own: a transfer takes no default warehouse, the goods fills, the
// goods picker and the shortage question look at the source warehouse, both warehouses are asked
// for before goods are picked, and the transfer rules (inventory/rules/TransferRules.h: two
// different warehouses, no negative quantity) hold before a save as they do at audit.
#pragma once

#include "core/UnitBaseBillForm.h"
#include "inventory/ValuedStockLines.h"

#include "platform/db/Decimal4.h"

class QLabel;
class TDropDownComboBox;

class TfrmCKDBBill : public TfrmBaseBillForm, public ValuedStockLines
{
    Q_OBJECT
public:
    explicit TfrmCKDBBill(QWidget *parent = nullptr);


    // The totals over the complete lines (code, price, quantity and amount present), exact.
    db::Decimal4 SumQty() const { return ColumnTotal(colQty); }
    db::Decimal4 SumMoney() const { return ColumnTotal(colMoney); }

    // The source warehouse: goods fills, the goods picker and the shortage question use it.
    QString WarehouseName() const override;
    // Both warehouses must be chosen before goods are picked, the source first.
    bool CanPickGoods();
    // Source and target differ; no line moves a negative quantity.
    void CheckHeadInput() override;

    TDropDownComboBox *cbbOutStock, *cbbInStock;
    QLabel *Label6, *Label1;

protected:
    void FormShow() override;

private:
    void dropDown(TDropDownComboBox *box);
};
