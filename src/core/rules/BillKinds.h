// Every kind of bill of the program in one table: its tables, BILLTYPE, code head, print kind,
// rights key, windows, titles, the columns its head carries and the stock postings it makes.
// Posting, lists, editors, reports, pickers and printing read a kind's facts from its row here and
// nowhere else, so a new kind of bill is one row plus its own columns.
//
// Editors, printing and audits live in the subsystems above core; core reaches them by kind
// through registries that the subsystems fill at start-up (RegisterBillEditor, RegisterBillPrinter,
// RegisterBillAuditor), so a report in one subsystem opens or prints a bill of another without a
// hook of its own. One auditor serves every kind (the audit frame, core/rules/AuditFrame.h, with the
// kind's hooks); without it no bill audits, and a kind that moves stock without its postings
// refuses to: it is never audited by default.
//
// This file links no Qt Widgets: rules and their tests use it without a window.
#pragma once

#include "core/rules/EditorMode.h"
#include "core/rules/PrintKinds.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace bills {

// How many times a change of a bill runs when another workstation's transaction is in the way
// (RunRetried, core/rules/BillStore.h).
constexpr int kStoreAttempts = 5;

// The kinds, by their pinyin abbreviations.
enum class BillKindId {
    RK,   // other receipt (RKBILL 'RK')
    CK,   // other issue (RKBILL 'CK')
    JH,   // purchase receipt (BUSBILL 'JH')
    TH,   // purchase return (BUSBILL 'TH')
    XS,   // sales delivery (BUSBILL 'XS')
    XT,   // sales return (BUSBILL 'XT')
    JD,   // purchase order (DBILL 'JH')
    XD,   // customer order (DBILL 'XS')
    LR,   // material issue (LRBILL 'LR')
    LT,   // material return (LRBILL 'LT')
    SC,   // production receipt (LRBILL 'SC')
    DB,   // transfer (DBBILL)
    PD,   // stocktaking (PDBILL)
    ZZ,   // assembly (SPZZ)
    CX,   // disassembly (SPCX)
    BOM,  // bill of materials (BOM)
    SK,   // receipt from a customer (SKFKBILL 1)
    FK,   // payment to a supplier (SKFKBILL 2)
    YS,   // opening receivable (INITMONEY 1), head only
    YF,   // opening payable (INITMONEY 2), head only
    RS,   // advance receipt (YSYFMONEY 1), head only
    RF,   // advance payment (YSYFMONEY 2), head only
    SZ,   // daily income or expense (SZBILL), head only
};

// How a posting moves one stock row (warehouse and goods).
enum class StockRule {
    Receipt,          // stock in at moving-average cost
    ReceiptReversal,  // takes a receipt back out
    Issue,            // stock out, cost unchanged
    IssueReversal     // stock back in, cost unchanged
};

// One posting a bill makes for its head product or for each line.
struct PostingStep
{
    bool warehouseFromLine = false;  // the line's own warehouse column, else the head's
    const char *warehouseColumn = "CKNAME";
    StockRule audit = StockRule::Receipt;
    StockRule unaudit = StockRule::ReceiptReversal;
    const char *priceColumn = nullptr;  // p and m columns (of the line, or of the head for a
    const char *moneyColumn = nullptr;  // head step); null when the rules use neither
};

// The price a goods line of the kind starts with (core/rules/GoodsLines.h): the sales or purchase
// price by the partner and the settings, the issue or receipt price (preset or average cost), the
// book quantity of stocktaking, or the goods' purchase price.
enum class LinePriceRule { None, Sales, Purchase, Issue, Receipt, BookQty, InPrice };

