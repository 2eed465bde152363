/*
 * Sets the trade bill editor up for the kind XS and then adapts it.
 */
#include "sales/Unit_SXCHBill.h"

#include <QAction>
#include <QLabel>

TfrmSXCHBill::TfrmSXCHBill(QWidget *parent) : TfrmTradeBillEditor(bills::BillKindId::XS, parent)
{
    // Found by name, so the base constructor must have made the label already.
    findChild<QLabel *>(QStringLiteral("lbEmp"))->setText(QStringLiteral("经  手  人"));
    N5 = Goods().AddOtherBillCommand(QStringLiteral("N5"), QStringLiteral("从其它入库单中选择"), QStringLiteral("RK"));
    N6 = Goods().AddOtherBillCommand(QStringLiteral("N6"), QStringLiteral("从生产入库单中选择"), QStringLiteral("SC"));
}
