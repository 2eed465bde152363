// The goods lines of a bill editor (see BillLines.h): entering goods (pick, search, scan, a code
// typed over and left), the warehouse lists, the lines of other bills (an order, another bill, a
// bill of materials), the line arithmetic, the one-key discount, the recent prices, Enter on the code.
//
// A goods picked, searched or scanned gives the values of its kind's row; where it goes is a
// placement (SetPlacement) an editor with rules of its own replaces.
//
// The arithmetic runs on the columns declared for SPPRICE, SPQTY, JK, JKPRICE and SPMONEY:
// forward (price after discount, amount) or, for an amount the operator typed, back from it to the
// prices; derived figures are rounded to their display formats (core/rules/GoodsLines.h). A typed
// amount, and every line of a bill as it was loaded, keeps its amount and price after discount
// until one of the line's figures is changed.
#pragma once

#include "BillLines.h"

#include "core/rules/BillPickers.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

class BillHead;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class TDropDownComboBox;

class BillGoodsLines : public BillLines
{
    Q_OBJECT
public:
    BillGoodsLines(BillEditorFrame &frame, BillHead &head);
    ~BillGoodsLines() override;

    // ---- Warehouse lists -------------------------------------------------------------------------
    // A list of the enabled warehouses, refilled at each drop-down ("==新增仓库==" adds one),
    // closed to typing and chosen only by a pick from it, stored in `column`. A non-empty
    // requiredMessage makes it required.
    TDropDownComboBox *AddWarehouseField(const QString &column, const QString &label, const QString &name,
                                         const QString &labelName, int row, int col,
                                         const QString &requiredMessage = QString());
    // A warehouse per line, in the column declared for CKNAME: the drop-down cbbDetailStock shows
    // over the cell of that column that becomes current (or is clicked again), a pick in it goes
    // to that line and the keys back to the grid; the batch list cbbSelectStock "批量仓库" above
    // the grid gives every line with goods the warehouse picked.
    void AddLineWarehouse();
    // The first declared warehouse (what the frame's WarehouseName gives unless an editor says).
    QString FirstWarehouse() const;
    // Opens the first warehouse list (after "请选择仓库").
    void DropDownWarehouse();
    // Fills a warehouse list ("==新增仓库==" first) and binds its choice.
    void FillCkInfo(QComboBox *cbbControl);

    // ---- What an editor with rules of its own says -------------------------------------------------
    // The checks before a goods pick or scan; the default: a warehouse is chosen (false after a
    // message, the list opened).
    void SetPickCheck(std::function<bool()> check) { m_pickCheck = std::move(check); }
    // Where picked goods go: a row of dm->fdSelectSP and the grid row it fills.
    struct GoodsPlacement
    {
        int pickRow;
        int gridRow;
    };
    // `onto` is the line a single goods goes onto: the current line for a pick, the line whose
    // code was left for the search on leaving.
    using Placement = std::function<std::vector<GoodsPlacement>(const QList<int> &pickRows, int onto)>;
    // The default: one goods onto that line, several onto empty lines from the top, the grid
    // growing when they need more rows. An editor with rules of its own (one line per goods)
    // leaves out what it refuses and tells the operator.
    void SetPlacement(Placement place) { m_place = std::move(place); }
    std::vector<GoodsPlacement> DefaultPlacement(const QList<int> &pickRows, int onto);
    // Goods that may be no line of the bill: the text that tells why, naming the goods; empty when
    // they may. Goods picked, searched or scanned that it refuses are left out, and it is told.
    void SetGoodsRefusal(std::function<QString(const QString &code)> refusal) { m_refusal = std::move(refusal); }

