// The bill editor frame (TfrmBaseBillForm): the modal window every bill is entered in. It owns the
// mode, the toolbar, the line grid strGrid with its menu, Enter navigation and floating pick
// buttons, the save flow with its optional audit and print, the audit button, line deletion, the
// goods fills and the window-size file GridDB/<window name>.ini.
//
// A concrete editor is mostly a table: a BillEditorSpec names its head and line tables, bill type,
// code header, goods kind, line columns (title, cell kind, width, editable, stored column) and its
// audit; head fields beyond the frame's own are bound with BindHead*. With that the frame loads,
// validates, saves (head and every line in one transaction, the stored lines made exactly the
// grid's), audits and prints the bill. An editor overrides a virtual operation only where it has
// something of its own (head checks, totals, warehouse).
//
// The frame reaches the pickers and printing, which live above it, only through BillHooks().
#pragma once

#include "Types.h"
#include "UnitBaseForm.h"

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
    QString windowName;        // "frmSPRKBill": object name and size-file name
    QString title;             // lbTitle
    QString captionAdd, captionEdit, captionView;
    QString headTable;         // "RKBILL"
    QString lineTable;         // "RKBILL_2"
    QString billType;          // BILLTYPE value; empty for tables of one kind
    QString codeHeader;        // "RK."
    QString goodsKind;         // kind given to the goods picker and fills ("RK")
    QString rightsKey;         // "mmSPRK"
    int printKind = -1;        // TBillType; -1: no printing
    int rowCount = 200;        // line rows
    QList<BillLineColumn> columns;  // line columns from 1 (column 0 is the line number "序号")
    int amountCol = 10;        // a line is stored when its goods code (1) and this cell are filled
    int qtyCol = 9;            // focused after a pick; posted quantity for the shortage question
    QList<int> enterSequence;  // Enter order of columns; empty: Enter is left to the editor
    int priceButtonCol = -1;   // column that shows btnSelectPrice; -1: none
    bool stockTip = false;     // asks the shortage question (with iStockTip = 1) before saving
    // Audits the stored bill by its code in one transaction; throws on failure. Unset: the frame
    // has no audit of its own (the editor overrides ConfirBill).
    std::function<void(const QString &billCode)> audit;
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

    // ---- Head bindings: how a head column is read from and written to the window ----------
    void BindHeadText(const QString &column, QLineEdit *edit);
    void BindHeadText(const QString &column, QComboBox *combo);
    // A partner box "code)name" stored in two columns.
    void BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QLineEdit *edit);
    void BindHeadValue(const QString &column, std::function<db::Value()> read,
                       std::function<void(const db::Value &)> write = {});
    // A value written on insert only (insertOnly) or on every save.
    void BindHeadConst(const QString &column, const db::Value &value, bool insertOnly);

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

    // The editor's own head checks, run by CheckBillInput after code and handler.
    virtual void CheckHeadInput() {}
    // Recomputes the editor's amounts and totals (after edits, fills and deletions).
    virtual void RecalcTotals() {}
    // The warehouse the goods fills and the shortage question use.
    virtual QString WarehouseName() const { return {}; }
    // Opens the warehouse list (after "请选择仓库").
    virtual void DropDownWarehouse() {}
    // The checks before a goods pick or scan; false after a message.
    virtual bool CanPickGoods();

    // ---- Frame operations ---------------------------------------------------------------------
    // Loads head and lines of the stored bill; false when there is no such bill.
    bool LoadBill(const QString &billCode);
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
    // The sum of a column over the stored rows (exact).
    db::Decimal4 ColumnTotal(int col) const;
    // Asks the shortage question for every line (iStockTip = 1); "否" aborts silently.
    void CheckStockQuestion(const QString &ckName);

    // ---- Goods lines ---------------------------------------------------------------------------
    // Fills one line per selected row of dm->fdSelectSP (in the given order).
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

    // Adds a labelled field to the head panel at (row, pair column).
    QLabel *AddHeadField(const QString &label, QWidget *field, int row, int col, int span = 1);

public Q_SLOTS:
    void btnAddClick();
    void btnSaveClick();
    void btnSHClick();
    void btnPrintClick();
    void btnCloseClick();
    void edtEmpRightButtonClick();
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

private:
    struct HeadBinding
    {
        QString column;
        std::function<db::Value()> read;
        std::function<void(const db::Value &)> write;
        bool insertOnly = false;
        bool constant = false;
    };

    std::vector<std::pair<QString, db::Value>> headValues(bool insert) const;
    std::vector<std::pair<QString, db::Value>> lineValues(int row, const QString &code) const;
    void insertBill(const QString &code);
    void updateBill(const QString &code);
    void placeButton(QWidget *button, int col, int row, int dy);
    int targetRowForPick(int selectedCount) const;
    int firstEmptyRow() const;
    void writeGoodsLine(int row, const QString &kind, const QString &ckName, bool barcode);
    void setStamp(bool audited);

    BillEditorSpec m_spec;
    std::vector<HeadBinding> m_head;
    bool m_shown = false;
};
