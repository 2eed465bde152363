// The facts the trade family's lists (trade/TradeBillList.h) and editors (trade/TradeBillEditor.h)
// share: the six kinds of purchasing and sales in three shapes, each on the purchase side (a
// supplier) and the sales side (a customer):
// - goods bills (receipts, deliveries): a discount per line and on the whole bill, the amount due
//   and what has been settled of it, the order the bill is taken from;
// - returns: one price per line without a discount, the order number recorded only;
// - orders: a discount per line and on the whole order, the delivery day and the quantity the
//   audited bills have delivered so far.
// A side gives the words for the partner and the money, a kind its shape, side, the caption of its
// warehouse and, for orders, of what has been delivered against a line.
#pragma once

#include "core/rules/BillKinds.h"

namespace trade {

enum class Shape { GoodsBill, Return, Order };

// The words of a side.
struct Side
{
    const char *partner;         // the partner box and column: "供应商", "客户名称"
    const char *partnerCode;     // "供应商编码", "客户编码"
    const char *partnerSought;   // the partner among the search fields: "供应商名称", "客户名称"
    const char *partnerMissing;  // what a save or command without the partner says
    const char *due;             // the amount due: "应付金额", "应收金额"
    const char *settled;         // what has been settled of it: "已付金额", "已收金额"
    const char *orderDone;       // an order's delivered quantity; null: the field table's caption
};

struct Member
{
    bills::BillKindId kind;
    Shape shape;
    bool sales;             // the partner is a customer; else a supplier
    const char *warehouse;  // the warehouse's caption
    const char *lineDone;   // orders: what the audited bills have delivered against a line
};

// kind: one of JH, TH, JD, XS, XT, XD; any other throws std::invalid_argument.
const Member &MemberOf(bills::BillKindId kind);
const Side &SideOf(const Member &member);

} // namespace trade
