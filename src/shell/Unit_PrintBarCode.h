// The barcode-label window "打印条码标签": goods are added from the goods picker, the operator sets
// the number of labels of each in the grid, and printing hands one data row per label to the
// label templates of the print window.
//
// The goods picker belongs to the master-data subsystem, which this layer does not include: the
// subsystem registers it in GoodsPicker at start-up (the caller may also set SelectGoods on one
// window). Printing goes through a replaceable member too, so tests run the flow without exec().
#pragma once

#include "core/UnitBaseForm.h"

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class LabelListModel;

class TfrmPrintBarCode : public TfrmBase
{
    Q_OBJECT
public:
    // Runs the goods picker with an empty bill kind; returns the rows of Tdm.fdSelectSP the
    // operator chose, in the order of the selection (empty: nothing chosen). The picker is freed
    // inside; Tdm.fdSelectSP stays open for the caller to read and close.
    using GoodsPickerFn = std::function<std::vector<int>()>;
    static GoodsPickerFn GoodsPicker;

    // Creates both label lists empty.
    explicit TfrmPrintBarCode(QWidget *parent = nullptr);
    // Closes both lists.
    ~TfrmPrintBarCode() override;

    // "添加商品(&A)": the picker, then one row per chosen goods that has a barcode.
    void btnAddClick();
    // "清空商品(&C)".
    void btnClearClick();
    // "打印条码(&P)": the warning on an empty list, the refusal of a price typed with more than
    // four decimals or below zero, or of a count that is no whole number (naming its line), else
    // the print list and the print window, after a word naming the goods whose 13-digit barcode
    // has a wrong check digit (an EAN-13 label cannot show it).
    void btnPrintClick();

    // Replaceable steps (default: GoodsPicker; the print window with btBarCodeBySn).
    GoodsPickerFn SelectGoods;
    std::function<void()> PrintLabels;

    QLabel *lblHint;
    QTableView *DBGrid;
    QPushButton *btnAdd, *btnClear, *btnPrint, *btnClose;

private:
    LabelListModel *m_model;
};
