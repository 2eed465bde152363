// The bill editor frame (TfrmBaseBillForm): the modal window every bill is entered in. It owns the
// mode, the toolbar, the line grid strGrid with its menu, Enter navigation and floating pick
// buttons, the save flow with its optional audit and print, the audit button, line deletion, the
// goods fills and the window-size file GridDB/<window name>.ini.
//
// A concrete editor is mostly a declaration. Its kind (core/rules/BillKinds.h) gives tables,
// BILLTYPE, code head, print kind, rights key, window names and titles; a BillEditorSpec gives
// the line columns (title, cell kind, width, editable, stored column) and which columns hold
// price, quantity and amount; the head is declared with the Add*Field helpers (partner block,
// warehouse lists, lookup-list boxes, plain text, totals foot), which also bind each field to its
// head column, check required fields, follow view mode and take the captions of the kind's open
// list. With that the frame loads, validates, saves (through the bill store, core/rules/BillStore.h),
// audits and prints the bill. An editor overrides a virtual operation only where it has
// something of its own.
//
// The frame reaches the pickers and printing, which live above it, through BillHooks() and the
// bill-kind registries.
#pragma once

#include "Rights.h"
#include "Types.h"
#include "UnitBaseForm.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"

#include "platform/db/Value.h"
#include "platform/ui/StringGrid.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class TDropDownComboBox;
namespace db {
class DataSet;
}

// A partner chosen in the partner picker.
struct PartnerChoice
{
    QString code, name, addr, phone, man;
};

// What the frame needs from the pickers and printing, set at start-up by the layers that own them.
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
    QString field;             // line-table column it is stored in; empty: not stored
    bool required = false;     // must be filled on every line that has a goods code
};

struct BillEditorSpec
{
    bills::BillKindId kind = bills::BillKindId::RK;
    int rowCount = 200;        // line rows of a new bill (a stored bill gets as many as it needs)
    QList<BillLineColumn> columns;  // line columns from 1 (column 0 is the line number "序号")
    int amountCol = 10;        // a line is stored when its goods code (1) and this cell are filled
    int qtyCol = 9;            // focused after a pick; posted quantity for the shortage question
    // Line arithmetic: amount = price x quantity, a typed amount gives the price. -1: none.
    int priceCol = -1;
    QList<int> enterSequence;  // Enter order of columns; empty: Enter is left to the editor
    int priceButtonCol = -1;   // column that shows btnSelectPrice; -1: none
    bool stockTip = false;     // asks the shortage question (with iStockTip = 1) before saving
    // Further line columns computed from a grid row (SPINMONEY ...).
    std::function<std::vector<std::pair<QString, db::Value>>(int row)> extraLineValues;
};

