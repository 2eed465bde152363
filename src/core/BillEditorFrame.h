// The bill editor frame, the modal window every bill is entered in, is a skeleton holding parts,
// so that a concrete editor is a declaration over them:
//
//   BillEditorFrame   the window's skeleton: toolbar, head panels, line grid, menus; the editor's
//                     table (BillEditorSpec: line columns by field), its mode and state; the hooks
//                     through which it reaches the pickers and printing above core.
//   BillHead          the head part (BillHead.h): declared fields bound to head columns, required
//                     checks, view mode, captions of the open list, exact money fields, the totals
//                     and discount foot, the goods block of a product.
//   BillLines         the lines part (BillLines.h): lines by field, the grid's menu and checks;
//                     goods lines (BillGoodsLines.h: goods pick, search, scan and fill, warehouse
//                     lists, lines from an order, another bill or a bill of materials, the line
//                     arithmetic, the one-key discount, the recent-price query) or the documents a
//                     settlement settles.
//   TfrmBaseBillForm  the flow (UnitBaseBillForm.h): new, load, save, audit, print, close; it
//                     holds the head part and the lines part.
//
// Lines are spoken of by field (core/rules/GoodsLines.h): each declared column names the line-table
// field it shows, and every fill writes a field into the column declared for it.
#pragma once

#include "Types.h"
#include "UnitBaseForm.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillPickers.h"
#include "core/rules/BillStore.h"
#include "core/rules/GoodsLines.h"

#include "platform/db/Decimal4.h"
#include "platform/ui/StringGrid.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
namespace db {
class DataSet;
}

// A partner chosen in the partner picker.
struct PartnerChoice
{
    QString code, name, addr, phone, man;
};

// What the frame needs from the pickers and printing, set at start-up by the layers that own them
// (src/wiring). A hook that is not set leaves its command without effect.
struct BillEditorHooks
{
    // The goods picker over dm->fdSelectSP for the bill kind and warehouse, modal. preOpened: the
    // caller has opened fdSelectSP with its own filter (a barcode or a typed keyword) and the
    // picker shows that result. Returns the chosen rows of fdSelectSP in selection order; empty
    // when nothing was chosen.
    std::function<QList<int>(const QString &billKind, const QString &ckName, bool preOpened)>
        selectGoods;
    // The employee picker; the chosen employee's name, or nothing.
    std::function<std::optional<QString>()> selectEmployee;
    // The customer/supplier picker; the chosen partner, or nothing.
    std::function<std::optional<PartnerChoice>()> selectPartner;
    // The warehouse editor in add mode, modal.
    std::function<void()> addWarehouse;
    // Prints a bill of the print kind (TBillType) over its head (one row) and line datasets.
    std::function<void(int printKind, db::DataSet &head, db::DataSet &lines)> printBill;
    // The other-bill picker ("单据选择") over bills of a kind ("XS", "JH", "RK" ...): the ticked
    // lines by field (pickers::OtherBillLines), in the order ticked; nothing when no choice was
    // confirmed.
    std::function<std::optional<std::vector<goods::LineValues>>(const QString &billKind)> selectOtherBillLines;
    // The source-bill picker ("相关单据选择"): mode "DH" the audited open orders of orderKind
    // ("JD", "XD") and the partner, "BOM" the bills of materials in use; the chosen head and its
    // ticked lines by field (pickers::SourcePick); nothing when no choice was confirmed.
    std::function<std::optional<pickers::PickedBill>(const QString &mode, const QString &orderKind,
                                                     const QString &partnerCode)>
        selectSourceBill;
    // The recent prices of a goods with a partner in bills of the kind, read with bound values
    // (the price-history window over fdQueryPrice), modal: the price chosen, or nothing.
    std::function<std::optional<db::Decimal4>(const bills::BillKind &kind, const QString &spCode,
                                              const QString &partnerCode)>
        queryPrice;
};

BillEditorHooks &BillHooks();

