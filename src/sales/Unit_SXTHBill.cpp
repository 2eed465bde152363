#include "sales/Unit_SXTHBill.h"

#include "core/UnitBaseManager.h"

#include <QAction>

TfrmSXTHBill::TfrmSXTHBill(QWidget *parent) : TfrmBaseBillForm(parent)
{
    using ui::CellKind;
    BillEditorSpec s;
    s.kind = bills::BillKindId::XT;
    s.columns = GoodsColumns();
    s.columns += QList<BillLineColumn>{
        {colPrice, QStringLiteral("单价"), CellKind::Price, 75, true, QStringLiteral("SPPRICE"), true},
        {colQty, QStringLiteral("数量"), CellKind::Count, 65, true, QStringLiteral("SPQTY"), true},
        {colMoney, QStringLiteral("金额"), CellKind::Money, 85, true, QStringLiteral("SPMONEY"), true},
        {colNote, QStringLiteral("备注"), CellKind::Text, 120, true, QStringLiteral("SPNOTE"), false},
    };
    s.enterSequence = {colQty, colPrice, colMoney, colNote};
    s.priceButtonCol = colPrice;
    s.goodsNeedPartner = true;
    s.pricePartnerText = QStringLiteral("请选择退货客户。");
    // A return carries no discount and records no cost: its price is the price after discount.
    s.extraLineValues = [this](int row) {
        const auto price = strGrid->number(colPrice, row);
        return goods::LineValues{{QStringLiteral("JK"), db::Decimal4::fromInt(1)},
                                 {QStringLiteral("JKPRICE"), price ? db::Value(*price) : db::Value()},
                                 {QStringLiteral("SPINPRICE"), db::Decimal4()},
                                 {QStringLiteral("SPINMONEY"), db::Decimal4()}};
    };
    SetBillSpec(s);

    AddPartnerBlock(1, QStringLiteral("客户名称"), QStringLiteral("请选择客户。"), 1);
    cbbStock = AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("收货仓库"), QStringLiteral("cbbStock"),
                                 QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
    // The frame's order number, recorded only: a return moves no order.
    edtDBillCode = AddTextField(QStringLiteral("DBILLCODE"), QStringLiteral("订单号码"), QStringLiteral("edtDBillCode"),
                                0, 2);
    edtShType = AddLookupField(QStringLiteral("SHTYPE"), QStringLiteral("送货方式"), QStringLiteral("edtShType"),
                               QStringLiteral("lbShType"), 8, 2, 1);
    edtMoneyType = AddLookupField(QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式"),
                                  QStringLiteral("edtMoneyType"), QStringLiteral("lbMoneyType"), 7, 2, 2);
    edtCarNo = AddLookupField(QStringLiteral("CARNO"), QStringLiteral("送货车号"), QStringLiteral("edtCarNo"),
                              QStringLiteral("lbCarNo"), 9, 3, 0);
    edtFPCode = AddTextField(QStringLiteral("FPCODE"), QStringLiteral("发票号码"), QStringLiteral("edtFPCode"), 3, 1);
    edtWLMoney = AddMoneyField(QStringLiteral("WLMONEY"), QStringLiteral("运输费用"), QStringLiteral("edtWLMoney"),
                               QStringLiteral("lbWLMoney"), 3, 2);
    PlaceNote(4);
    AddTotalsFoot();
    AddOtherBillCommand(QStringLiteral("N4"), QStringLiteral("从销售送货单中选择"), QStringLiteral("XS"));

    // No discount on the whole bill: the amount receivable is the bill's amount.
}