// What the bill store (core/rules/BillStore.h) writes for a kind besides the document, so that
// every editor of the kind stores the same without a rule of its own.
struct StoreRules
{
    // Head columns that other postings keep (GETEDMONEY of settlement, BILLDHQTY of order
    // progress): 0 at the insert, never written by a save after it.
    QStringList headPosted;
    // Line columns of the same sort (SPDHQTY of order lines): 0 on a line a save adds, never
    // written on a stored line.
    QStringList linePosted;
    // Head columns every save sets (ISOVER FALSE; YHMONEY 0 on returns).
    std::vector<std::pair<QString, db::Value>> headEverySave;
    // YSMONEY := BILLMONEY - YHMONEY (a null counting 0) at every save whose document carries
    // BILLMONEY; YHMONEY is written with it.
    bool dueIsAmountLessDiscount = false;
};

// What a bill of the other receipts' and issues' family (inventory/RkBillEditor, RkBillList)
// calls the things that follow its direction: its in/out type and the lookup list the types are
// picked from, its warehouse in the editor and in the list, and its code in the list.
struct InOutWords
{
    QString type;           // "入库类型"
    int typeList = 0;       // the lookup list of the types: 10
    QString warehouse;      // the editor's: "收货仓库"
    QString listWarehouse;  // "仓库名称"
    QString listCode;       // "单据编码"
};

struct BillKind
{
    BillKindId id;
    QString code;              // "RK": the kind's key ("LR", "ZZ", "SK" ...)
    QString name;              // "其它入库单"
    QString editorName;        // the name in the editor's window captions when it is shorter
                               // than `name` ("调货单"); empty: `name`
    QString headTable;         // "RKBILL"
    QString lineTable;         // "RKBILL_2"; empty for a kind whose bills are a head alone
    db::Value billType;        // value of BILLTYPE ('RK', 1 ...); null for tables of one kind
    QString codeHead;          // "RK." for the bill codes drawn by the numbering
    int printKind = kNoPrintKind;  // print kind (a TBillType); kNoPrintKind: not printed
    bool hasPrintFlag = false; // the head has ISPRINT, which printing sets
    bool printsLines = true;   // the print's line data are the bill's lines (else the head row)
    QString rightsKey;         // main-menu item of the list: "mmSPRK"
    QString listClass;         // "TfrmSPRK"
    QString listForm;          // "frmSPRK"
    QString listCaption;       // "其它入库管理": the list's caption and tab
    QString menuCaption;       // the main-menu item's text when it differs from listCaption
                               // ("采购订单管理"); empty: listCaption
    QString editorForm;        // "frmSPRKBill"
    QString captionFlag;       // list key of the column captions (SYSFIELDINFO.FLAG): "SPRK"
    QString goodsKind;         // kind the goods picker and the line price rules know: "RK"
    // Head columns of the partner block, empty when the head has no partner.
    QString partnerCodeColumn, partnerNameColumn;
    // Warehouse columns of the head: one for most kinds, two (out, in) for transfers.
    QStringList warehouseColumns;
    // Totals kept in the head, empty when the kind has none.
    QString moneyColumn, qtyColumn;
    // Stock postings at audit (un-audit applies each step's reverse); empty for kinds that move
    // no stock.
    bool hasHeadStep = false;  // assembly / disassembly: the head row is a product posted first
    PostingStep headStep;
    std::vector<PostingStep> lineSteps;
    // What the bill store writes for the kind besides the document.
    StoreRules store;

    // The head has ISSH and SHMAN. Opening balances have neither: they are in force once saved
    // and are never audited.
    bool hasAuditState = true;
    // How many times the kind's audit runs when another workstation's transaction is in the way
    // (within the same few seconds as every change of a bill, kRetryWindowMs).
    int auditAttempts = kStoreAttempts;
    // Goods lines: the price they start with, whether the warehouse's stock row is read for them,
    // and whether they carry a discount (JK, JKPRICE) and the stock cost (SPINPRICE).
    LinePriceRule linePrice = LinePriceRule::None;
    bool lineReadsStock = false;
    bool lineDiscount = false;
    bool lineCost = false;

