/*
 * Sets the product bill editor up for kind ZZ, valued by its lines like the BOM editor, but with a
 * warehouse caption, "所在仓库", where that one passes an empty text.
 */
#include "production/Unit_SpZZBill.h"

TfrmSpZZBill::TfrmSpZZBill(QWidget *parent)
    : TfrmProductBillEditor(
          {bills::BillKindId::ZZ, Valued::ByLines, QStringLiteral("所需数量"), QStringLiteral("所在仓库"),
           QStringLiteral("表格中的物料资料填写不完整。如：数量、单价、所在仓库 等信息"),
           QStringLiteral("说明：上面为成品信息，表格部份为成品所需的物料配件信息"), QStringLiteral("所需数量合计"),
           GoodsBlockCaptions{QStringLiteral("组装数量"), QStringLiteral("成本单价"), QStringLiteral("成本金额"),
                              QStringLiteral("RK"), QStringLiteral("计量单位")},
           {87, 108, 73, 101, 40, 56, 57, 67, 67, 63, 79, 44}},
          parent)
{
}
