#include "purchasing/Unit_CKJHDBill.h"

#include "core/UnitBaseManager.h"

TfrmCKJHDBill::TfrmCKJHDBill(QWidget *parent) : TfrmBaseBillForm(parent)
{
    using ui::CellKind;
    BillEditorSpec s;
    s.kind = bills::BillKindId::JD;
    s.columns = GoodsColumns();
    s.columns += QList<BillLineColumn>{
        {colPrice, QStringLiteral("单价"), CellKind::Price, 75, true, QStringLiteral("SPPRICE"), true},
        {colQty, QStringLiteral("数量"), CellKind::Count, 65, true, QStringLiteral("SPQTY"), true},
        {colDiscount, QStringLiteral("折扣"), CellKind::Factor, 50, true, QStringLiteral("JK"), true},
        {colDiscounted, QStringLiteral("折后价"), CellKind::Price, 75, true, QStringLiteral("JKPRICE"), true},
        // An order's amount follows its price, quantity and discount: it is not typed.
        {colMoney, QStringLiteral("金额"), CellKind::Money, 85, false, QStringLiteral("SPMONEY"), true},
        {colArrived, QStringLiteral("收货数量"), CellKind::Money, 70, false, QStringLiteral("SPDHQTY"), false, true},
        {colNote, QStringLiteral("备注"), CellKind::Text, 100, true, QStringLiteral("SPNOTE"), false},
        {colCost, QString(), CellKind::Price, -1, false, QStringLiteral("SPINPRICE"), false},
    };
    // No Enter sequence: Enter moves nothing in an order's grid (in the code column it searches
    // the goods). The cost amount of a line: its quantity at the warehouse's cost.
    s.extraLineValues = [this](int row) {
        auto n = [this, row](int col) { return strGrid->number(col, row).value_or(db::Decimal4()); };
        return goods::LineValues{{QStringLiteral("SPINMONEY"), n(colQty) * n(colCost)}};
    };
    SetBillSpec(s);

    AddPartnerBlock(1, QStringLiteral("供应商"), QStringLiteral("请选择供应商。"), 1);
    cbbStock = AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("收货仓库"), QStringLiteral("cbbStock"),
                                 QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
    oDate = AddDateField(QStringLiteral("ODATE"), QStringLiteral("交货日期"), QStringLiteral("oDate"),
                         QStringLiteral("lbODate"), 0, 2);
    edtShType = AddLookupField(QStringLiteral("SHTYPE"), QStringLiteral("送货方式"), QStringLiteral("edtShType"),
                               QStringLiteral("lbShType"), 8, 2, 1);
    edtMoneyType = AddLookupField(QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式"),
                                  QStringLiteral("edtMoneyType"), QStringLiteral("lbMoneyType"), 7, 2, 2);
    edtCarNo = AddLookupField(QStringLiteral("CARNO"), QStringLiteral("送货车号"), QStringLiteral("edtCarNo"),
                              QStringLiteral("lbCarNo"), 9, 3, 0);
    edtWLMoney = AddMoneyField(QStringLiteral("WLMONEY"), QStringLiteral("运输费用"), QStringLiteral("edtWLMoney"),
                               QStringLiteral("lbWLMoney"), 3, 1);
    PlaceNote(4);
    AddDiscountEntry();
    AddTotalsFoot();
    AddDiscountFoot(QStringLiteral("应付金额"));

    // Nothing received at the insert; afterwards only the receipts' audits move it.
}