class TfrmBaseBillForm : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseBillForm(QWidget *parent = nullptr);
    ~TfrmBaseBillForm() override;

    // Applies the table: window name, title, grid columns, Enter sequence; then InitGridTitle.
    void SetBillSpec(const BillEditorSpec &spec);
    const BillEditorSpec &BillSpec() const { return m_spec; }
    const bills::BillKind &Kind() const { return bills::KindOf(m_spec.kind); }

    // ---- Declared head fields ------------------------------------------------------------------
    // The partner block: "单位名称" (read-only, its button and Enter open the partner picker; shown
    // as "code)name", stored in the kind's partner columns), "联  系  人", "联系电话" on `row` and
    // "联系地址" across row + 1. Sets FstrCusCode.
    void AddPartnerBlock(int row);
    // A list of the enabled warehouses, refilled at each drop-down ("==新增仓库==" adds one),
    // closed to typing, stored in `column`. A non-empty requiredMessage makes it required.
    TDropDownComboBox *AddWarehouseField(const QString &column, const QString &label, const QString &name,
                                         const QString &labelName, int row, int col,
                                         const QString &requiredMessage = QString());
    // A box filled by the lookup list `listType` (its button opens the list), closed to typing.
    QLineEdit *AddLookupField(const QString &column, const QString &label, const QString &name,
                              const QString &labelName, int listType, int row, int col,
                              const QString &requiredMessage = QString());
    // A plain text box stored in `column`.
    QLineEdit *AddTextField(const QString &column, const QString &label, const QString &name, int row,
                            int col, int span = 1);
    // The totals foot "合计金额" / "合计数量" over the stored lines (amount and quantity columns),
    // stored exact in the kind's money and quantity columns.
    void AddTotalsFoot();

    // ---- Head bindings: how a head column is read from and written to the window ----------
    void BindHeadText(const QString &column, QLineEdit *edit);
    void BindHeadText(const QString &column, QComboBox *combo);
    // A partner box "code)name" stored in two columns.
    void BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QLineEdit *edit);
    void BindHeadValue(const QString &column, std::function<db::Value()> read,
                       std::function<void(const db::Value &)> write = {});
    // A value written on insert only (insertOnly) or on every save.
    void BindHeadConst(const QString &column, const db::Value &value, bool insertOnly);
    // The label a list caption of `column` replaces (ApplyListCaptions).
    void SetHeadLabel(const QString &column, QLabel *label);

    // ---- Virtual operations ------------------------------------------------------------------
    virtual void InitGridTitle();
    virtual bool ConfirBill();
    virtual bool SaveNewBill();
    virtual bool SaveEditBill();
    virtual void PrintBill();
    // Validates; on bad input shows the message and calls Abort().
    virtual void CheckBillInput();
    virtual bool NewBill();
    virtual void AddRecord();
    virtual void EditRecord(const QString &ABillCode);
    virtual void ViewRecord(const QString &ABillCode);

    // The editor's own head checks, run by CheckBillInput after code, handler and the declared
    // required fields.
    virtual void CheckHeadInput() {}
    // Recomputes the line amounts (declared arithmetic) and the totals foot; editors with other
    // arithmetic override it.
    virtual void RecalcTotals();
    // The warehouse the goods fills and the shortage question use: the first declared warehouse.
    virtual QString WarehouseName() const;
    // Opens the warehouse list (after "请选择仓库").
    virtual void DropDownWarehouse();
    // The checks before a goods pick or scan; false after a message.
    virtual bool CanPickGoods();

    // ---- Frame operations ---------------------------------------------------------------------
    // Loads head and lines of the stored bill (the grid grows to hold every line); false after
    // telling the operator when there is no such bill.
    bool LoadBill(const QString &billCode);
    // The window as a bill document, and a document shown in the window.
    bills::BillDocument DocumentFromWindow() const;
    void ShowDocument(const bills::BillDocument &doc);
    // Removes a line row from the grid (rows below move up); the stored line goes with the save.
    void DeleteDetailInfo(int row);
    void SaveFormInfo();
    void GetFormInfo();
    // The size file of this window.
    QString FormInfoPath() const;
    // The grid as tab-separated text (the clipboard copy).
    QString GridText() const;
    // Whether a grid row is a line to store: goods code and amount filled.
    bool IsStoredRow(int row) const;
    // Whether any row holds goods.
    bool HasLines() const;
    // The sum of a column over the stored rows (exact).
    db::Decimal4 ColumnTotal(int col) const;
    // Asks the shortage question for every line (iStockTip = 1); "否" aborts silently.
    void CheckStockQuestion(const QString &ckName);
    // Head captions and line titles from the kind's open list (the operator's own captions);
    // nothing when that list is not open.
    void ApplyListCaptions();
    // Decides every command's enabled state from the window's state and the operator's rights.
    void UpdateCommands();
    // The operator's rights on the window's controls (read from the rights rows when the window
    // is first shown).
    void SetControlRights(const ControlRights &rights);

    // ---- Goods lines ---------------------------------------------------------------------------
    // Fills one line per selected row of dm->fdSelectSP (in the given order); the grid grows when
    // the picks need more rows.
    void FillSpToGrid(const QString &AstrBillType, const QList<int> &selectedRows,
                      const QString &ckName);
    // The barcode fill for one scanned code.
    void FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType, const QString &ckName);
    // The goods search for text typed in column 1 (Enter).
    void SearchGoods(const QString &text);
    // Fills a warehouse list ("==新增仓库==" first) and binds cbbChang.
    void FillCkInfo(QComboBox *cbbControl);
    void cbbChang(QComboBox *sender, int index);

    // Result of the save flow (for closing).
    enum class SaveResult { Invalid, Failed, Saved };
    SaveResult RunSaveFlow();

    // ---- Fields --------------------------------------------------------------------------------
    int ifDel = 0;
    TOpType FOpt = otAdd;
    bool FIfsave = false;
    bool FisSh = false;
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
    // Declared head fields (null unless declared).
    QLineEdit *edtCustom = nullptr, *edtAddr = nullptr, *edtPhone = nullptr, *edtMan = nullptr;
    QLabel *lbCustom = nullptr, *lbAddr = nullptr, *lbPhone = nullptr, *lbMan = nullptr;
    QLineEdit *edtSumMoney = nullptr, *edtSumQty = nullptr;
    QLabel *lbSumMoney = nullptr, *lbSumQty = nullptr;

    // Adds a labelled field to the head panel at (row, pair column).
    QLabel *AddHeadField(const QString &label, QWidget *field, int row, int col, int span = 1);

