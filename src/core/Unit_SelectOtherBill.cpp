/*
 * Supplies the shared bill-line picker with the head and line statements for the kind in
 * FstrBillType, which is read afresh each time a statement is built.
 */
#include "Unit_SelectOtherBill.h"

#include <QDateEdit>

TfrmSelectOtherBill::TfrmSelectOtherBill(QWidget *parent)
    : TfrmSelectBillLines(QStringLiteral("frmSelectOtherBill"), QStringLiteral("单据选择"), "dt1", "dt2", parent)
{
    dt1 = dateFrom();
    dt2 = dateTo();
}

pickers::Statement TfrmSelectOtherBill::headStatement() const
{
    return pickers::OtherBillHeadStatement(FstrBillType, dt1->date(), dt2->date());
}

pickers::Statement TfrmSelectOtherBill::lineStatement(const QString &billCode) const
{
    return pickers::OtherBillLineStatement(FstrBillType, billCode);
}
