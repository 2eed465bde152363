#include "inventory/Unit_SPCKBill.h"

#include "core/Common.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"

#include <QAction>

TfrmSPCKBill::TfrmSPCKBill(QWidget *parent) : TfrmRkBillEditor(inventory::BillKind::CK, parent)
{
    N4->setText(QStringLiteral("从其它入库单中选择"));
    N4->setVisible(true);
    connect(N4, &QAction::triggered, this, &TfrmSPCKBill::N4Click);
}

void TfrmSPCKBill::N4Click()
{
    if (FOpt == otView)
        return;
    if (!inventory::SelectOtherBillLines) {
        TipMsg(QStringLiteral("单据选择窗口暂不可用。"));
        return;
    }
    try {
        if (auto lines = inventory::SelectOtherBillLines(QStringLiteral("RK")))
            FillFromOtherBill(*lines);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmSPCKBill::FillFromOtherBill(const QList<inventory::OtherBillLine> &lines)
{
    strGrid->commitEditor();
    // Every chosen line gets a row: the grid grows when the receipt has more lines than it.
    strGrid->setRowCount(std::max(BillSpec().rowCount, int(lines.size()) + 1) + 1);
    strGrid->clearLines();
    int row = 1;
    for (const auto &l : lines) {
        const QString texts[] = {l.code, l.name, l.kg, l.dw, l.sn, l.pinpai, l.color};
        for (int c = colCode; c <= colColor; ++c)
            strGrid->setCell(c, row, texts[c - colCode].trimmed());
        const std::pair<int, std::optional<db::Decimal4>> numbers[] = {
            {colPrice, l.price}, {colQty, l.qty}, {colMoney, l.money}};
        for (const auto &n : numbers)
            if (n.second)
                strGrid->setNumber(n.first, row, *n.second);
        strGrid->setCell(colNote, row, l.note);
        ++row;
    }
    LinesEdited();
}
