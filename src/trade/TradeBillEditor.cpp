#include "trade/TradeBillEditor.h"

#include "core/UnitBaseManager.h"
#include "trade/TradeFamily.h"
#include "trade/rules/GoodsBillRules.h"

#include <stdexcept>

using bills::BillKindId;
using trade::Shape;

namespace {

// What sets an editor of the family apart from the others of its shape and side
// (trade/TradeFamily.h).
struct EditorFacts
{
    BillKindId kind;
    bool stockTip;       // the shortage question before a save
    bool costFromStock;  // the lines carry the warehouse's cost as it is now
    // Orders: whether the amount is typed (else it follows price, quantity and discount).
    bool amountTyped;
    // "更多" > a command taking the lines of a bill of this kind (N4); null: none.
    const char *fillFromKind;
    const char *fillFromCaption;
    // What the recent-price button says without a partner; null: the partner's required message.
    const char *pricePartnerText;
};

const EditorFacts kFacts[] = {
    {BillKindId::JH, false, false, true, nullptr, nullptr, nullptr},
    {BillKindId::TH, true, false, true, "JH", "从采购进货单中选择", nullptr},
    {BillKindId::JD, false, false, false, nullptr, nullptr, nullptr},
    {BillKindId::XS, true, true, true, "JH", "从采购进货单中选择", nullptr},
    {BillKindId::XT, false, false, true, "XS", "从销售送货单中选择", "请选择退货客户。"},
    {BillKindId::XD, true, false, true, nullptr, nullptr, nullptr},
};

const EditorFacts &FactsOf(BillKindId kind)
{
    for (const EditorFacts &f : kFacts)
        if (f.kind == kind)
            return f;
    throw std::invalid_argument("a trade bill editor is only for JH, TH, JD, XS, XT and XD bills");
}

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The cost the line carries (hidden, untitled): what a save records as its cost.
BillLineColumn costColumn(int col)
{
    BillLineColumn c = FieldColumn(col, QStringLiteral("SPINPRICE"), -1, false, false);
    c.title.clear();
    return c;
}

} // namespace

