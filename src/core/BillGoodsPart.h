// The lines of a bill editor (see BillEditorFrame.h): entering goods, filling the grid, the line
// arithmetic and the commands on the grid.
//
// Every line is written and read by field (core/rules/GoodsLines.h): a goods picked, searched or
// scanned gives the values of its kind's row; a loaded bill, an order, the lines of another bill,
// a bill of materials and a counting device all come in as lines by field and reach the grid
// through one fill (FillGridLines), which grows the grid to hold every line. Where a picked goods
// goes is a placement (PlacePickedGoods) an editor with rules of its own replaces.
//
// The arithmetic runs on the columns declared for SPPRICE, SPQTY, JK, JKPRICE and SPMONEY:
// forward (price after discount, amount) or, for an amount the operator typed, back from it to the
// prices; derived figures are rounded to their display formats (core/rules/GoodsLines.h). A typed
// amount, and every line of a bill as it was loaded, keeps its amount and price after discount
// until one of the line's figures is changed.
#pragma once

#include "BillHeadPart.h"

#include <QHash>
#include <QList>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class TDropDownComboBox;

class BillGoodsPart : public BillHeadPart
{
    Q_OBJECT
public:
    // ---- Warehouse lists -------------------------------------------------------------------------
    // A list of the enabled warehouses, refilled at each drop-down ("==新增仓库==" adds one),
    // closed to typing, stored in `column`. A non-empty requiredMessage makes it required.
    TDropDownComboBox *AddWarehouseField(const QString &column, const QString &label, const QString &name,
                                         const QString &labelName, int row, int col,
                                         const QString &requiredMessage = QString());
    // A warehouse per line, in the column declared for CKNAME: the drop-down cbbDetailStock shows
    // over the cell of that column that becomes current, and the batch list cbbSelectStock
    // "批量仓库" above the grid gives every line with goods the warehouse chosen.
    void AddLineWarehouse();
    // The warehouse the goods fills, the goods picker and the shortage question use: the first
    // declared warehouse.
    QString WarehouseName() const override;
    // Opens the warehouse list (after "请选择仓库").
    virtual void DropDownWarehouse();
    // The checks before a goods pick or scan: a warehouse is chosen; false after a message. An
    // editor whose lines need no warehouse overrides it.
    virtual bool CanPickGoods();
    // Fills a warehouse list ("==新增仓库==" first) and binds cbbChang.
    void FillCkInfo(QComboBox *cbbControl);
    void cbbChang(QComboBox *sender, int index);

    // ---- Entry aids ------------------------------------------------------------------------------
    // The one-key discount edtJK "一键打折" above the grid with its hint: each key writes its text
    // into the discount of every line with goods (an empty box empties them).
    void AddDiscountEntry();
    // The order number edtDBillCode "订单号" (DBILLCODE), typed; its button picks an audited open
    // order of orderKind ("JD" purchase orders, "XD" customer orders) of the partner shown and
    // fills head and lines from it (PickOrder). A number typed by hand is checked before a save:
    // it must name an audited order of that kind and of the partner shown (CheckOrderNumber).
    QLineEdit *AddOrderPickField(const QString &orderKind, int row, int col);
    // The save's check of the order number; a message and Abort() when it names no audited order
    // of the kind and the partner.
    void CheckOrderNumber();
    // A command of the "更多" menu ("从采购进货单中选择" ...) whose lines of a bill of billKind
    // replace the grid's (PickOtherBillLines); name "N4" takes the frame's own item.
    QAction *AddOtherBillCommand(const QString &name, const QString &caption, const QString &billKind);
    // The lines' cost (SPINPRICE) read again from the warehouse's stock rows (costFromStock).
    void RefreshLineCosts();

    // ---- Lines by field ----------------------------------------------------------------------------
    // The values of a grid row by field: texts trimmed, blank numbers null; throws
    // std::invalid_argument naming line and column when a number cell holds no number.
    goods::LineValues LineValuesOfRow(int row) const;
    // Writes values into the row's declared columns (a null empties the cell); fields without a
    // column are left out.
    void WriteLineValues(int row, const goods::LineValues &values);
    // The grid's lines become these: each keeps its line number when it has one, else they are
    // numbered 1, 2, 3 ...; the grid grows to hold them all with one empty row to go on with,
    // numbered on from the highest.
    void FillGridLines(const std::vector<bills::BillLine> &lines);
    void FillGridLines(const std::vector<goods::LineValues> &lines);

    // ---- Lines from other bills ----------------------------------------------------------------------
    // The order pick: needs the partner; head and lines come from the chosen order, each line with
    // what is still to deliver. False when nothing was taken.
    bool PickOrder();
    // The bill-of-materials pick: the product into the goods block, the components as lines.
    bool PickBom();
    // The lines of another bill of the kind ("JH", "RK" ...) replace the grid's; the head stays.
    bool PickOtherBillLines(const QString &billKind);
    // A source pick taken in: its head columns through the bindings, its lines into the grid
    // (a layout without a discount takes the lines at their price after discount), amounts
    // recomputed.
    void TakePickedBill(const pickers::PickedBill &bill);

