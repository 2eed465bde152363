/*
 * Builds one editor description for bills with valued goods lines; only the kind varies between
 * callers.
 */
#include "inventory/ValuedStockLines.h"

BillEditorSpec ValuedStockLines::Spec(bills::BillKindId kind)
{
    BillEditorSpec s;
    s.kind = kind;
    s.rowCount = 200;
    // Seven widths for colCode (1) to colColor (7); the columns appended next continue at colPrice
    // (8).
    s.columns = GoodsColumns({QString(), QString(), {100, 140, 90, 50, 110, 70, 60}});
    s.columns << FieldColumn(colPrice, QStringLiteral("SPPRICE"), 80, true, true)
              << FieldColumn(colQty, QStringLiteral("SPQTY"), 70, true, true)
              << FieldColumn(colMoney, QStringLiteral("SPMONEY"), 90, true, true)
              << FieldColumn(colNote, QStringLiteral("SPNOTE"), 120, true, false, QStringLiteral("备注"));
    s.enterSequence = {colQty, colPrice, colMoney, colNote};
    return s;
}
