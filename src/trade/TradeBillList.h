// The list family of the trade bills: TfrmTradeBillList, the base of the six purchasing and sales
// lists "采购进货管理" (purchasing/Unit_CKJH.h), "采购退货管理", "采购订货单管理", "销售送货单管理"
// (sales/Unit_SXCH.h), "销售退货单管理" and "客户订货单管理".
//
// A list of the family is made from its kind: the kind's row gives tables, BILLTYPE, captions,
// rights, editor, printing and audit; the family's facts (trade/TradeFamily.h) its shape, side and
// warehouse, from which its columns, search fields and line columns follow by field (their
// captions, masks and footer sums are the field table's, core/rules/Fields.h, but where the family
// says otherwise); the list's own row of the family's table the few things only it does. Beyond
// the frame the family adds the outstanding amount NOGET of the goods-bill lists (the rules'
// function, summed over the whole search), the settlement filters "已结算单据" / "未结算单据" of the
// receipt and delivery lists, and the kind's own notice when no bill is current for an audit or
// un-audit. Order lists declare their completion (the frame's filters "已完成订单" / "未完成订单",
// green rows and the progress text DHState).
#pragma once

#include "core/UnitBaseDataManager.h"

class QRadioButton;

class TfrmTradeBillList : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    // Settlement filters: "已结算单据" here, "未结算单据" in the frame's btnNoOver (which only
    // order lists use otherwise); null in the lists without them.
    QRadioButton *btnOvered = nullptr;

protected:
    // kind: one of JH, TH, JD, XS, XT, XD; any other throws std::invalid_argument.
    TfrmTradeBillList(bills::BillKindId kind, QWidget *parent);
    QString ExtraCondition(SqlParams &params) const override;
};