    // ---- Goods -----------------------------------------------------------------------------------
    // Where picked goods go: a row of dm->fdSelectSP and the grid row it fills.
    struct GoodsPlacement
    {
        int pickRow;
        int gridRow;
    };
    // The default: one goods onto the current line, several onto empty lines from the top, the
    // grid growing when they need more rows. An editor with rules of its own (one line per goods)
    // leaves out what it refuses and tells the operator.
    virtual std::vector<GoodsPlacement> PlacePickedGoods(const QList<int> &pickRows);
    // Empty line rows for n goods, from the top; the grid grows when there are fewer.
    std::vector<int> EmptyRows(int n);
    // Fills the placed rows of dm->fdSelectSP (given in selection order) with their goods lines.
    void FillSpToGrid(const QString &AstrBillType, const QList<int> &selectedRows, const QString &ckName);
    // The barcode fill for one scanned code.
    void FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType, const QString &ckName);
    // The goods search for text typed in column 1 (Enter).
    void SearchGoods(const QString &text);
    // The kind the goods button and the search open the goods picker for (BillEditorSpec).
    QString PickerKind() const;

    // ---- Arithmetic and grid -----------------------------------------------------------------------
    // Recomputes the line amounts (declared arithmetic) and the foot; editors with other
    // arithmetic override it.
    void RecalcTotals() override;
    // The one-key discount of edtJK applied to the lines.
    void ApplyOneKeyDiscount();
    // Removes a line row from the grid (rows below move up); the stored line goes with the save.
    void DeleteDetailInfo(int row);
    // The grid as tab-separated text (the clipboard copy).
    QString GridText() const;
    // Asks the shortage question for every line (iStockTip = 1); "否" aborts silently.
    void CheckStockQuestion(const QString &ckName);

    TDropDownComboBox *cbbDetailStock = nullptr, *cbbSelectStock = nullptr;
    QLabel *Label4 = nullptr;   // "批量仓库"
    QLineEdit *edtJK = nullptr;
    QLabel *lbJK = nullptr, *lbJKHint = nullptr;
    QLineEdit *edtDBillCode = nullptr;
    QLabel *lbDBillCode = nullptr;

public Q_SLOTS:
    virtual void mmDelClick();
    void mmAddRowClick();
    void mmCleanClick();
    void N2Click();
    void N3Click();
    virtual void btnSelectSPClick();
    // The recent prices of the partner for the current line's goods (the "..." on the price).
    virtual void btnSelectPriceClick();
    virtual void edtSNKeyPress();
    void strGridDblClick(int col, int row);
    virtual void strGridSelectCell(int col, int row);
    // Enter reported by the grid (after its navigation); the frame searches goods in column 1.
    virtual void strGridEnter(int col, int row);

protected:
    explicit BillGoodsPart(QWidget *parent = nullptr);

    // Lines were changed by the operator or a fill: amounts follow prices and quantities again.
    void LinesEdited();
    // The line checks of a save: goods lines complete, then the shortage question.
    void CheckLines();
    // The entry aids follow whether the lines take changes.
    void SetEntryEnabled(bool editable);
    // "新建": an empty grid of the declared rows, the warehouse lists at their defaults.
    void ClearLines();
    // Places a floating widget over a cell (inside it, at its right edge, as high as the cell).
    void PlaceOverCell(QWidget *w, int col, int row);
    // Every line as loaded keeps its figures until its price, quantity or discount change.
    void KeepLinesAsLoaded();

private:
    void writeGoodsLine(int row, const QString &kind, const QString &ckName, bool barcode);
    void recalcLines();
    // Tells the operator about a number cell that holds no number (after the edit is through).
    void checkNumberCell(int col, int row);
    // The line warehouse chosen in cbbDetailStock goes into its line.
    void commitLineWarehouse();
    // The in-cell editor's text stops short of the goods or price button over its cell.
    void leaveRoomForButton(QLineEdit *ed);

    // The goods button and the barcode: the partner first, where the kind's prices need it.
    bool partnerChosenForGoods();

    // The figures a kept line stood with; it is kept while they all still stand.
    struct KeptLine
    {
        std::optional<db::Decimal4> price, qty, discount, discounted, amount;
        bool operator==(const KeptLine &o) const
        {
            return price == o.price && qty == o.qty && discount == o.discount && discounted == o.discounted &&
                   amount == o.amount;
        }
    };
    KeptLine keptFigures(int row) const;
    // Kept lines by line number: an amount typed, or the lines of a loaded bill.
    QHash<int, KeptLine> m_kept;
    // The row of an amount just typed: its prices follow from it at the next computation.
    int m_amountTyped = -1;

    QList<TDropDownComboBox *> m_warehouses;
    QList<QAction *> m_pullCommands;
    QString m_orderKind;
    int m_lineWarehouseRow = -1;
};
