#include "sales/SalesGoodsReports.h"

#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "core/rules/PrintKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "sales/rules/ProfitReports.h"

#include <QHash>

#include <array>
#include <functional>
#include <future>

namespace {

using sales::periodreports::Granularity;

struct Member
{
    const char *form, *caption;
    db::Query Tdm::*query;
    const char *dateTitle, *qtyTitle, *rights, *error;
    int printKind;
    TReportSpec::Preset preset;
    bool openOnYear;
};

const Member &memberOf(Granularity g)
{
    static const Member members[] = {
        {"frmDaySale", "每日商品送货统计", &Tdm::fdDaySale, "业务日期", "总送货数量", "mmDaySaleReport",
         "生成每日送货统计报表错误：", int(btDaySale), TReportSpec::Preset::None, false},
        {"frmMonthSale", "每月商品送货统计", &Tdm::fdMonthSale, "月份", "送货总数量", "mmMonthSaleReport",
         "生成每月送货统计报表错误：", int(btMonthSale), TReportSpec::Preset::Month, false},
        {"frmYearSale", "年终销售报表", &Tdm::fdYearSale, "年份", "送货总数量", "mmYearSaleReport",
         "生成年终送货统计报表错误：", int(btYearSale), TReportSpec::Preset::Year, true},
    };
    return members[int(g)];
}

// The texts shown beside the totals, by goods key: SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR,
// SPSN; and each goods' place in the order of the codes. One set per data-module query, read by
// its calculated fields (the grid, the footer, export and printing all read the query); a run
// replaces it.
constexpr int kTextCount = 7;
const char *const kTextFields[kTextCount] = {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPPINPAI", "SPCOLOR", "SPSN"};
struct GoodsTexts
{
    QHash<int, std::array<QString, kTextCount>> texts;
    QHash<int, int> places;
};

// The set of a query, held by the query itself (a child object): it lives and goes with the
// query and its calculated fields, whichever window runs the report, and a query made later in
// another data module starts without one.
class TextsOfQuery : public QObject
{
public:
    using QObject::QObject;
    std::shared_future<GoodsTexts> texts;
};

TextsOfQuery &textsOf(db::Query *query)
{
    for (QObject *child : query->children())
        if (auto *t = dynamic_cast<TextsOfQuery *>(child))
            return *t;
    auto *t = new TextsOfQuery(query);
    for (int i = 0; i < kTextCount; ++i)
        query->addCalcField(QString::fromLatin1(kTextFields[i]), db::FieldType::Text,
                            [t, i](const db::DataSet &ds, int row) -> db::Value {
                                // A failed read is told by the run; a row shows no texts then.
                                try {
                                    if (!t->texts.valid())
                                        return db::Value();
                                    const auto &texts = t->texts.get().texts;
                                    const auto it = texts.constFind(ds.value(row, QStringLiteral("GOODSID")).asInt());
                                    return it == texts.constEnd() ? db::Value() : db::Value(it->at(size_t(i)));
                                } catch (...) {
                                    return db::Value();
                                }
                            });
    return *t;
}

GoodsTexts readTexts(db::Connection &conn)
{
    GoodsTexts out;
    db::Query q(conn, sales::periodreports::GoodsTextsSql());
    q.open();
    for (int r = 0; r < q.recordCount(); ++r) {
        std::array<QString, kTextCount> x;
        for (int i = 0; i < kTextCount; ++i)
            x[size_t(i)] = q.value(r, i + 1).asString();
        const int key = q.value(r, 0).asInt();
        out.texts.insert(key, x);
        out.places.insert(key, r);
    }
    return out;
}

// Runs the report (`run`, the frame's run) with the query's rows put in their order as soon as
// they are fetched, before the grid, the footer or printing reads them; gives the failure to
// order them, if any.
QString runOrdered(db::Query *query, QObject *context, const std::function<std::vector<int>()> &order,
                   const std::function<void()> &run)
{
    QString error;
    const QMetaObject::Connection ordering = QObject::connect(query, &db::DataSet::opened, context, [&] {
        try {
            query->setRowOrder(order());
        } catch (const std::exception &e) {
            error = ExceptionText(e);
        }
    });
    run();
    QObject::disconnect(ordering);
    return error;
}

} // namespace

TReportSpec TfrmSalesByGoods::Spec(Granularity g)
{
    const Member &m = memberOf(g);
    const reports::ReportStatement st = sales::periodreports::TotalsStatement(g);
    TReportSpec s;
    s.formName = QString::fromLatin1(m.form);
    s.caption = QString::fromUtf8(m.caption);
    s.query = dm ? &(dm->*m.query) : nullptr;
    TakeStatement(s, st);
    if (g != Granularity::Day) {
        // The customer and the handler come from their pickers only.
        s.filters.filters[0].typing = false;
        s.filters.filters[1].typing = false;
    }
    s.preset = m.preset;
    s.openOnYear = m.openOnYear;
    s.notes = {QStringLiteral("统计已审核和未审核的送货单（可用审核状态筛选），不含销售退货")};
    fields::Apply(s, {{"DDATE", m.dateTitle}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW", "计量单位"},
                      {"SPPINPAI", "品牌名称"}, {"SPCOLOR", "颜色名称"}, {"SPSN"}, {"SPQTY", m.qtyTitle},
                      {"SPMONEY", "商品总金额"}});
    s.autoColWidth = true;
    s.table = QStringLiteral("ZLSPINFO");
    s.captionTables = {{QStringLiteral("ZLSPINFO"), QString()}};
    s.rightsKey = QString::fromLatin1(m.rights);
    s.errorPrefix = QString::fromUtf8(m.error);
    s.printKind = m.printKind;
    return s;
}

TfrmSalesByGoods::TfrmSalesByGoods(Granularity g, QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(Spec(g));
    if (ReportSpec().query)
        textsOf(ReportSpec().query);
}

TfrmSalesByGoods::~TfrmSalesByGoods() = default;

void TfrmSalesByGoods::RefreshRecord()
{
    db::Query *query = ReportSpec().query;
    if (!query || !dm)
        return;
    TextsOfQuery &t = textsOf(query);
    try {
        db::Connection *side = &m_side.openOn(dm->fdCon.params());
        // Read beside the totals; the first row shown waits for them.
        t.texts = std::async(std::launch::async, [side] { return readTexts(*side); }).share();
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
        return;
    }
    // The totals come as the database grouped them, then by period and goods code.
    const QString orderError = runOrdered(
        query, this, [query, &t] { return sales::periodreports::RowOrder(*query, t.texts.get().places); },
        [this] { TfrmBaseQueryManager::RefreshRecord(); });
    try {
        t.texts.wait();
        t.texts.get();
    } catch (const std::exception &e) {
        query->close();
        ShowRunError(ExceptionText(e));
        return;
    }
    if (!orderError.isEmpty()) {
        query->close();
        ShowRunError(orderError);
    }
}

TfrmDaySale::TfrmDaySale(QWidget *parent) : TfrmSalesByGoods(Granularity::Day, parent) {}

TfrmMonthSale::TfrmMonthSale(QWidget *parent) : TfrmSalesByGoods(Granularity::Month, parent) {}

TfrmYearSale::TfrmYearSale(QWidget *parent) : TfrmSalesByGoods(Granularity::Year, parent) {}

// ---- Profit ------------------------------------------------------------------------------------

namespace {

// What the two profit windows share: the statement, columns as wide as their content, the
// captions and the column dialog of one table, and no printing.
TReportSpec profitSpec(const char *formName, const char *caption, db::Query Tdm::*query,
                       const reports::ReportStatement &st, const QString &table)
{
    TReportSpec s;
    s.formName = QString::fromLatin1(formName);
    s.caption = QString::fromUtf8(caption);
    s.query = dm ? &(dm->*query) : nullptr;
    TakeStatement(s, st);
    s.autoColWidth = true;
    s.table = table;
    s.captionTables = {{table, QString()}};
    s.printKind = -1;
    return s;
}

} // namespace

TReportSpec TfrmBillLRSum::Spec()
{
    TReportSpec s = profitSpec("frmBillLRSum", "整张销售送货单利润统计", &Tdm::fdBillLR, sales::profit::BillStatement(),
                               QStringLiteral("BUSBILL"));
    s.notes = {QStringLiteral("提醒：未审核单据不在统计范围内"), QStringLiteral("利润=应收金额-成本金额")};
    // Every amount of a bill is summed.
    fields::Apply(s, {{"BILLCODE"}, {"DDATE"}, {"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"}, {"BILLMAN"},
                      {"BILLMONEY"}, fields::Column("YHMONEY").summed(),
                      fields::Column("YSMONEY", "应收金额").summed(), {"SPINMONEY"}, {"MYMONEY", "整单利润"}});
    s.rightsKey = QStringLiteral("mmBillLR");
    s.errorPrefix = QStringLiteral("生成送货单利润报表错误：");
    return s;
}

TfrmBillLRSum::TfrmBillLRSum(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(Spec());
}

void TfrmBillLRSum::RefreshRecord()
{
    db::Query *query = ReportSpec().query;
    if (!query)
        return;
    // The deliveries come as the database totalled them, then by date and bill code.
    const QString error = runOrdered(
        query, this, [query] { return sales::profit::BillRowOrder(*query); },
        [this] { TfrmBaseQueryManager::RefreshRecord(); });
    if (!error.isEmpty()) {
        query->close();
        ShowRunError(error);
    }
}

TReportSpec TfrmSpLR::Spec()
{
    TReportSpec s = profitSpec("frmSpLR", "商品利润明细", &Tdm::fdSPLR, sales::profit::LineStatement(),
                               QStringLiteral("ZLSPINFO"));
    s.notes = {QStringLiteral("未审核单据不在统计范围内")};
    // The prices and the discount are shown as the statement gives them, without the price mask.
    fields::Apply(s, {{"DDATE"}, {"BILLCODE"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW", "计量单位"},
                      {"SPPINPAI", "品牌名称"}, {"SPCOLOR", "颜色名称"}, {"SPSN"}, {"SPQTY", "送货数量"},
                      fields::Column("SPPRICE", "商品单价").plain(), fields::Column("JK").plain(),
                      fields::Column("JKPRICE", "折后单价").plain(), {"SPMONEY", "送货金额"},
                      fields::Column("MYPRICE").plain(), {"SPINMONEY"}, {"MYMONEY", "商品利润"},
                      {"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"}, {"BILLMAN"}});
    s.rightsKey = QStringLiteral("mmSpLR");
    s.errorPrefix = QStringLiteral("生成商品利润明细出错：");
    return s;
}

TfrmSpLR::TfrmSpLR(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(Spec());
}