    // What the kind's list says where kinds differ: "查看" of a row without a code, the delete's
    // question, "去审" of a bill that is not audited, an audit or un-audit without a current bill.
    QString listNoBill = QStringLiteral("当前没有单据。");
    QString listViewNoCode = QStringLiteral("请选择一张单后点查看。");
    QString listDeleteAsk = QStringLiteral("是否真的要删除当前选中的单据？");
    QString listNotAudited = QStringLiteral("单据已经处于未审核状态，不需执行此操作。");
    // What the kind's editor says when a stored bill cannot be found (an error; empty: the usual
    // warning that names the code) and when a new bill's code cannot be drawn (an error, and the
    // editor does not open; empty: it opens with what was set).
    QString editorLoadFailed;
    QString editorNewFailed;
    // A kind of the other receipts' and issues' family: its words there; empty for other kinds.
    InOutWords inOut;

    bool movesStock() const { return hasHeadStep || !lineSteps.empty(); }
    bool hasLines() const { return !lineTable.isEmpty(); }
    bool hasBillType() const { return !billType.isNull(); }
    // The text of the list's main-menu item.
    QString menuText() const { return menuCaption.isEmpty() ? listCaption : menuCaption; }
    // The editor's captions.
    QString captionName() const { return editorName.isEmpty() ? name : editorName; }
    QString captionAdd() const { return QStringLiteral("新建") + captionName(); }
    QString captionEdit() const { return QStringLiteral("编辑") + captionName(); }
    QString captionView() const { return QStringLiteral("查看") + captionName(); }
};

// Every kind, in the order of BillKindId.
const std::vector<BillKind> &AllBillKinds();
const BillKind &KindOf(BillKindId id);
// The kind with that key ("RK", "lr" ...); nullptr when there is none.
const BillKind *FindKind(const QString &code);
// The kind of a bill stored in this head table with this BILLTYPE (null for tables of one kind);
// nullptr when there is none.
const BillKind *KindOfStored(const QString &headTable, const db::Value &billType);

// " AND BILLTYPE=:<param>" for kinds that share their table, empty otherwise; BindKind sets it.
QString KindCondition(const BillKind &k, const QString &param = QStringLiteral("BT"),
                      const QString &alias = QString());

// ---- Registries --------------------------------------------------------------------------------

// Opens the bill editor of a kind modally (otAdd with an empty code, otEdit or otView of the bill)
// and frees it before returning, also when an exception passes.
using BillEditorOpener = std::function<void(TOpType mode, const QString &billCode)>;
void RegisterBillEditor(BillKindId kind, BillEditorOpener opener);
bool HasBillEditor(BillKindId kind);
// Throws std::runtime_error ("…的编辑窗口暂不可用。") when the kind has no editor.
void OpenBillEditor(BillKindId kind, TOpType mode, const QString &billCode);

// Prints the stored bill of that code with the kind's print templates and marks that bill printed.
using BillPrinter = std::function<void(const BillKind &kind, const QString &billCode)>;
void RegisterBillPrinter(BillPrinter printer);
// Throws std::runtime_error when printing is not available or the kind prints nothing.
void PrintBill(BillKindId kind, const QString &billCode);

// Where an audit was started: some kinds post differently from their list than from their editor
// (the settled flag of purchase receipts and sales deliveries).
enum class AuditOrigin { List, Editor };

// Audits (audit true) or un-audits the stored bill of that code in one transaction, from the state
// the database holds; throws on failure with a message ready to show. The program registers one,
// the audit frame on the data module's connection for the operator (core/BillAuditors.h); lists
// and editors audit every kind through it.
using BillAuditor =
    std::function<void(const BillKind &kind, const QString &billCode, bool audit, AuditOrigin origin)>;
void RegisterBillAuditor(BillAuditor auditor);
// An auditor is registered and, for a kind that moves stock, its postings are: a bill of the kind
// can audit.
bool HasBillAuditor(BillKindId kind);
// Throws std::runtime_error when no auditor is registered: a kind is never audited by default.
void AuditStoredBill(BillKindId kind, const QString &billCode, bool audit,
                     AuditOrigin origin = AuditOrigin::List);

// Forgets the registered editors, auditor and printer, and the audit hooks of every kind
// (tests).
void ClearBillRegistries();

} // namespace bills
