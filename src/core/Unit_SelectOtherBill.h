// The other-bill picker "单据选择" (TfrmSelectOtherBill): the bills of one kind in a period, audited
// or not, of any partner and warehouse, with the goods lines of the current one, to copy lines
// into an editor (a sales return from a delivery, an other issue from an other receipt, ...).
// No line is ticked at first.
//
// The window is the source-bill picker's (TfrmSelectBillLines, Unit_SelectDBill.h) with the date
// boxes dt1 and dt2. The caller sets FstrBillType, shows it modally and, when FIsSelect is true,
// takes the rows of fdQuery2 ticked in DBGridDetail (SelectedLines) as goods lines by field
// (pickers::OtherBillLines, core/rules/BillPickers.h); then it closes both queries and frees the
// window. The bill editors reach it through BillHooks().selectOtherBillLines.
#pragma once

#include "Unit_SelectDBill.h"

class TfrmSelectOtherBill : public TfrmSelectBillLines
{
    Q_OBJECT
public:
    explicit TfrmSelectOtherBill(QWidget *parent = nullptr);

    // Set by the caller: the kind to pick from, "XS", "XT", "JH", "TH", "RK", "CK", "LR" or "SC".
    QString FstrBillType;

    QDateEdit *dt1;
    QDateEdit *dt2;

protected:
    pickers::Statement headStatement() const override;
    pickers::Statement lineStatement(const QString &billCode) const override;
    bool tickAllLines() const override { return false; }
    QString costColumn() const override { return pickers::kOtherBillCostColumn; }
    QString noHeadsMessage() const override { return QStringLiteral("没有单据信息。"); }
    QString noLinesMessage() const override { return QStringLiteral("请选择商品明细。"); }
};