public Q_SLOTS:
    void btnAddClick();
    void btnSaveClick();
    void btnSHClick();
    void btnPrintClick();
    void btnCloseClick();
    void edtEmpRightButtonClick();
    void edtCustomRightButtonClick();
    virtual void mmDelClick();
    void mmAddRowClick();
    void mmCleanClick();
    void N2Click();
    void N3Click();
    virtual void btnSelectSPClick();
    virtual void btnSelectPriceClick() {}
    virtual void edtSNKeyPress();
    void strGridDblClick(int col, int row);
    virtual void strGridSelectCell(int col, int row);
    // Enter reported by the grid (after its navigation); the frame searches goods in column 1.
    virtual void strGridEnter(int col, int row);

protected:
    // Shows the window modally; tests replace it.
    virtual int ShowModal();
    virtual void FormShow();
    // The closing rules; false keeps the window open.
    bool FormCloseQuery();
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Lines were changed by the operator or a fill: amounts follow prices and quantities again.
    void LinesEdited();

private:
    struct HeadBinding
    {
        QString column;
        std::function<db::Value()> read;
        std::function<void(const db::Value &)> write;
        bool insertOnly = false;
        bool constant = false;
    };
    // A declared field that must be filled: its message and what to open afterwards.
    struct RequiredField
    {
        QWidget *field;
        QString message;
        std::function<void()> open;
    };

    bills::ColumnValues headValues(bool insert) const;
    bills::BillLine lineOfRow(int row) const;
    void placeButton(QWidget *button, int col, int row);
    int targetRowForPick(int selectedCount);
    int firstEmptyRow() const;
    // The first empty line row, appending one when every row is filled.
    int emptyRowGrowing();
    void writeGoodsLine(int row, const QString &kind, const QString &ckName, bool barcode);
    void setStamp(bool audited);
    void recalcLines();
    void showTotals();
    void pickLookup(QLineEdit *edit, int listType);
    // Makes the declared fields and the frame's own head read-only (view mode).
    void setHeadReadOnly();

    BillEditorSpec m_spec;
    std::vector<HeadBinding> m_head;
    std::vector<RequiredField> m_required;
    QList<QPair<QString, QLabel *>> m_headLabels;   // column -> label
    QList<QWidget *> m_declared;                    // declared head fields
    QList<TDropDownComboBox *> m_warehouses;
    bool m_shown = false;
    bool m_audited = false;       // the bill shown is audited (loaded so, or audited here)
    bool m_saveDone = false;      // saved since the last "新建" / load: saving and the grid rest
    // A stored bill just loaded shows its stored amounts; they are recomputed from the next edit on.
    bool m_keepAmounts = false;
    std::optional<ControlRights> m_rights;
};
