#include "trade/TradeBillList.h"

#include "core/Types.h"
#include "core/rules/Fields.h"
#include "platform/db/Query.h"
#include "trade/TradeFamily.h"
#include "trade/rules/GoodsBillRules.h"

#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <stdexcept>

using bills::BillKindId;
using fields::Column;
using trade::Shape;

namespace {

// What sets a list of the family apart from the others of its shape and side.
struct ListFacts
{
    BillKindId kind;
    // The goods' texts between name and quantity on the line grid, in the list's order.
    const char *goodsTexts;
    bool lineNumbers;  // the line grid starts with the line number
    bool lineFooter;   // the line grid sums its quantities and amounts
    // Captions of its own (null: the field table's): the freight WLMONEY, the invoice FPCODE, the
    // line memo SPNOTE.
    const char *freight;
    const char *invoice;
    const char *lineNote;
    bool showsBillType;  // the bill type after the freight
    bool noteBeforeDue;  // an order's memo before its amount due
};

const ListFacts kFacts[] = {
    {BillKindId::JH, "SPKG SPDW SPSN SPPINPAI SPCOLOR", true, false, "物流运费", nullptr, nullptr, false, false},
    {BillKindId::TH, "SPKG SPDW SPSN SPCOLOR SPPINPAI", true, false, nullptr, nullptr, "备注", false, false},
    {BillKindId::JD, "SPKG SPDW SPSN SPPINPAI SPCOLOR", true, true, nullptr, nullptr, nullptr, false, false},
    {BillKindId::XS, "SPKG SPDW SPPINPAI SPCOLOR SPSN", false, true, "运输费用", "发票编码", nullptr, true, false},
    {BillKindId::XT, "SPKG SPSN SPDW SPPINPAI SPCOLOR", true, false, nullptr, nullptr, nullptr, false, false},
    {BillKindId::XD, "SPKG SPDW SPPINPAI SPCOLOR SPSN", true, true, nullptr, nullptr, nullptr, false, true},
};

const ListFacts &FactsOf(BillKindId kind)
{
    for (const ListFacts &f : kFacts)
        if (f.kind == kind)
            return f;
    throw std::invalid_argument("a trade bill list is only for JH, TH, JD, XS, XT and XD bills");
}

// Where the family's lists differ from the field table on purpose, each list showing what its
// operators have always read there:
// - every amount and quantity of a trade bill is summed in the footer (the table sums only some);
// - the order a bill was taken from is "订单号" (the table's 订单号码), in the columns and the
//   search fields alike;
// - the discount factor JK takes the quantity mask on the line grid, where it reads as the factor
//   it is (0.85) rather than as a price;
// - the receipt, delivery and return lists title a line's unit "计量单位" and brand "品牌名称";
// - a few captions of one list (the facts above): the freight WLMONEY is "物流运费" in the receipt
//   list and "运输费用" in the delivery list (the table's 物流费用 in the others), the delivery
//   list's invoice "发票编码", the purchase return's line memo "备注".
Column summed(const char *field, const char *caption = nullptr)
{
    return Column(field, caption).summed();
}
const char *const kOrderNumber = "订单号";
Column discount()
{
    return Column("JK").maskedAs(fields::Kind::Count);
}
const char *goodsBillTextCaption(const QString &field)
{
    return field == QLatin1String("SPDW") ? "计量单位" : field == QLatin1String("SPPINPAI") ? "品牌名称" : nullptr;
}

QList<Column> headColumns(const trade::Member &m, const trade::Side &side, const ListFacts &f)
{
    const bool order = m.shape == Shape::Order;
    QList<Column> c{{"BILLCODE"}, {"DDATE"}};
    if (order)
        c << Column("ODATE");
    c << Column("BILLMAN") << Column("CUSCODE", side.partnerCode) << Column("CUSNAME", side.partner)
      << Column("CUSADDR") << Column("CUSPHONE") << Column("CUSMAN");
    if (!order)
        c << Column("DBILLCODE", kOrderNumber);
    c << Column("BILLMONEY") << Column("BILLQTY");
    const Column due = summed("YSMONEY", side.due);
    switch (m.shape) {
    case Shape::GoodsBill:
        c << summed("YHMONEY") << due << Column("GETEDMONEY", side.settled) << Column("BILLNOTE");
        break;
    case Shape::Return:
        c << Column("BILLNOTE");
        break;
    case Shape::Order:
        c << summed("BILLDHQTY", side.orderDone);
        if (f.noteBeforeDue)
            c << Column("BILLNOTE") << due;
        else
            c << due << Column("BILLNOTE");
        break;
    }
    c << Column("ISSH") << Column("ISPRINT") << Column("OPERMAN") << Column("INPUTDATE") << Column("LASTDATE");
    if (!order)
        c << Column("FPCODE", f.invoice);
    c << Column("SHMAN") << Column("MONEYTYPE") << Column("SHTYPE") << summed("WLMONEY", f.freight);
    if (f.showsBillType)
        c << Column("BILLTYPE");
    if (m.shape == Shape::GoodsBill)
        c << Column("ISOVER");
    c << Column("MYBILLCODE") << Column("CARNO") << Column("CKNAME", m.warehouse);
    switch (m.shape) {
    case Shape::GoodsBill:
        c << Column("NOGET");
        break;
    case Shape::Return:
        c << Column("GETEDMONEY", "已退金额") << Column("NOGET", "未退金额");
        break;
    case Shape::Order:
        // An order's progress closes its row.
        c << summed("YHMONEY") << Column("DHState");
        break;
    }
    return c;
}

QList<Column> searchFields(const trade::Member &m, const trade::Side &side)
{
    QList<Column> s{{"CKNAME"},   {"BILLCODE"},
                    {"BILLMAN"},  Column("CUSNAME", side.partnerSought),
                    Column("CUSCODE", side.partnerCode), {"CUSMAN"},
                    {"CUSPHONE"}, {"CUSADDR"}};
    if (m.shape != Shape::Order)
        s << Column("DBILLCODE", kOrderNumber);
    return s << Column("MYBILLCODE") << Column("SHTYPE") << Column("CARNO") << Column("BILLNOTE")
             << Column("MONEYTYPE");
}

QList<Column> lineColumns(const trade::Member &m, const ListFacts &f)
{
    QList<Column> c;
    if (f.lineNumbers)
        c << Column("SH");
    c << Column("SPCODE") << Column("SPNAME");
    for (const QString &t : QString::fromLatin1(f.goodsTexts).split(QLatin1Char(' ')))
        c << Column(t, m.shape == Shape::Order ? QString() : QString::fromUtf8(goodsBillTextCaption(t)));
    c << Column("SPQTY") << Column("SPPRICE");
    if (m.shape != Shape::Return)
        c << discount() << Column("JKPRICE");
    c << Column("SPMONEY");
    if (m.shape == Shape::Order)
        c << Column("SPDHQTY", m.lineDone);
    return c << Column("SPNOTE", f.lineNote);
}

TBillListSpec listSpec(BillKindId kind)
{
    const trade::Member &m = trade::MemberOf(kind);
    const trade::Side &side = trade::SideOf(m);
    const ListFacts &f = FactsOf(kind);
    TBillListSpec s;
    s.kind = kind;
    fields::Apply(s, headColumns(m, side, f));
    s.searchFields = fields::Columns<TFieldObj>(searchFields(m, side));
    ApplyLineFields(s, lineColumns(m, f), f.lineFooter ? fields::Footer::Table : fields::Footer::None);
    if (m.shape == Shape::Order)
        s.orderCompletion = TOrderCompletion();
    // The outstanding amount of goods bills and returns is the rules' function, summed over the
    // whole search.
    if (bills::KindOf(kind).headTable == QLatin1String("BUSBILL"))
        s.sumExpressions.insert(QStringLiteral("NOGET"), trade::OutstandingAmountSql());
    return s;
}

} // namespace

