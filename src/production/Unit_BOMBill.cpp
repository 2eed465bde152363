/*
 * Sets the product bill editor up for kind BOM, valued by its lines. The warehouse caption is
 * empty, and the closing list has eleven numbers where the assembly and disassembly editors pass
 * twelve.
 */
#include "production/Unit_BOMBill.h"

TfrmBOMBill::TfrmBOMBill(QWidget *parent)
    : TfrmProductBillEditor(
          {bills::BillKindId::BOM, Valued::ByLines, QStringLiteral("所需数量"), QString(),
           QStringLiteral("表格中的物料资料填写不完整。如：数量、单价等商品信息"),
           QStringLiteral("说明：BOM物料单反映了产品与物料配件之间的所需关系，可应用于产品组装与拆卸单中"),
           QStringLiteral("所需数量合计"),
           GoodsBlockCaptions{QStringLiteral("产品数量"), QStringLiteral("成本单价"), QStringLiteral("成本金额"),
                              QStringLiteral("RK"), QStringLiteral("单位")},
           {80, 99, 81, 69, 63, 62, 58, 71, 70, 81, 106}},
          parent)
{
}
