// The statistics of the trade bills, in two shapes that purchasing and sales share
// (purchasing/rules/PurchaseStatistics.h, sales/rules/SalesStatistics.h describe their reports):
// - bills and their returns side by side (purchase receipts and returns, sales deliveries and
//   returns): the quantity and amount of the bills, the quantity and amount of the returns, per
//   partner, per handler or per goods, nothing netted;
// - orders (purchase orders, customer orders): the ordered quantity and amount and the quantity
//   delivered so far, per partner and goods.
// A report of a shape is a description (which kinds, captions of the partner) from which the
// statement, the filter panel and the result columns follow.
//
// The statements read the movement journal (core/rules/MovementJournal.h), drafts included, so
// the audit state is a filter like the period: they sum the narrow rows of the period by integer
// keys (partner, handler, goods) and join the names to the grouped rows. Goods group by code and
// show the goods record as it is now, so a renamed goods is one row under its new name; lines
// whose goods record is gone still count, under the texts a line of theirs carries. A partner
// groups by its code (by its name on bills without one) and shows its current name. A NULL
// quantity or amount counts as 0. The panel's goods filters other than the code compare the goods
// record as it is now, the partner filter the partner's current name, every value bound; a master
// table is joined to the journal only while a filter needs it.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QStringList>

namespace trade::stats {

using Statement = reports::ReportStatement;

// ---- Bills and their returns side by side ------------------------------------------------------

enum class PairGrouping { ByPartner = 0, ByHandler = 1, ByGoods = 2 };

struct PairReport
{
    bills::BillKindId kind = bills::BillKindId::JH;        // the bills
    bills::BillKindId returnKind = bills::BillKindId::TH;  // their returns
    QString partnerItem;                  // the grouping by partner: "按供应商统计"
    QString partnerCodeTitle, partnerNameTitle;  // "供应商编码", "供应商名称"
    QString partnerCaption;               // the partner filter's tick box: "供 应 商"
    bool partnerTyping = true;            // the partner box takes typed text
    bool categoryClearedOnCancel = true;  // the category picker closed without a choice empties it
    // Quantity and amount of the bills, then of the returns: "采购收货数量", "采购收货金额", ...
    QStringList sumTitles;
};

// The items of "统计类型" in the order of PairGrouping.
QStringList PairGroupingItems(const PairReport &r);
// The statement: compose gives the text of a grouping (its index in the items).
Statement PairStatement(const PairReport &r);
// The result columns of a grouping, in order (the goods name is "货品名称" by partner).
QStringList PairColumns(const PairReport &r, PairGrouping g);
QStringList PairQtyColumns(const PairReport &r);
QStringList PairMoneyColumns(const PairReport &r);

// ---- Orders ------------------------------------------------------------------------------------

struct OrderReport
{
    bills::BillKindId kind = bills::BillKindId::JD;
    QString partnerCodeTitle, partnerNameTitle;  // "供应商编码", "供应商名称"
    QString partnerCaption;                      // "供应商"
    bool partnerTyping = true;
    bool categoryClearedOnCancel = false;
};

Statement OrderStatement(const OrderReport &r);
QStringList OrderColumns(const OrderReport &r);
QStringList OrderSumColumns();  // "订货数量", "订货金额", "已发货数量"
QStringList OrderQtyColumns();
QStringList OrderMoneyColumns();

// The panel both shapes share: partner, handler, the six goods filters, category and warehouse.
QList<reports::ReportFilter> Filters(const QString &partnerCaption, bool partnerTyping, bool categoryClearedOnCancel);

} // namespace trade::stats