    // ---- Entry aids ------------------------------------------------------------------------------
    // The one-key discount edtJK "一键打折" above the grid with its hint: each key writes its text
    // into the discount of every line with goods (an empty box empties them).
    void AddDiscountEntry();
    // The order number edtDBillCode "订单号" (DBILLCODE), typed; its button picks an audited open
    // order of orderKind ("JD" purchase orders, "XD" customer orders) of the partner shown and
    // fills head and lines from it (PickOrder). A number typed by hand is checked before a save:
    // it must name an audited order of that kind and of the partner shown.
    QLineEdit *AddOrderPickField(const QString &orderKind, int row, int col);
    // A command of the "更多" menu ("从采购进货单中选择" ...) whose lines of a bill of billKind
    // replace the grid's (PickOtherBillLines); name "N4" takes the frame's own item.
    QAction *AddOtherBillCommand(const QString &name, const QString &caption, const QString &billKind);
    // The lines' cost (SPINPRICE) read again from the warehouse's stock rows (costFromStock), for
    // the goods each line holds (a code typed over and not yet searched names none of them).
    void RefreshLineCosts();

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
    // Fills the placed rows of dm->fdSelectSP (given in selection order) with their goods lines,
    // a single goods onto line `onto` (the current line when none is given); goods the bill
    // refuses are left out. How many lines were written.
    int FillSpToGrid(const QString &AstrBillType, const QList<int> &pickedRows, const QString &ckName, int onto = -1);
    // The barcode fill for one scanned code.
    void FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType, const QString &ckName);
    // The goods search for text typed in column 1 (Enter).
    void SearchGoods(const QString &text);
    // The kind the goods button and the search open the goods picker for (BillEditorSpec).
    QString PickerKind() const;

    // ---- The goods a line's code names ---------------------------------------------------------------
    // A line's name, barcode, unit and cost are those of the goods whose code the program last
    // wrote into its code cell (a pick, a search, a scan, a loaded bill or a bill taken in, a code
    // put back); empty for a line without goods. A code the operator typed over them names other
    // goods until it is searched: when its cell is left (Tab, a click on another cell or box) it is
    // searched as Enter searches, except that a code of enabled goods, or a text that finds one
    // goods only, fills the line without the picker; several open the picker; none is refused
    // naming the text. The line's own goods found again leave the line as it is; whatever is not
    // taken, an emptied code included (a line is removed by 删除选中行), puts the code of the
    // line's goods back. The search leaves the keys where the operator put them: with the cell
    // and editor a click chose, or the box clicked (given back to them after a picker or a
    // message); only Tab or Enter out of the code cell go on to the line's quantity, as they
    // always have. A save refuses, naming the line, a line whose code and goods disagree (the
    // cell left for 保存 itself, before the search).
    QString GoodsOfLine(int row) const;
    bool CodeDisagrees(int row) const;

    // ---- Flow ------------------------------------------------------------------------------------------
    void Clear() override;
    // The loaded lines keep their figures until their price, quantity or discount change.
    void Show(const std::vector<bills::BillLine> &lines) override;
    // Every line's code naming its goods, the lines complete, then the shortage question and the
    // order number.
    void Check() override;
    // The declared arithmetic and the foot.
    void Recalc() override;
    void SetEntryEnabled(bool editable) override;
    // The one-key discount of edtJK applied to the lines.
    void ApplyOneKeyDiscount();
    // Asks the shortage question for every line (iStockTip = 1); "否" aborts silently.
    void CheckStockQuestion(const QString &ckName);

    TDropDownComboBox *cbbDetailStock = nullptr, *cbbSelectStock = nullptr;
    QLabel *Label4 = nullptr;   // "批量仓库"
    QLineEdit *edtJK = nullptr;
    QLabel *lbJK = nullptr, *lbJKHint = nullptr;
    QLineEdit *edtDBillCode = nullptr;
    QLabel *lbDBillCode = nullptr;

public Q_SLOTS:
    // The goods pick.
    void btnSelectSPClick() override;
    // The recent prices of the partner for the current line's goods (the "..." on the price).
    void btnSelectPriceClick();
    void edtSNKeyPress();
    // Enter on the goods code searches the goods typed.
    void strGridEnter(int col, int row) override;

protected:
    void LinesReplaced() override;
    void CellLeft() override;
    void CellEntered(int col, int row) override;
    void CellTyped(int col, int row) override;

private:
    void writeGoodsLine(int row, const QString &kind, const QString &ckName, bool barcode);
    // The goods picker (over the goods matching *search when given) and the goods chosen into the lines.
    void pickIntoLines(const QString *search);
    // Opens dm->fdSelectSP over the enabled goods a typed text finds (Enter's search).
    void openGoodsSearch(const QString &text);
    // Opens dm->fdSelectSP over the enabled goods of exactly this code; how many there are.
    int openGoodsOfCode(const QString &code);
    // The rows of dm->fdSelectSP among pickRows whose goods the bill takes; the others are told.
    QList<int> acceptedGoods(const QList<int> &pickRows);
    void recalcLines();
    // A warehouse list closed to typing, chosen only by a pick, filled at each drop-down.
    TDropDownComboBox *warehouseList(QWidget *parent, const QString &name);
    // The line warehouse chosen in cbbDetailStock goes into the line it stands over.
    void commitLineWarehouse();
    // cbbDetailStock shows the warehouse of the line it was placed on.
    void showLineWarehouse();
    void warehouseChosen(QComboBox *sender, int index);
    // "==新增仓库==" writes the warehouse list: it follows that list's 新增 row.
    static bool mayAddWarehouse();
    bool canPickGoods();
    // The save's check of the order number; a message and Abort() when it names no audited order
    // of the kind and the partner.
    void checkOrderNumber();
    // Every line as loaded keeps its figures until its price, quantity or discount change.
    void keepLinesAsLoaded();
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

    // The goods of each line (GoodsOfLine) follow every change of its code cell but the
    // operator's edits (CellTyped).
    void followCodeCells();
    // The code cells typed over and left are searched once the event that left them is through.
    void searchLeftCodesLater();
    void searchLeftCodes();
    // The operator is still in the line's code cell: it is current, and its editor open or the
    // keys with the grid (or with another window).
    bool stillInCodeCell(int row) const;
    void searchLeftCode(int row);
    // The line keeps its goods and shows their code again.
    void putCodeBack(int row);
    // The save's check: a message naming the first line whose code and goods disagree, Abort().
    void checkLineGoods();

    BillHead &m_head;
    // Kept lines by line number: an amount typed, or the lines of a loaded bill.
    QHash<int, KeptLine> m_kept;
    // The row of an amount just typed: its prices follow from it at the next computation.
    int m_amountTyped = -1;

    std::function<bool()> m_pickCheck;
    Placement m_place;
    std::function<QString(const QString &code)> m_refusal;
    QList<TDropDownComboBox *> m_warehouses;
    QList<QAction *> m_pullCommands;
    QString m_orderKind;

    // By grid row - 1: the code cell's text as last seen (trimmed) and the code of the line's goods.
    struct CodeCell
    {
        QString shown, goods;
    };
    std::vector<CodeCell> m_codeCells;
    // The last single change of a code cell: its row and the goods the line held before it.
    int m_codeChangedRow = -1;
    QString m_goodsBeforeChange;
    bool m_codeSearchQueued = false, m_searchingCode = false;
};
