/*
 * Puts the family editor's spare action N4 to use: it gets a caption, is shown and copies RK
 * lines.
 */
#include "inventory/Unit_SPCKBill.h"

#include <QAction>

TfrmSPCKBill::TfrmSPCKBill(QWidget *parent) : TfrmRkBillEditor(bills::BillKindId::CK, parent)
{
    N4->setText(QStringLiteral("从其它入库单中选择"));
    N4->setVisible(true);
    connect(N4, &QAction::triggered, this, &TfrmSPCKBill::N4Click);
}

void TfrmSPCKBill::N4Click()
{
    Goods().PickOtherBillLines(QStringLiteral("RK"));
}
