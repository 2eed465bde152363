// The editors of bills about one product: the bill of materials "BOM物料单" (Unit_BOMBill.h), the
// assembly "产品组装单" (Unit_SpZZBill.h) and the disassembly "产品拆卸单" (Unit_SpCXBill.h).
//
// Each is a declaration on the bill editor frame: the head's goods block holds the product, its
// quantity, price, amount and note; the lines are components by field, with a warehouse each in
// an assembly (where it is taken from) and a disassembly (where it goes to); the foot shows the
// total of the line quantities; the product is refused as a component of its own (picked,
// searched or scanned). What differs is the product's figures:
// - a bill of materials and an assembly are worth their lines: the amount is the sum of the line
//   amounts and the unit cost that sum divided by the product quantity, recomputed with every
//   change of the lines or the quantity and again when the bill is saved; a quantity of 0 is
//   refused at the save, never divided by;
// - a disassembly's product is worth its quantity at the price typed, whatever its lines; a product
//   or a bill of materials picked brings its price (and a bill of materials its amount) along.
#pragma once

#include "core/UnitBaseBillForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TDropDownComboBox;

class TfrmProductBillEditor : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    // Grid columns: the components' goods, price, quantity and amount; then the line warehouse
    // (assembly and disassembly) and the note.
    enum Col { colCode = 1, colName, colKg, colDw, colSn, colPinPai, colColor, colPrice, colQty, colMoney };

    bool NewBill() override;
    // Recomputes the lines and the product's figures.
    void RecalcTotals() override;
    // The lines take no warehouse of the head: goods are picked and scanned without one.

    // The total of the quantities of the complete lines (goods, price, quantity and amount).
    db::Decimal4 LinesQty() const;
    db::Decimal4 LinesMoney() const;

    int colNote = 11;
    int colStock = -1;                          // the line warehouse; -1 in a bill of materials
    TDropDownComboBox *cbbStock = nullptr;      // the product's warehouse; none in a bill of materials
    QComboBox *cbbState = nullptr;              // "使用" / "停用": bills of materials only
    QLineEdit *edtBillQty;
    QLabel *Label3 = nullptr, *Label5, *lbBillQty;

protected:
    // How the product is valued (see the top of this file).
    enum class Valued { ByLines, ByPrice };

    struct Layout
    {
        bills::BillKindId kind;
        Valued valued;
        QString qtyTitle;                 // column 9
        QString stockTitle;               // column 11; empty: no line warehouse
        QString incompleteText;
        QString note;                     // the explanation above the grid
        QString totalCaption;             // the foot's total of the line quantities
        GoodsBlockCaptions block;
        QList<int> widths;                // columns 1..11 or 1..12
    };
    TfrmProductBillEditor(const Layout &layout, QWidget *parent);

    // The focus starts on the product in a bill of materials.
    void FormShow() override;

private:
    // The product's amount and unit cost as the valuation gives them now.
    void showProductFigures();

    Valued m_valued;
};
