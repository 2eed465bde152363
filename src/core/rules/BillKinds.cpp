/*
 * Builds the table of bill kinds on first use and answers lookups in it by id, by key, or by head
 * table and BILLTYPE. Rows are appended in enum order, and later passes reach back into them by
 * using the id as index, so a row's position is part of its meaning. A second part holds the
 * registered editors, printer and auditor behind one mutex. The open, print and audit calls copy
 * the registered function under that mutex and run it after releasing it. Start-up must register
 * these functions first, otherwise those calls throw.
 */
#include "core/rules/BillKinds.h"

#include "core/rules/AuditFrame.h"

#include <QHash>
#include <mutex>
#include <stdexcept>

namespace bills {

namespace {

// Stock in at audit, taken back out at un-audit. The pair must stay exact opposites, or an audit
// followed by an un-audit would not restore the stock row. The price and money columns are
// required here because a receipt changes the moving-average cost.
PostingStep receipt(const char *price, const char *money, const char *warehouse = "CKNAME",
                    bool fromLine = false)
{
    PostingStep s;
    s.warehouseFromLine = fromLine;
    // The step keeps the bare pointer, not a copy, so the column names passed in must be string
    // literals or otherwise outlive the table.
    s.warehouseColumn = warehouse;
    s.audit = StockRule::Receipt;
    s.unaudit = StockRule::ReceiptReversal;
    s.priceColumn = price;
    s.moneyColumn = money;
    return s;
}

// Swaps the two rules of receipt(): the audit takes goods out together with their value, and the
// un-audit receives them again at the same price and money columns.
PostingStep reversedReceipt(const char *price, const char *money)
{
    PostingStep s = receipt(price, money);
    s.audit = StockRule::ReceiptReversal;
    s.unaudit = StockRule::Receipt;
    return s;
}

// The price and money columns stay null, since an issue leaves the cost as it is. With fromLine
// true, the warehouse is read from each line instead of the head.
PostingStep issue(const char *warehouse = "CKNAME", bool fromLine = false)
{
    PostingStep s;
    s.warehouseFromLine = fromLine;
    s.warehouseColumn = warehouse;
    s.audit = StockRule::Issue;
    s.unaudit = StockRule::IssueReversal;
    return s;
}

// Swaps the two rules of issue(): the audit puts goods back without touching the average cost,
// which is where it differs from receipt().
PostingStep reversedIssue()
{
    PostingStep s = issue();
    s.audit = StockRule::IssueReversal;
    s.unaudit = StockRule::Issue;
    return s;
}

// The columns most kinds share.
struct Shape
{
    // A column left empty here tells readers of the row that the head has no such column.
    QString partnerCode, partnerName;
    QStringList warehouses;
    QString money, qty;
};

// Initialised by position: partner code, partner name, warehouses, money, quantity.
const Shape kPartnerBill{QStringLiteral("CUSCODE"), QStringLiteral("CUSNAME"), {QStringLiteral("CKNAME")},
                         QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY")};
// The same as kPartnerBill without a partner block.
const Shape kDeptBill{{}, {}, {QStringLiteral("CKNAME")}, QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY")};

// Fills the facts that each kind has. Postings, store rules and differing texts keep the defaults
// of BillKind until build() sets them on the new row. The long run of string arguments is
// positional, so two swapped neighbours still compile.
BillKind row(BillKindId id, const char *code, const char *name, const char *head, const char *line,
             db::Value billType, const char *codeHead, int printKind, bool printFlag,
             const char *rights, const char *listClass, const char *listForm, const char *listCaption,
             const char *editorForm, const char *captionFlag, const char *goodsKind, const Shape &shape)
{
    BillKind k;
    k.id = id;
    k.code = QString::fromLatin1(code);
    // The names and captions are Chinese and need fromUtf8; the identifiers around them are plain
    // ASCII, for which fromLatin1 is enough.
    k.name = QString::fromUtf8(name);
    k.headTable = QString::fromLatin1(head);
    k.lineTable = QString::fromLatin1(line);
    k.billType = std::move(billType);
    k.codeHead = QString::fromLatin1(codeHead);
    k.printKind = printKind;
    k.hasPrintFlag = printFlag;
    k.rightsKey = QString::fromLatin1(rights);
    k.listClass = QString::fromLatin1(listClass);
    k.listForm = QString::fromLatin1(listForm);
    k.listCaption = QString::fromUtf8(listCaption);
    k.editorForm = QString::fromLatin1(editorForm);
    k.captionFlag = QString::fromLatin1(captionFlag);
    k.goodsKind = QString::fromLatin1(goodsKind);
    k.partnerCodeColumn = shape.partnerCode;
    k.partnerNameColumn = shape.partnerName;
    k.warehouseColumns = shape.warehouses;
    k.moneyColumn = shape.money;
    k.qtyColumn = shape.qty;
    return k;
}

// Appends the rows in the order of BillKindId, then completes them in passes that index by id. A
// pass may only touch kinds already appended: v[size_t(I::JH)] is v[2] because RK and CK come
// before it. A new kind therefore needs its row at the same place as its enum value.
std::vector<BillKind> build()
{
    using I = BillKindId;
    // A null type marks a head table used by one kind alone; hasBillType() tests for it.
    const db::Value none;
    auto t = [](const char *s) { return db::Value(QString::fromLatin1(s)); };
    std::vector<BillKind> v;

    v.push_back(row(I::RK, "RK", "其它入库单", "RKBILL", "RKBILL_2", t("RK"), "RK.", btSPRK, true, "mmSPRK",
                    "TfrmSPRK", "frmSPRK", "其它入库管理", "frmSPRKBill", "SPRK", "RK", kPartnerBill));
    v.back().lineSteps = {receipt("SPPRICE", "SPMONEY")};
    v.push_back(row(I::CK, "CK", "其它出库单", "RKBILL", "RKBILL_2", t("CK"), "CK.", btSPCK, true, "mmSPCK",
                    "TfrmSPCK", "frmSPCK", "其它出库管理", "frmSPCKBill", "SPCK", "CK", kPartnerBill));
    v.back().lineSteps = {issue()};

    v.push_back(row(I::JH, "JH", "采购进货单", "BUSBILL", "BUSBILL_2", t("JH"), "JH.", btCKJH, true, "mmCKJH",
                    "TfrmCKJH", "frmCKJH", "采购进货管理", "frmCKJHBill", "CKJH", "JH", kPartnerBill));
    // The purchase receipt enters stock at JKPRICE, a column of the line's discount, where the
    // other receipts use SPPRICE.
    v.back().lineSteps = {receipt("JKPRICE", "SPMONEY")};
    v.push_back(row(I::TH, "TH", "采购退货单", "BUSBILL", "BUSBILL_2", t("TH"), "TH.", btCKTH, true, "mmCKTH",
                    "TfrmCKTH", "frmCKTH", "采购退货管理", "frmCKTHBill", "CKTH", "TH", kPartnerBill));
    // A purchase return undoes a receipt, so its audit changes the cost as well as the quantity,
    // unlike a sales delivery.
    v.back().lineSteps = {reversedReceipt("SPPRICE", "SPMONEY")};
    v.push_back(row(I::XS, "XS", "销售送货单", "BUSBILL", "BUSBILL_2", t("XS"), "XS.", btSXCH, true, "mmSXCH",
                    "TfrmSXCH", "frmSXCH", "销售送货单管理", "frmSXCHBill", "SXCH", "XS", kPartnerBill));
    v.back().lineSteps = {issue()};
    v.push_back(row(I::XT, "XT", "销售退货单", "BUSBILL", "BUSBILL_2", t("XT"), "XT.", btSXTH, true, "mmSXTH",
                    "TfrmSXTH", "frmSXTH", "销售退货单管理", "frmSXTHBill", "SXTH", "XT", kPartnerBill));
    // Returned sales goods come back at unchanged cost: the selling price on the line must not
    // enter the average.
    v.back().lineSteps = {reversedIssue()};
    // The order's BILLTYPE is 'JH', not its key 'JD'. Purchase receipts store 'JH' too, but in
    // BUSBILL, so a type identifies a kind only together with its table. Orders get no line steps
    // and so move no stock.
    v.push_back(row(I::JD, "JD", "采购订货单", "DBILL", "DBILL_2", t("JH"), "JD.", btCKJHD, true, "mmCKJHD",
                    "TfrmCKJHD", "frmCKJHD", "采购订货单管理", "frmCKJHDBill", "CKJHD", "JD", kPartnerBill));
    // The order editors' window captions say "采购订单" / "客户订单"; their title keeps the full name.
    v.back().editorName = QStringLiteral("采购订单");
    v.push_back(row(I::XD, "XD", "客户订货单", "DBILL", "DBILL_2", t("XS"), "XD.", btSXCHD, true, "mmSXCHD",
                    "TfrmSXCHD", "frmSXCHD", "客户订货单管理", "frmSXCHDBill", "SXCHD", "XD", kPartnerBill));
    v.back().editorName = QStringLiteral("客户订单");

    // Goods bills and orders: their settled amount (receipts and payments), delivered quantities
    // (order progress) and settled flag belong to postings, not to the editor that saves them.
    const QString isOver = QStringLiteral("ISOVER");
    // These ids serve as indexes, which is valid here because the rows up to XD have already been
    // appended.
    for (I id : {I::JH, I::TH, I::XS, I::XT}) {
        StoreRules &r = v[size_t(id)].store;
        r.headPosted = {QStringLiteral("GETEDMONEY")};
        // Assigns the whole list, so it must run before the returns append their YHMONEY entry
        // below; the other way round that entry would be lost.
        r.headEverySave = {{isOver, false}};
        // For example, BILLMONEY 1000 with YHMONEY 30 stores YSMONEY 970. On a return YHMONEY is
        // forced to 0, so the same rule gives the full 1000.
        r.dueIsAmountLessDiscount = true;
    }
    // A return carries no discount: its amount due is its amount.
    for (I id : {I::TH, I::XT})
        v[size_t(id)].store.headEverySave.push_back({QStringLiteral("YHMONEY"), db::Value(db::Decimal4())});
    // Orders keep delivered quantities in the head and in the lines, so both columns are shielded
    // from the editor's save; the goods bills above shield only a head column.
    for (I id : {I::JD, I::XD}) {
        StoreRules &r = v[size_t(id)].store;
        r.headPosted = {QStringLiteral("BILLDHQTY")};
        r.linePosted = {QStringLiteral("SPDHQTY")};
        r.headEverySave = {{isOver, false}};
        r.dueIsAmountLessDiscount = true;
    }

    v.push_back(row(I::LR, "LR", "领料出库单", "LRBILL", "LRBILL_2", t("LR"), "LR.", btLRCH, true, "mmLRCH",
                    "TfrmLRCH", "frmLRCH", "领料出库管理", "frmLRCHBill", "LRCH", "LR", kDeptBill));
    v.back().lineSteps = {issue()};
    v.push_back(row(I::LT, "LT", "领料退回单", "LRBILL", "LRBILL_2", t("LT"), "LT.", btLRTH, true, "mmLRTH",
                    "TfrmLRTH", "frmLRTH", "领料退回管理", "frmLRTHBill", "LRTH", "LT", kDeptBill));
    // Material handed back reverses an issue, so it rejoins the stock without changing the average
    // cost.
    v.back().lineSteps = {reversedIssue()};
    v.push_back(row(I::SC, "SC", "生产入库单", "LRBILL", "LRBILL_2", t("SC"), "SC.", btSCRK, true, "mmSCRK",
                    "TfrmSCRK", "frmSCRK", "生产入库管理", "frmSCRKBill", "SCRK", "SC", kDeptBill));
    v.back().lineSteps = {receipt("SPPRICE", "SPMONEY")};

    // A transfer posts each line in at INCK first, then out at OUTCK.
    v.push_back(row(I::DB, "DB", "仓库调货单", "DBBILL", "DBBILL_2", none, "DB.", btCKDB, true, "mmCKDB",
                    "TfrmCKDB", "frmCKDB", "仓库调货管理", "frmCKDBBill", "", "DB",
                    Shape{{}, {}, {QStringLiteral("OUTCK"), QStringLiteral("INCK")}, QStringLiteral("BILLMONEY"),
                          QStringLiteral("BILLQTY")}));
    // The steps run in the opposite order to the warehouse columns above, which list OUTCK before
    // INCK. An un-audit takes the goods back out of INCK as a receipt reversal and returns them to
    // OUTCK as an issue reversal.
    v.back().lineSteps = {receipt("SPPRICE", "SPMONEY", "INCK"), issue("OUTCK")};
    v.back().editorName = QStringLiteral("调货单");
    // Stocktaking lines carry the signed difference (counted - book) in SPQTY; no totals.
    v.push_back(row(I::PD, "PD", "仓库盘点单", "PDBILL", "PDBILL_2", none, "PD.", btKCPD, true, "mmCKPD",
                    "TfrmKCPD", "frmKCPD", "仓库盘点管理", "frmKCPDBill", "", "PD",
                    Shape{{}, {}, {QStringLiteral("CKNAME")}, {}, {}}));
    // Adding the signed difference corrects the book either way: book 10 and counted 8 give SPQTY
    // -2, and putting -2 back in leaves 8. The un-audit issues -2, which restores 10. The cost is
    // unchanged in both directions.
    v.back().lineSteps = {reversedIssue()};
    v.back().editorName = QStringLiteral("盘点单");

    // Assembly takes the product in and the components out of their own warehouses; disassembly
    // the reverse.
    const Shape product{{}, {}, {QStringLiteral("CKNAME")}, QStringLiteral("SPMONEY"), QStringLiteral("SPQTY")};
    // The head is itself a goods row, so its own SPMONEY and SPQTY serve as the bill's totals.
    v.push_back(row(I::ZZ, "ZZ", "产品组装单", "SPZZ", "SPZZ_2", none, "ZZ.", btSPZZ, false, "mmZZ", "TfrmSPZZ",
                    "frmSPZZ", "产品组装单管理", "frmSpZZBill", "", "ZZ", product));
    v.back().hasHeadStep = true;
    // The price and money columns of a head step are read from the head row, not from the lines.
    v.back().headStep = receipt("SPPRICE", "SPMONEY");
    // The second argument makes each component leave the warehouse named on its own line, which
    // may differ from the product's.
    v.back().lineSteps = {issue("CKNAME", true)};
    // The goods kind is deliberately "ZZ" and not the row's own key, so the goods picker and price
    // rules treat a disassembly like an assembly.
    v.push_back(row(I::CX, "CX", "产品拆卸单", "SPCX", "SPCX_2", none, "CX.", btSPCX, false, "mmCX", "TfrmSpCX",
                    "frmSpCX", "产品拆卸单管理", "frmSpCXBill", "", "ZZ", product));
    v.back().hasHeadStep = true;
    v.back().headStep = issue();
    // Each component is received at its own line's price and into its own line's warehouse.
    v.back().lineSteps = {receipt("SPPRICE", "SPMONEY", "CKNAME", true)};
    // No steps follow, so a bill of materials moves no stock and its audit needs no posting hook.
    v.push_back(row(I::BOM, "BOM", "BOM物料单", "BOM", "BOM_2", none, "PL.", btBOM, false, "mmBOM", "TfrmBOM",
                    "frmBOM", "BOM物料配置", "frmBOMBill", "", "BOM",
                    Shape{{}, {}, {}, QStringLiteral("SPMONEY"), QStringLiteral("SPQTY")}));

    const Shape settlement{QStringLiteral("CUSCODE"), QStringLiteral("CUSNAME"), {}, QStringLiteral("BILLMONEY"), {}};
    // The type is a number here, while the goods bills use letters; KindOfStored compares both as
    // text.
    v.push_back(row(I::SK, "SK", "销售收款单", "SKFKBILL", "SKFKBILL_2", db::Value(1), "SK.", btSXSK, false,
                    "mmSXSK", "TfrmSXSK", "frmSXSK", "销售收款单管理", "frmSXSKBill", "", "", settlement));
    v.push_back(row(I::FK, "FK", "采购付款单", "SKFKBILL", "SKFKBILL_2", db::Value(2), "FK.", btJHFK, false,
                    "mmJHFK", "TfrmJHFK", "frmJHFK", "采购付款单管理", "frmJHFKBill", "", "", settlement));
    // Receipts and payments print from their list's row alone.
    v[size_t(I::SK)].printsLines = false;
    v[size_t(I::FK)].printsLines = false;

    // Finance bills that are a head alone, without print templates. Opening balances are in force
    // once saved: no audit state.
    v.push_back(row(I::YS, "YS", "期初应收款", "INITMONEY", "", db::Value(1), "YS.", kNoPrintKind, false,
                    "mmInitGetMoney", "TfrmInitGetMoney", "frmInitGetMoney", "期初应收款管理", "frmInitMoneyBill", "",
                    "", settlement));
    // Must be switched off by hand, because BillKind assumes ISSH and SHMAN exist. INITMONEY heads
    // have neither.
    v.back().hasAuditState = false;
    v.push_back(row(I::YF, "YF", "期初应付款", "INITMONEY", "", db::Value(2), "YF.", kNoPrintKind, false,
                    "mmInitPayMoney", "TfrmInitPayMoney", "frmInitPayMoney", "期初应付款管理", "frmInitMoneyBill", "",
                    "", settlement));
    v.back().hasAuditState = false;
    v.push_back(row(I::RS, "RS", "预收款单", "YSYFMONEY", "", db::Value(1), "RS.", kNoPrintKind, false, "mmYsMoney",
                    "TfrmYsMoney", "frmYsMoney", "客户预收款管理", "frmYsYfMoneyBill", "", "", settlement));
    v.push_back(row(I::RF, "RF", "预付款单", "YSYFMONEY", "", db::Value(2), "RF.", kNoPrintKind, false, "mmYfMoney",
                    "TfrmYfMoney", "frmYfMoney", "供应商预付款管理", "frmYsYfMoneyBill", "", "", settlement));
    // SZBILL holds one kind, so there is no type, and the head names no partner either.
    v.push_back(row(I::SZ, "SZ", "日常收支单", "SZBILL", "", none, "SZ.", kNoPrintKind, false, "mmSZMoney",
                    "TfrmSZMoney", "frmSZMoney", "日常收支管理", "frmSZBill", "", "",
                    Shape{{}, {}, {}, QStringLiteral("BILLMONEY"), {}}));
    // The audits of the finance bills all meet on a few rows: the accounts and a partner's advance
    // balance. A transaction that waited for another one's lock on such a row fails with an update
    // conflict when that one commits, and runs again; these audits are allowed more runs than
    // other changes, within the same few seconds.
    for (I id : {I::SK, I::FK, I::RS, I::RF, I::SZ})
        v[size_t(id)].auditAttempts = 4 * kStoreAttempts;

    // Goods lines of each kind: the price a picked or scanned goods starts with, whether the
    // warehouse's stock row is read, and whether the lines carry a discount and the stock cost.
    {
        using R = LinePriceRule;
        // The three flags are set by position in the table below: stock row read, discount, stock
        // cost.
        struct LineRule
        {
            BillKindId kind;
            R price;
            bool readsStock, discount, cost;
        };
        // Kinds missing here, the finance bills, keep LinePriceRule::None and all flags false.
        // Orders read the stock row although they never post to it. Returns carry the cost but no
        // discount, which matches the YHMONEY of 0 set for them above.
        const LineRule lineRules[] = {
            {BillKindId::RK, R::Receipt, true, false, false},  {BillKindId::CK, R::Issue, true, false, false},
            {BillKindId::JH, R::Purchase, true, true, true},   {BillKindId::TH, R::Purchase, true, false, true},
            {BillKindId::XS, R::Sales, true, true, true},      {BillKindId::XT, R::Sales, true, false, true},
            {BillKindId::JD, R::Purchase, true, true, true},   {BillKindId::XD, R::Sales, true, true, true},
            {BillKindId::LR, R::Issue, true, false, false},    {BillKindId::LT, R::Issue, true, false, false},
            {BillKindId::SC, R::Receipt, true, false, false},  {BillKindId::DB, R::Receipt, true, false, false},
            {BillKindId::PD, R::BookQty, true, false, false},  {BillKindId::ZZ, R::InPrice, false, false, false},
            {BillKindId::CX, R::InPrice, false, false, false}, {BillKindId::BOM, R::InPrice, false, false, false},
        };
        for (const LineRule &r : lineRules) {
            BillKind &k = v[size_t(r.kind)];
            k.linePrice = r.price;
            k.lineReadsStock = r.readsStock;
            k.lineDiscount = r.discount;
            k.lineCost = r.cost;
        }
    }

    // The other receipt's and issue's words for their type, warehouse and code.
    v[size_t(I::RK)].inOut = {QStringLiteral("入库类型"), 10, QStringLiteral("收货仓库"), QStringLiteral("仓库名称"),
                              QStringLiteral("单据编码")};
    // Positional like the entry above: type, lookup list, warehouse in the editor, warehouse in
    // the list, code in the list. An issue uses the same warehouse word in both places; a receipt
    // does not.
    v[size_t(I::CK)].inOut = {QStringLiteral("出库类型"), 11, QStringLiteral("出货仓库"), QStringLiteral("出货仓库"),
                              QStringLiteral("单据编号")};

    // The lists' and editors' own texts where a kind's differ from the usual ones.
    {
        // Kinds not named in the calls below keep the default text of BillKind; the same holds for
        // noBill.
        const auto view = [&v](BillKindId id, const char *text) { v[size_t(id)].listViewNoCode = QString::fromUtf8(text); };
        view(I::JH, "请选择一单后点查看。");
        view(I::TH, "请选择一张退货单后点查看。");
        view(I::JD, "请选择一张订单后点查看。");
        view(I::XS, "请选择一张销售送货单后点查看。");
        view(I::XT, "请选择一张退货单后点查看。");
        view(I::XD, "请选择一张订单后点查看。");
        view(I::BOM, "请选择一张订单后点查看。");
        const auto noBill = [&v](BillKindId id, const char *text) { v[size_t(id)].listNoBill = QString::fromUtf8(text); };
        noBill(I::TH, "当前没有退货单据。");
        noBill(I::JD, "当前没有订单据。");
        noBill(I::XS, "当前没有销售送货单据。");
        noBill(I::XT, "当前没有退货单据。");
        noBill(I::XD, "当前没有订单据。");
        noBill(I::LR, "当前没有领用单据。");
        for (I id : {I::ZZ, I::CX, I::BOM, I::SK, I::FK})
            v[size_t(id)].listDeleteAsk = QStringLiteral("是否要删除当前选中的单据？");
        // BOM is left out here, unlike in the loop above, and keeps the default wording.
        for (I id : {I::ZZ, I::CX, I::SK, I::FK})
            v[size_t(id)].listNotAudited = QStringLiteral("单据已经处于去审核状态，不需执行此操作。");
        // A text here changes more than the wording: the editor then reports a missing bill as an
        // error instead of the usual warning.
        v[size_t(I::SK)].editorLoadFailed = QStringLiteral("获取该收款单据失败。");
        v[size_t(I::FK)].editorLoadFailed = QStringLiteral("获取该付款单据失败。");
        // Setting this text also stops the editor from opening when no code can be drawn.
        for (I id : {I::SK, I::FK})
            v[size_t(id)].editorNewFailed = QStringLiteral("新建单据失败。原因：生成单据出错。");
    }

    // The main-menu items whose text is not their list's caption.
    {
        // Only menuCaption changes; the list's own caption and tab keep listCaption, and
        // menuText() picks between the two.
        const auto menu = [&v](BillKindId id, const char *text) {
            v[size_t(id)].menuCaption = QString::fromUtf8(text);
        };
        menu(I::JD, "采购订单管理");
        menu(I::XD, "客户订单管理");
        menu(I::XS, "销售送货管理");
        menu(I::XT, "销售退货管理");
        menu(I::BOM, "BOM物料表管理");
        menu(I::ZZ, "成品组装单管理");
        menu(I::CX, "成品拆卸单管理");
        menu(I::SZ, "日常费用收支管理");
    }
    return v;
}

// The functions that the subsystems supply at start-up. Editors are held per kind, while one
// auditor and one printer serve all kinds and are passed the kind on each call.
struct Registry
{
    // Guards the three members below. It is not recursive, so no registered function may be called
    // while it is held.
    std::mutex lock;
    QHash<int, BillEditorOpener> editors;
    BillAuditor auditor;
    BillPrinter printer;
};

// A local static is created on the first call, and safely so between threads, so registration
// works however early it happens.
Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

// Built once and then constant, so references and pointers to its rows stay valid while the
// program runs.
const std::vector<BillKind> &AllBillKinds()
{
    static const std::vector<BillKind> kinds = [] {
        std::vector<BillKind> v = build();
        // Proves the rule that id equals index. With the XS and XT rows swapped, v[4] would hold
        // XT and the table is refused, including whatever the indexed passes wrote to the wrong
        // row. After a throw the static stays unset, so the next call builds again and fails
        // again.
        for (size_t i = 0; i < v.size(); ++i)
            if (size_t(v[i].id) != i)
                throw std::logic_error("bill kinds out of order");
        return v;
    }();
    return kinds;
}

// Relies on the order checked above. A value cast from outside the enum makes at() throw
// std::out_of_range instead of reading past the table.
const BillKind &KindOf(BillKindId id)
{
    return AllBillKinds().at(size_t(id));
}

// Compares the whole key after trimming, without regard to case: " lr " finds LR. An empty code
// finds nothing, since no row has an empty key.
const BillKind *FindKind(const QString &code)
{
    const QString c = code.trimmed();
    for (const BillKind &k : AllBillKinds())
        if (k.code.compare(c, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// The table name narrows the search first, then the type decides: DBILL with 'XS' gives XD, while
// BUSBILL with 'XS' gives XS.
const BillKind *KindOfStored(const QString &headTable, const db::Value &billType)
{
    for (const BillKind &k : AllBillKinds()) {
        if (k.headTable.compare(headTable.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // A table of one kind matches whatever type the caller passed, null or not.
        if (!k.hasBillType())
            return &k;
        // A null type matches nothing in a shared table. Comparing trimmed text ignores the
        // padding of fixed-width columns and lets a number match the same number stored as text.
        if (!billType.isNull() && k.billType.asString().trimmed() == billType.asString().trimmed())
            return &k;
    }
    return nullptr;
}

// The leading AND means the caller's WHERE must already have a condition. Alias "h" with the
// default parameter gives " AND h.BILLTYPE=:BT". When the result is empty there is no such
// parameter to bind.
QString KindCondition(const BillKind &k, const QString &param, const QString &alias)
{
    if (!k.hasBillType())
        return {};
    const QString col = alias.isEmpty() ? QStringLiteral("BILLTYPE") : alias + QStringLiteral(".BILLTYPE");
    return QStringLiteral(" AND ") + col + QStringLiteral("=:") + param;
}

// A second registration for the same kind replaces the first.
void RegisterBillEditor(BillKindId kind, BillEditorOpener opener)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.editors.insert(int(kind), std::move(opener));
}

bool HasBillEditor(BillKindId kind)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.editors.contains(int(kind));
}

// Looks up the opener under the lock but runs it outside. An editor is modal and may itself open
// or print another bill, which would deadlock on the mutex if it were still held.
void OpenBillEditor(BillKindId kind, TOpType mode, const QString &billCode)
{
    BillEditorOpener open;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        // Yields an empty function when the kind has none, which the test below turns into an
        // exception.
        open = r.editors.value(int(kind));
    }
    if (!open)
        throw std::runtime_error((KindOf(kind).name + QStringLiteral("的编辑窗口暂不可用。")).toStdString());
    open(mode, billCode.trimmed());
}

void RegisterBillPrinter(BillPrinter printer)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.printer = std::move(printer);
}

// Copies the printer out first, for the same reason as OpenBillEditor.
void PrintBill(BillKindId kind, const QString &billCode)
{
    BillPrinter print;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        print = r.printer;
    }
    const BillKind &k = KindOf(kind);
    // A missing printer and a kind without a print kind, such as an opening balance, give the
    // caller the same message.
    if (!print || k.printKind == kNoPrintKind)
        throw std::runtime_error(QStringLiteral("单据打印窗口暂不可用。").toStdString());
    print(k, billCode.trimmed());
}

void RegisterBillAuditor(BillAuditor auditor)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.auditor = std::move(auditor);
}

// Two conditions: an auditor exists, and a kind that moves stock has at least one Posting hook. An
// order passes with the auditor alone; a purchase receipt also needs its posting.
bool HasBillAuditor(BillKindId kind)
{
    {
        // The inner scope drops the lock before the hook registry is asked, so the two are not
        // nested here.
        Registry &r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        if (!r.auditor)
            return false;
    }
    return !KindOf(kind).movesStock() || !RegisteredHookNames(kind, AuditHookPoint::Posting).isEmpty();
}

// Only finds the auditor and hands the bill on. State checks, hooks and the transaction are the
// auditor's work, and its exceptions reach the caller unchanged.
void AuditStoredBill(BillKindId kind, const QString &billCode, bool audit, AuditOrigin origin)
{
    BillAuditor run;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        run = r.auditor;
    }
    if (!run)
        throw std::runtime_error((KindOf(kind).name + QStringLiteral("的审核暂不可用。")).toStdString());
    run(KindOf(kind), billCode.trimmed(), audit, origin);
}

// Afterwards opening, printing and auditing throw until the functions are registered again. The
// table of kinds is untouched.
void ClearBillRegistries()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.editors.clear();
    r.auditor = nullptr;
    r.printer = nullptr;
    // Runs with the registry lock still held, so ClearAuditHooks must not call anything here that
    // takes that lock.
    ClearAuditHooks();
}

} // namespace bills
