// The statements of the three bill pickers, without a window: which earlier bills each picker
// offers and which of their lines it shows.
//
// - The source-bill picker ("相关单据选择"): the open orders of one kind and one partner ("DH"),
//   or the audited bills of materials in use ("BOM"), with their lines.
// - The other-bill picker ("单据选择"): the bills of one kind in a period, in any audit state,
//   with their goods lines.
// - The unsettled-bill picker ("单据选择（双击选择）"): the audited goods bills and opening
//   balances of one partner that still have an amount outstanding.
//
// Heads and lines carry the Chinese column names the callers read them by: the captions of the
// field table (core/rules/Fields.h) unless a picker gives its own. Every value is a
// bound parameter; table and column names come from the bill-kind table and this file only.
// An order is open while its delivered total (NULL: 0) is below the ordered total, and an order
// line while its delivered quantity is below its ordered quantity; a bill is offered for
// settlement while its amount due less its settled amount (NULL: 0) is not zero, of either sign.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/GoodsLines.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace bills {
struct BillKind;
}
namespace db {
class DataSet;
}

namespace pickers {

// An SQL statement and the values of its named parameters.
struct Statement
{
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
};

// ---- Source-bill picker ("DH" orders, "BOM" bills of materials) --------------------------------

// The picker's modes ("DH", "BOM"), compared trimmed and without regard to case.
inline const QString kSourceOrders = QStringLiteral("DH");
inline const QString kSourceBom = QStringLiteral("BOM");

// The order kind whose orders a "DH" picker offers: the kind key "JD" (purchase orders, for a
// purchase receipt) or "XD" (customer orders, for a sales delivery). nullptr for anything else.
const bills::BillKind *SourceOrderKind(const QString &orderKind);

// The heads dated from..to (both days included): for "DH" the audited orders of orderKind and of
// the partner (trimmed code) that are not completely delivered; for "BOM" the audited bills of
// materials in use (orderKind and partner are not used). Ordered by bill code. Parameters
// dDate1, dDate2 (dates), and for "DH" BT (the order's BILLTYPE) and sCusCode. Throws
// std::invalid_argument with the operator's text for an unknown mode or order kind.
Statement SourceHeadStatement(const QString &mode, const QString &orderKind, const QString &partnerCode,
                              const QDate &from, const QDate &to);
// The lines of one head in line order; parameter sCode (the trimmed bill code). An order's lines
// delivered in full (or beyond) are not offered: the pick never brings one, and never a negative
// quantity. The order lines' column "成本" is the one the picker hides.
Statement SourceLineStatement(const QString &mode, const QString &billCode);
inline const QString kSourceCostColumn = QStringLiteral("成本");

// What an editor takes from a source pick, by field (the vocabulary of core/rules/GoodsLines.h):
// head columns and goods lines.
struct PickedBill
{
    bills::ColumnValues head;
    std::vector<goods::LineValues> lines;
};

// The chosen head (row headRow of the heads) and the ticked lines (rows of the lines) of a
// source-bill pick of the mode, by field:
// - "DH": the order's CUSCODE, CUSNAME, CKNAME, CUSADDR, CUSPHONE, CUSMAN, SHTYPE, MONEYTYPE,
//   CARNO, WLMONEY, YHMONEY, BILLNOTE, and its code as DBILLCODE; each line with SPCODE ... SPCOLOR,
//   SPPRICE, JK, JKPRICE, SPMONEY, SPNOTE, SPINPRICE and as SPQTY what is still to deliver
//   (ordered - delivered);
// - "BOM": the product's SPCODE ... SPCOLOR, SPNOTE, SPQTY, SPPRICE, SPMONEY; each line with
//   SPCODE ... SPCOLOR, SPPRICE, SPQTY, SPMONEY, SPNOTE.
// Texts are trimmed. Throws std::invalid_argument for an unknown mode.
PickedBill SourcePick(const QString &mode, const db::DataSet &heads, int headRow, const db::DataSet &lines,
                      const QList<int> &lineRows);

// ---- Other-bill picker ---------------------------------------------------------------------------

// The kinds it offers: "XS", "XT", "JH", "TH" (goods bills), "RK", "CK" (other receipts and
// issues), "LR", "SC" (material issues, production receipts).
const QStringList &OtherBillKinds();
// The kind of that key when the picker offers it (trimmed, any case); nullptr otherwise.
const bills::BillKind *OtherBillKind(const QString &kind);

// The heads of the kind dated from..to, audited or not, ordered by bill code. Parameters BT,
// dDate1, dDate2. Throws std::invalid_argument with the operator's text for another kind.
Statement OtherBillHeadStatement(const QString &kind, const QDate &from, const QDate &to);
// The goods lines of one bill in line order; parameter sBillCode (the trimmed code). The last
// column SPINPRICE (the goods bills' stored cost, 0 for the others) is the one the picker hides.
Statement OtherBillLineStatement(const QString &kind, const QString &billCode);
inline const QString kOtherBillCostColumn = QStringLiteral("SPINPRICE");

// The ticked lines (rows of the line statement's result) by field: SPCODE ... SPCOLOR, SPPRICE,
// SPQTY, JK, JKPRICE, SPMONEY, SPNOTE, SPINPRICE. A goods bill's line keeps its discount, price
// after it and cost; a line of another bill has none of these, so it gets discount 1 and its one
// price as price after discount and as cost. Texts are trimmed.
std::vector<goods::LineValues> OtherBillLines(const db::DataSet &lines, const QList<int> &rows);

// ---- Unsettled-bill picker -----------------------------------------------------------------------

// The columns of its rows, in order: BILLCODE, BILLKIND, DDATE, BILLMAN, CUSCODE, CUSNAME,
// BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, NOMONEY.
const QStringList &UnsettledBillColumns();

// The partner's bills dated from..to with an amount outstanding (not zero, of either sign): for
// "XS" (a receipt from a customer) the audited sales deliveries and returns and the opening
// receivables, for "JH" (a payment to a supplier) the audited purchase receipts and returns and the
// opening payables. BILLKIND is the kind's name ("销售退货单" ...). GETEDMONEY is the settled amount
// (NULL: 0) and NOMONEY the amount outstanding: YSMONEY less it for goods bills; an opening balance
// has YHMONEY 0 and YSMONEY = BILLMONEY. A return's five amounts are negated, so that the sum of
// NOMONEY is what the partner owes (or is owed), as the outstanding report counts it. Sorted by
// sortColumn (one of UnsettledBillColumns, any case; empty: by date, then code), then by code.
// Throws std::invalid_argument with the operator's text for another kind or sort column.
Statement UnsettledBillsStatement(const QString &kind, const QString &partnerCode, const QDate &from,
                                  const QDate &to, const QString &sortColumn = QString(),
                                  bool descending = false);

} // namespace pickers