TfrmTradeBillList::TfrmTradeBillList(BillKindId kind, QWidget *parent) : TfrmBaseDataManager(parent)
{
    SetBillListSpec(listSpec(kind));
    if (BillSpec().sumExpressions.contains(QStringLiteral("NOGET")) && BillSpec().query)
        BillSpec().query->addCalcField(QStringLiteral("NOGET"), db::FieldType::Decimal,
                                       [](const db::DataSet &ds, int row) {
                                           const int due = ds.fieldIndex(QStringLiteral("YSMONEY"));
                                           const int got = ds.fieldIndex(QStringLiteral("GETEDMONEY"));
                                           if (due < 0)
                                               return db::Value();
                                           return trade::OutstandingAmount(
                                               ds.value(row, due), got < 0 ? db::Value() : ds.value(row, got));
                                       });
    if (trade::MemberOf(kind).shape == Shape::GoodsBill) {
        // With the state buttons one exclusive set: either searches the audited bills, and its
        // condition holds for every search while it is chosen ("刷新" included).
        btnOvered = new QRadioButton(QStringLiteral("已结算单据"), RadioGroup1);
        btnOvered->setObjectName(QStringLiteral("btnOvered"));
        btnNoOver = new QRadioButton(QStringLiteral("未结算单据"), RadioGroup1);
        btnNoOver->setObjectName(QStringLiteral("btnNoOver"));
        RadioGroup1->layout()->addWidget(btnOvered);
        RadioGroup1->layout()->addWidget(btnNoOver);
        connect(btnOvered, &QRadioButton::clicked, this, &TfrmTradeBillList::btnShedClick);
        connect(btnNoOver, &QRadioButton::clicked, this, &TfrmTradeBillList::btnShedClick);
    }
}

QString TfrmTradeBillList::ExtraCondition(SqlParams &params) const
{
    if (!btnOvered)
        return TfrmBaseDataManager::ExtraCondition(params);
    if (btnOvered->isChecked())
        return QStringLiteral(" AND IsOver = TRUE ");
    if (btnNoOver && btnNoOver->isChecked())
        return QStringLiteral(" AND IsOver = FALSE ");
    return {};
}
