// The editor family of the material bills on LRBILL / LRBILL_2: TfrmLrBillEditor, the base of
// "领料出库单" (Unit_LRCHBill.h), "领料退回单" (Unit_LRTHBill.h) and "生产入库单" (Unit_SCRKBill.h).
//
// The three are declarations on the bill editor frame: the kind's row gives tables, code head,
// print kind, rights, titles and the price their lines start with; the family declares the head
// (handler, the department "<id>)<name>" stored as its id, the warehouse, the person who takes,
// returns or delivers the goods, the memo, the totals) and the eleven line columns by field. What
// differs between them is a few captions and messages, the shortage question before an issue is
// saved, and the "更多" command of each (lines from a bill of materials, from a material issue,
// or none).
#pragma once

#include "core/UnitBaseBillForm.h"

class QLabel;
class QLineEdit;
class TDropDownComboBox;

class TfrmLrBillEditor : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    // Grid columns of the line grid.
    enum Col { colCode = 1, colName, colKg, colDw, colSn, colPinPai, colColor, colPrice, colQty, colMoney, colNote };

    QLineEdit *edtDept, *edtLRMan;
    TDropDownComboBox *cbbStock;
    QLabel *Label1, *Label5, *Label6;   // department, person, warehouse

public Q_SLOTS:
    // The department picker; its choice, "<id>)<name>", or nothing when it was closed without one.
    void edtDeptRightButtonClick();
    // The employee picker for the person; the field keeps its value when nothing was chosen.
    void edtLRManRightButtonClick();

protected:
    // kind: LR, LT or SC.
    TfrmLrBillEditor(bills::BillKindId kind, QWidget *parent);
    // The department has the focus first.
    void FormShow() override;
};
