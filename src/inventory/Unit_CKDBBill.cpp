#include "inventory/Unit_CKDBBill.h"

#include "core/MsgBox.h"
#include "core/UnitBaseManager.h"
#include "inventory/rules/TransferRules.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCKDBBill::TfrmCKDBBill(QWidget *parent) : TfrmBaseBillForm(parent)
{
    BillEditorSpec s = ValuedStockLines::Spec(bills::BillKindId::DB);
    s.priceCol = colPrice;
    s.qtyCol = colQty;
    s.amountCol = colMoney;
    // The source gives the goods: the shortage question asks about it.
    s.stockTip = true;
    SetBillSpec(s);

    // Handler (the frame's, row 0 column 0), source, target; the frame's memo on row 3. The
    // target is declared first because a save asks for it first.
    cbbInStock =
        Goods().AddWarehouseField(QStringLiteral("INCK"), QStringLiteral("调入仓库"), QStringLiteral("cbbInStock"),
                                  QStringLiteral("Label1"), 0, 2, QStringLiteral("请选择调入仓库"));
    cbbOutStock =
        Goods().AddWarehouseField(QStringLiteral("OUTCK"), QStringLiteral("调出仓库"), QStringLiteral("cbbOutStock"),
                                  QStringLiteral("Label6"), 0, 1, QStringLiteral("请选择调出仓库"));
    Label1 = findChild<QLabel *>(QStringLiteral("Label1"));
    Label6 = findChild<QLabel *>(QStringLiteral("Label6"));
    // Two short lists beside the handler: the three fields share the width, and the two head rows
    // stay together.
    for (int c : {1, 3, 5})
        HeadLayout->setColumnStretch(c, 1);
    HeadLayout->setRowStretch(4, 1);
    Panel2->setMinimumHeight(0);   // the head's two rows leave the room to the lines
    Head().AddTotalsFoot();
    Goods().SetPickCheck([this] { return CanPickGoods(); });
}

void TfrmCKDBBill::FormShow()
{
    TfrmBaseBillForm::FormShow();
    cbbOutStock->setFocus();
}

QString TfrmCKDBBill::WarehouseName() const
{
    return cbbOutStock->currentText().trimmed();
}

void TfrmCKDBBill::dropDown(TDropDownComboBox *box)
{
    box->setFocus();
    if (box->isVisible())
        box->showPopup();   // fills the list through its drop-down signal
    else
        Goods().FillCkInfo(box);
}

bool TfrmCKDBBill::CanPickGoods()
{
    const QString tip = QStringLiteral("友情提示");
    if (cbbOutStock->currentText().trimmed().isEmpty()) {
        TipMsg(QStringLiteral("请选择调出仓库。"), tip);
        dropDown(cbbOutStock);
        return false;
    }
    if (cbbInStock->currentText().trimmed().isEmpty()) {
        TipMsg(QStringLiteral("请选择调入仓库。"), tip);
        dropDown(cbbInStock);
        return false;
    }
    return true;
}

void TfrmCKDBBill::CheckHeadInput()
{
    // The lines as the rules see them: every row with goods and a quantity. A quantity that is not
    // a number is left to the line checks that follow.
    std::vector<inventory::TransferLineQty> lines;
    std::vector<int> rows;
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (strGrid->isBlank(colCode, r))
            continue;
        const auto qty = strGrid->number(colQty, r);
        if (!qty)
            continue;
        lines.push_back({strGrid->lineNo(r), strGrid->cell(colCode, r).trimmed(), *qty});
        rows.push_back(r);
    }
    const auto fault = inventory::CheckTransfer(cbbOutStock->currentText(), cbbInStock->currentText(), lines);
    if (!fault)
        return;
    WarnMsg(fault->message);
    if (fault->kind == inventory::TransferFault::Kind::SameWarehouse) {
        dropDown(cbbOutStock);
    } else {
        strGrid->setFocus();
        strGrid->setCurrentCell(colQty, rows[size_t(fault->line)]);
    }
    Abort();
}