TfrmTradeBillEditor::TfrmTradeBillEditor(BillKindId kind, QWidget *parent) : TfrmBaseBillForm(parent)
{
    const EditorFacts &f = FactsOf(kind);
    const trade::Member &m = trade::MemberOf(kind);
    const trade::Side &side = trade::SideOf(m);
    BillEditorSpec s;
    s.kind = kind;
    s.columns = GoodsColumns();
    if (m.shape == Shape::Return) {
        using C = TradeReturnColumns;
        s.columns << FieldColumn(C::colPrice, QStringLiteral("SPPRICE"), 75, true, true)
                  << FieldColumn(C::colQty, QStringLiteral("SPQTY"), 65, true, true)
                  << FieldColumn(C::colMoney, QStringLiteral("SPMONEY"), 85, true, true)
                  << FieldColumn(C::colNote, QStringLiteral("SPNOTE"), 120, true, false, QStringLiteral("备注"));
        s.enterSequence = {C::colQty, C::colPrice, C::colMoney, C::colNote};
        s.priceButtonCol = C::colPrice;
        // A return carries no discount and records no cost: its price is the price after discount.
        s.extraLineValues = [this](int row) {
            const auto price = strGrid->number(C::colPrice, row);
            return goods::LineValues{{QStringLiteral("JK"), db::Decimal4::fromInt(1)},
                                     {QStringLiteral("JKPRICE"), price ? db::Value(*price) : db::Value()},
                                     {QStringLiteral("SPINPRICE"), db::Decimal4()},
                                     {QStringLiteral("SPINMONEY"), db::Decimal4()}};
        };
    } else if (m.shape == Shape::GoodsBill) {
        using C = TradeGoodsBillColumns;
        s.columns << FieldColumn(C::colPrice, QStringLiteral("SPPRICE"), 75, true, true)
                  << FieldColumn(C::colQty, QStringLiteral("SPQTY"), 65, true, true)
                  // Shown as the factor it is whatever the quantity mask: 0.8 reads 0.8.
                  << FieldColumn(C::colDiscount, QStringLiteral("JK"), 50, true, true)
                  << FieldColumn(C::colDiscounted, QStringLiteral("JKPRICE"), 75, true, true)
                  << FieldColumn(C::colMoney, QStringLiteral("SPMONEY"), 85, true, true)
                  << FieldColumn(C::colNote, QStringLiteral("SPNOTE"), 100, true, false, QStringLiteral("备注"))
                  << costColumn(C::colCost);
        s.enterSequence = {C::colQty, C::colPrice, C::colDiscount, C::colDiscounted, C::colNote};
        s.priceButtonCol = C::colPrice;
        // The cost amount of a line: its quantity at the cost it carries.
        s.extraLineValues = [this](int row) {
            auto n = [this, row](int col) { return strGrid->number(col, row).value_or(db::Decimal4()); };
            return goods::LineValues{{QStringLiteral("SPINMONEY"), n(C::colQty) * n(C::colCost)}};
        };
    } else {
        using C = TradeOrderColumns;
        // The quantity delivered so far: kept up to date by the audits, never stored by a save,
        // and shown with the money mask as the order editors always have.
        BillLineColumn done = FieldColumn(C::colDone, QStringLiteral("SPDHQTY"), 70, false, false, text(m.lineDone));
        done.kind = ui::CellKind::Money;
        done.loadOnly = true;
        s.columns << FieldColumn(C::colPrice, QStringLiteral("SPPRICE"), 75, true, true)
                  << FieldColumn(C::colQty, QStringLiteral("SPQTY"), 65, true, true)
                  << FieldColumn(C::colDiscount, QStringLiteral("JK"), 50, true, true)
                  << FieldColumn(C::colDiscounted, QStringLiteral("JKPRICE"), 75, true, true)
                  // A purchase order's amount follows its price, quantity and discount: it is not typed.
                  << FieldColumn(C::colMoney, QStringLiteral("SPMONEY"), 85, f.amountTyped, true) << done
                  << FieldColumn(C::colNote, QStringLiteral("SPNOTE"), 100, true, false, QStringLiteral("备注"))
                  << costColumn(C::colCost);
        // No Enter sequence: Enter moves nothing in an order's grid (in the code column it
        // searches the goods). The cost amount of a line: its quantity at the cost it carries.
        s.extraLineValues = [this](int row) {
            auto n = [this, row](int col) { return strGrid->number(col, row).value_or(db::Decimal4()); };
            return goods::LineValues{{QStringLiteral("SPINMONEY"), n(C::colQty) * n(C::colCost)}};
        };
    }
    s.stockTip = f.stockTip;
    // An order that asks speaks of the quantity ordered.
    if (f.stockTip && m.shape == Shape::Order)
        s.stockTipText = QStringLiteral("商品【%1】的当前订货数量大于该商品的库存数量，是否继续保存该单据？");
    // The sales editors want the customer before goods are picked or scanned.
    s.goodsNeedPartner = m.sales;
    s.pricePartnerText = text(f.pricePartnerText);
    s.costFromStock = f.costFromStock;
    SetBillSpec(s);

    // Handler, warehouse, order (or delivery day); partner, contact, phone; address, delivery and
    // settlement methods; vehicle, invoice, freight; the memo. Checked in that order: partner,
    // warehouse.
    Head().AddPartnerBlock(1, text(side.partner), text(side.partnerMissing), 1);
    cbbStock = Goods().AddWarehouseField(QStringLiteral("CKNAME"), text(m.warehouse), QStringLiteral("cbbStock"),
                                         QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
    if (m.shape == Shape::GoodsBill) {
        // The order the bill advances when it is audited.
        Goods().AddOrderPickField(bills::KindOf(*trade::OrderKindOf(kind)).code, 0, 2);
    } else if (m.shape == Shape::Return) {
        // The frame's order number, recorded only: a return moves no order.
        Goods().edtDBillCode = Head().AddTextField(QStringLiteral("DBILLCODE"), QStringLiteral("订单号码"),
                                                   QStringLiteral("edtDBillCode"), 0, 2);
    } else {
        oDate = Head().AddDateField(QStringLiteral("ODATE"), QStringLiteral("交货日期"), QStringLiteral("oDate"),
                                    QStringLiteral("lbODate"), 0, 2);
    }
    edtShType = Head().AddLookupField(QStringLiteral("SHTYPE"), QStringLiteral("送货方式"), QStringLiteral("edtShType"),
                                      QStringLiteral("lbShType"), 8, 2, 1);
    edtMoneyType = Head().AddLookupField(QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式"),
                                         QStringLiteral("edtMoneyType"), QStringLiteral("lbMoneyType"), 7, 2, 2);
    edtCarNo = Head().AddLookupField(QStringLiteral("CARNO"), QStringLiteral("送货车号"), QStringLiteral("edtCarNo"),
                                     QStringLiteral("lbCarNo"), 9, 3, 0);
    if (m.shape != Shape::Order)
        edtFPCode = Head().AddTextField(QStringLiteral("FPCODE"), QStringLiteral("发票号码"),
                                        QStringLiteral("edtFPCode"), 3, 1);
    // The freight is "运输费用" in every editor of the family, where the lists mostly keep the field
    // table's 物流费用 (trade/TradeBillList.cpp).
    edtWLMoney =
        Head().AddMoneyField(QStringLiteral("WLMONEY"), QStringLiteral("运输费用"), QStringLiteral("edtWLMoney"),
                             QStringLiteral("lbWLMoney"), 3, m.shape == Shape::Order ? 1 : 2);
    Head().PlaceNote(4);
    // A return has no discount on the whole bill: the amount due is the bill's amount.
    if (m.shape != Shape::Return)
        Goods().AddDiscountEntry();
    Head().AddTotalsFoot();
    if (m.shape != Shape::Return)
        Head().AddDiscountFoot(text(side.due));
    if (f.fillFromKind)
        Goods().AddOtherBillCommand(QStringLiteral("N4"), text(f.fillFromCaption), text(f.fillFromKind));

    // Settlement is the receivables' and payables' business, and an order's delivered quantity
    // the audits': nothing of either at the insert, and no save writes them (the kind's store
    // rules).
}
