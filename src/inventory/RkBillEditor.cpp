#include "inventory/RkBillEditor.h"

#include "core/UnitBaseManager.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

TfrmRkBillEditor::TfrmRkBillEditor(bills::BillKindId kind, QWidget *parent) : TfrmBaseBillForm(parent)
{
    const bills::BillKind &k = bills::KindOf(kind);
    const bills::InOutWords &words = k.inOut;
    if (words.type.isEmpty())
        throw std::invalid_argument(k.code.toStdString() +
                                    ": the kind table gives no words of an other receipt or issue (inOut)");
    // An issue asks before it takes more than the warehouse holds.
    const bool issue = !k.lineSteps.empty() && k.lineSteps.front().audit == bills::StockRule::Issue;

    BillEditorSpec s = ValuedStockLines::Spec(kind);
    s.stockTip = issue;
    SetBillSpec(s);

    // Handler (the frame's, row 0 column 0), warehouse, type; partner, contact, phone; address and
    // the frame's memo. The type is checked before the warehouse.
    edtInOutType = Head().AddLookupField(QStringLiteral("INOUTTYPE"), words.type, QStringLiteral("edtInOutType"),
                                         QStringLiteral("lbInOutType"), words.typeList, 0, 2,
                                         QStringLiteral("请选择") + words.type + QStringLiteral("。"));
    lbInOutType = findChild<QLabel *>(QStringLiteral("lbInOutType"));
    cbbStock = Goods().AddWarehouseField(QStringLiteral("CKNAME"), words.warehouse, QStringLiteral("cbbStock"),
                                         QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
    lbStock = findChild<QLabel *>(QStringLiteral("lbStock"));
    Head().AddPartnerBlock(1, QStringLiteral("单位名称"), QString(), 1);
    Head().PlaceNote(2, 1, 2);
    Head().AddTotalsFoot();
}
