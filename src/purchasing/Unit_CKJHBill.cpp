#include "purchasing/Unit_CKJHBill.h"

#include "core/UnitBaseManager.h"

TfrmCKJHBill::TfrmCKJHBill(QWidget *parent) : TfrmBaseBillForm(parent)
{
    using ui::CellKind;
    BillEditorSpec s;
    s.kind = bills::BillKindId::JH;
    s.columns = GoodsColumns();
    s.columns += QList<BillLineColumn>{
        {colPrice, QStringLiteral("单价"), CellKind::Price, 75, true, QStringLiteral("SPPRICE"), true},
        {colQty, QStringLiteral("数量"), CellKind::Count, 65, true, QStringLiteral("SPQTY"), true},
        // Shown as the factor it is whatever the quantity mask: 0.8 reads 0.8.
        {colDiscount, QStringLiteral("折扣"), CellKind::Factor, 50, true, QStringLiteral("JK"), true},
        {colDiscounted, QStringLiteral("折后价"), CellKind::Price, 75, true, QStringLiteral("JKPRICE"), true},
        {colMoney, QStringLiteral("金额"), CellKind::Money, 85, true, QStringLiteral("SPMONEY"), true},
        {colNote, QStringLiteral("备注"), CellKind::Text, 100, true, QStringLiteral("SPNOTE"), false},
        {colCost, QString(), CellKind::Price, -1, false, QStringLiteral("SPINPRICE"), false},
    };
    s.enterSequence = {colQty, colPrice, colDiscount, colDiscounted, colNote};
    s.priceButtonCol = colPrice;
    // The cost amount of a line: its quantity at the warehouse's cost when it was entered.
    s.extraLineValues = [this](int row) {
        auto n = [this, row](int col) { return strGrid->number(col, row).value_or(db::Decimal4()); };
        return goods::LineValues{{QStringLiteral("SPINMONEY"), n(colQty) * n(colCost)}};
    };
    SetBillSpec(s);

    // Handler, warehouse, order; supplier, contact, phone; address, delivery and settlement
    // methods; vehicle, invoice, freight; the memo. Checked in that order: supplier, warehouse.
    AddPartnerBlock(1, QStringLiteral("供应商"), QStringLiteral("请选择供应商。"), 1);
    cbbStock = AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("收货仓库"), QStringLiteral("cbbStock"),
                                 QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
    AddOrderPickField(QStringLiteral("JD"), 0, 2);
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
    AddDiscountEntry();
    AddTotalsFoot();
    AddDiscountFoot(QStringLiteral("应付金额"));

    // Settlement is the receivables' business: nothing settled at the insert, not settled after
    // any save.
}