// One column of the line grid.
struct BillLineColumn
{
    int col = 0;
    QString title;
    ui::CellKind kind = ui::CellKind::Text;
    int width = 80;            // -1: hidden
    bool editable = false;
    QString field;             // line-table field it shows and stores; empty: none
    bool required = false;     // must be filled on every line that has a goods code
    // Shown as loaded and never stored: a figure other bills keep up to date (what has been
    // delivered against an order line), which a save must not write back stale.
    bool loadOnly = false;
};

// What a goods grid's first seven columns do differently from the usual: the titles of the code
// and the name (a production bill speaks of 物料), the widths, whether a line's name is required.
struct GoodsColumnsLook
{
    QString codeTitle;  // empty: the field's caption, 商品编码
    QString nameTitle;  // empty: 商品名称
    QList<int> widths{90, 130, 80, 45, 100, 60, 50};  // columns 1 to 7; a missing one 80
    bool nameRequired = true;
};

// The goods' own columns 1 to 7 every goods grid starts with: 商品编码 (typed; Enter searches),
// 商品名称 (required unless the look says otherwise), 规格型号, 单位, 条形码, 品牌, 颜色, by their
// fields and titled by the field table (core/rules/Fields.h).
QList<BillLineColumn> GoodsColumns(const GoodsColumnsLook &look = {});

// A line column showing a field: titled with the field's caption unless the editor gives its own,
// and a cell of the field's kind (count, price, money, discount factor or text).
BillLineColumn FieldColumn(int col, const QString &field, int width, bool editable, bool required,
                           const QString &title = QString());

struct BillEditorSpec
{
    bills::BillKindId kind = bills::BillKindId::RK;
    int rowCount = 200;        // line rows of a new bill (a stored bill gets as many as it needs)
    QList<BillLineColumn> columns;  // line columns from 1 (column 0 is the line number "序号")
    // The columns the arithmetic and the checks work on. -1: the column declared for the field
    // in brackets (none when no column has it).
    int amountCol = -1;        // [SPMONEY] a line is stored when its goods code (1) and this are filled
    int qtyCol = -1;           // [SPQTY] focused after a pick; counted up by a scan; totals
    int priceCol = -1;         // [SPPRICE] amount = price x quantity; a typed amount gives the price
    int discountCol = -1;      // [JK] discount factor: price after discount = price x discount
    int discountedCol = -1;    // [JKPRICE] price after discount: amount = quantity x it
    QList<int> enterSequence;  // Enter order of columns; empty: Enter is left to the editor
    int priceButtonCol = -1;   // column that shows btnSelectPrice (the recent prices); -1: none
    bool stockTip = false;     // asks the shortage question (with iStockTip = 1) before saving
    // The shortage question, %1 the goods code.
    QString stockTipText = QStringLiteral("商品【%1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
    // The goods button and the barcode want the partner first (a typed search does not): the
    // partner's prices are what the lines start with.
    bool goodsNeedPartner = false;
    // What the recent-price button says without a partner; empty: the partner's required message.
    QString pricePartnerText;
    // The lines carry the warehouse's cost as it is now (SPINPRICE): lines taken from another
    // bill or an order get it when they come in, and every line gets it again when the operator
    // chooses another warehouse. Without it a line keeps the cost it came with.
    bool costFromStock = false;
    // What a save says when a line with goods lacks a required column, or there is none.
    QString incompleteText = QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息");
    // Further line values computed from a grid row (SPINMONEY ...), stored with the line.
    std::function<goods::LineValues(int row)> extraLineValues;
    // The kind the goods picker is opened for (its price columns), when it is not the kind whose
    // rules fill the lines (the kind's goodsKind): an assembly's components are picked as a
    // receipt's goods and filled as the assembly's. Empty: the kind's goodsKind.
    QString pickerKind;
};

class BillEditorFrame : public TfrmBase
{
    Q_OBJECT
public:
    ~BillEditorFrame() override;

