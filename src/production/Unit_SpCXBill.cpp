/*
 * Sets the product bill editor up for kind CX, with a receiving warehouse on the lines. It is
 * valued by price, unlike the BOM and assembly editors, which are valued by their lines.
 */
#include "production/Unit_SpCXBill.h"

TfrmSpCXBill::TfrmSpCXBill(QWidget *parent)
    : TfrmProductBillEditor(
          {bills::BillKindId::CX, Valued::ByPrice, QStringLiteral("拆卸数量"), QStringLiteral("收货仓库"),
           QStringLiteral("表格中的物料资料填写不完整。如：数量、单价、收货仓库 等信息"),
           QStringLiteral("说明：上面为成品信息，表格部份为成品拆散后的物料配件信息"), QStringLiteral("拆卸数量合计"),
           GoodsBlockCaptions{QStringLiteral("产品数量"), QStringLiteral("单价"), QStringLiteral("金额"),
                              QStringLiteral("RK"), QStringLiteral("计量单位")},
           {71, 99, 81, 101, 38, 55, 53, 55, 59, 64, 87, 68}},
          parent)
{
}