    // Applies the table: window name, title, grid columns, the columns of the arithmetic, the
    // Enter sequence; then InitGridTitle.
    void SetBillSpec(const BillEditorSpec &spec);
    const BillEditorSpec &BillSpec() const { return m_spec; }
    const bills::BillKind &Kind() const { return bills::KindOf(m_spec.kind); }
    // The column declared for a line field (case ignored); -1 when none is.
    int ColumnOfField(const QString &field) const;

    // Column titles of row 0, line numbers in column 0.
    virtual void InitGridTitle();
    // Recomputes what follows from the lines: their arithmetic and the foot.
    virtual void RecalcTotals() {}
    // The warehouse the goods fills, the pickers and the shortage question use.
    virtual QString WarehouseName() const { return {}; }

    // Whether a grid row is a line to store: goods code and amount filled.
    bool IsStoredRow(int row) const;
    // Whether any row holds goods.
    bool HasLines() const;
    // The sum of a column over the stored rows (exact).
    db::Decimal4 ColumnTotal(int col) const;

    // ---- Fields --------------------------------------------------------------------------------
    int ifDel = 0;
    TOpType FOpt = otAdd;
    bool FIfsave = false;
    QString FstrCusCode;

    // ---- Components ----------------------------------------------------------------------------
    QWidget *ToolBar1;
    QToolButton *btnAdd, *btnSave, *btnSH, *btnPrint, *btnMore, *btnClose;
    QWidget *Panel1;
    QLabel *lbTitle, *imgYes, *imgNo;
    QLineEdit *edtCode, *edtMyCode;
    QDateEdit *dDate;
    QWidget *Panel2;
    QGridLayout *HeadLayout;   // rows of label + field pairs; the editors add theirs
    QLineEdit *edtEmp, *edtNote;
    QWidget *Panel5;
    QLineEdit *edtSN;
    QWidget *Panel4;
    ui::StringGrid *strGrid;
    QPushButton *btnSelectSP, *btnSelectPrice;
    QWidget *Panel3;
    QMenu *pMenu;
    QAction *mmPrint, *mmDel, *mmAddRow, *N2, *mmClean;
    QMenu *mMenu;
    QAction *N3, *N4;

    // Marks a command of 更多 that only fills the editor's lines (选择单据, 从…中选择, an import) free
    // of rights rows.
    static void MarkLineFiller(QAction *item);
    // Whether the lines take changes now: not viewing, not saved, not audited.
    bool LinesEditable() const { return FOpt != otView && !m_saveDone && !m_audited; }
    // A line edit with its component name.
    static QLineEdit *NewEdit(QWidget *parent, const QString &name);
    // The box takes no typing: every key and an input method's text are swallowed, Enter runs
    // onEnter (the box's picker); Tab still moves on.
    void SwallowKeys(QWidget *box, std::function<void()> onEnter = {});
    // Tab goes as the operator reads the window: the code row, the head row by row from left to
    // right, the barcode row, the lines, the foot. The editors make their fields in no such order.
    // An editor that gives its own head order (OwnHeadTabOrder) keeps it.
    void TabFollowsScreen();

protected:
    // The editor has set the Tab order of its head itself; the frame leaves it.
    void OwnHeadTabOrder() { m_ownTabOrder = true; }

    explicit BillEditorFrame(QWidget *parent = nullptr);
    // The lines part keeps a loaded bill's amounts until the next edit.
    friend class BillLines;
    friend class BillGoodsLines;

    BillEditorSpec m_spec;
    bool m_shown = false;
    bool m_ownTabOrder = false;
    bool m_audited = false;       // the bill shown is audited (loaded so, or audited here)
    bool m_saveDone = false;      // saved since the last "新建" / load: saving and the grid rest
    // A stored bill just loaded shows its stored amounts; they are recomputed from the next edit on.
    bool m_keepAmounts = false;
};
