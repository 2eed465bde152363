// The six lists of purchasing and sales on a real account set: what each shows (its kind, columns,
// the outstanding amount and its footer, its own filters), a purchase receipt audited, refused
// deletion and un-audited from its list while its order's progress text and colour follow in the
// order list (whose progress shows in the first view), the settlement filters, the rights of the
// audit command, how the main menu, the editor and printing are reached, and the footer totals
// after quick audit, print and refresh cycles.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/Rights.h"
#include "core/rules/BillStore.h"
#include "platform/db/Query.h"
#include "purchasing/PurchasingRegistry.h"
#include "purchasing/Unit_CKJH.h"
#include "purchasing/Unit_CKJHD.h"
#include "purchasing/Unit_CKTH.h"
#include "sales/SalesRegistry.h"
#include "sales/Unit_SXCH.h"
#include "sales/Unit_SXCHD.h"
#include "sales/Unit_SXTH.h"
#include "support/Screenshot.h"
#include "support/rules/Values.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QToolButton>
#include <memory>

namespace {

using bills::BillKindId;

using lztest::D;

class TradeListsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        strUserName = "张三";
        wireAudits();
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        DmTest::TearDown();
    }

    // A bill of the kind, today, for the partner: lines of goods, quantity and amount (price =
    // amount / quantity), naming the order; its goods have their records.
    QString store(BillKindId kind, const QString &partner, std::vector<std::pair<const char *, int>> lines,
                  const QString &orderCode = {}, const char *discount = "0")
    {
        bills::BillDocument d;
        d.kind = kind;
        d.head = {{"DDATE", QDate::currentDate()}, {"BILLMAN", QStringLiteral("李四")}, {"CUSCODE", partner},
                  {"CUSNAME", partner + QStringLiteral("商行")}, {"CKNAME", ck}, {"YHMONEY", D(discount)}};
        if (!orderCode.isEmpty())
            d.setHead("DBILLCODE", orderCode);
        db::Decimal4 qty, money;
        int sh = 0;
        for (const auto &l : lines) {
            // The goods exist: a bill that moves stock names no other.
            exec("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:g, '商品') MATCHING (SPCODE)",
                 {{"g", QString::fromUtf8(l.first)}});
            bills::BillLine bl;
            bl.sh = ++sh;
            const db::Decimal4 q = db::Decimal4::fromInt(l.second), p = D("8");
            bl.values = {{"SPCODE", QString::fromUtf8(l.first)}, {"SPNAME", QStringLiteral("商品")},
                         {"SPQTY", q}, {"SPPRICE", p}, {"JK", D("1")}, {"JKPRICE", p}, {"SPMONEY", q * p}};
            d.lines.push_back(bl);
            qty += q;
            money += q * p;
        }
        d.setHead("BILLQTY", qty);
        d.setHead("BILLMONEY", money);
        return bills::InsertBill(tdm->fdCon, d, strUserName);
    }
    void select(TfrmBaseDataManager &w, const QString &code)
    {
        db::DataSet *ds = w.DBGridMain->dataSet();
        ds->fetchAll();
        ASSERT_TRUE(ds->locate("BILLCODE", db::Value(code))) << code.toStdString();
        w.DBGridMain->setCurrentRow(ds->recNo());
    }
    db::Value current(TfrmBaseDataManager &w, const char *field)
    {
        return w.DBGridMain->dataSet()->field(QString::fromLatin1(field));
    }
    QStringList codes(TfrmBaseDataManager &w)
    {
        QStringList out;
        db::DataSet *ds = w.DBGridMain->dataSet();
        ds->fetchAll();
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, "BILLCODE").asString();
        return out;
    }
    QString stock(const char *goods)
    {
        db::Query q(tdm->fdCon, "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c");
        q.setParam("w", ck);
        q.setParam("c", QString::fromUtf8(goods));
        q.open();
        return q.isEmpty() ? QStringLiteral("none") : q.field("SPQTY").asDecimal().toString() + "@" +
                                                          q.field("SPPRICE").asDecimal().toString();
    }

    // A picture of the list at a common screen size, for review.
    void shoot(QWidget &w, const QString &name)
    {
        w.show();
        w.setWindowState(Qt::WindowNoState);
        w.resize(1366, 700);
        QApplication::processEvents();
        EXPECT_FALSE(lztest::SaveScreenshot(&w, name).isEmpty());
        w.hide();
    }

    const QString ck = QStringLiteral("主仓库");
};

TEST_F(TradeListsTest, EachListShowsItsKindWithItsOwnColumnsFiltersAndOutstandingAmount)
{
    const QString order = store(BillKindId::JD, "S1", {{"A", 10}});
    const QString receipt = store(BillKindId::JH, "S1", {{"A", 4}}, order, "2");  // 32, 2 off: 30 due
    store(BillKindId::TH, "S1", {{"A", 1}});
    store(BillKindId::XS, "K1", {{"A", 1}});
    store(BillKindId::XT, "K1", {{"A", 1}});
    store(BillKindId::XD, "K1", {{"A", 1}});
    exec("UPDATE BUSBILL SET GETEDMONEY=12 WHERE BILLCODE=:c", {{"c", receipt}});
    const struct
    {
        std::function<TfrmTradeBillList *()> make;
        BillKindId kind;
        const char *form, *caption, *partnerCaption, *warehouseCaption;
        bool settlement, completion;
    } cases[] = {
        {[] { return new TfrmCKJH; }, BillKindId::JH, "frmCKJH", "采购进货管理", "供应商", "收货仓库", true, false},
        {[] { return new TfrmCKTH; }, BillKindId::TH, "frmCKTH", "采购退货管理", "供应商", "退货仓库", false, false},
        {[] { return new TfrmCKJHD; }, BillKindId::JD, "frmCKJHD", "采购订货单管理", "供应商", "收货仓库", false, true},
        {[] { return new TfrmSXCH; }, BillKindId::XS, "frmSXCH", "销售送货单管理", "客户名称", "发货仓库", true, false},
        {[] { return new TfrmSXTH; }, BillKindId::XT, "frmSXTH", "销售退货单管理", "客户名称", "收货仓库", false, false},
        {[] { return new TfrmSXCHD; }, BillKindId::XD, "frmSXCHD", "客户订货单管理", "客户名称", "发货仓库", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        std::unique_ptr<TfrmTradeBillList> w(c.make());
        w->FormShow();
        EXPECT_EQ(w->objectName(), c.form);
        EXPECT_EQ(w->windowTitle(), c.caption);
        const QStringList listed = codes(*w);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_TRUE(listed[0].startsWith(bills::KindOf(c.kind).codeHead)) << listed[0].toStdString();
        EXPECT_EQ(w->DBGridMain->columnTitle("CUSNAME"), c.partnerCaption);
        EXPECT_EQ(w->DBGridMain->columnTitle("CKNAME"), c.warehouseCaption);
        EXPECT_EQ(w->btnOvered != nullptr, c.settlement);
        EXPECT_EQ(w->btnOver != nullptr, c.completion);
        EXPECT_EQ(w->findChild<QRadioButton *>("btnNoOver") != nullptr, c.settlement || c.completion);
        EXPECT_EQ(w->DBGridDetail->dataSet()->recordCount(), 1);
        shoot(*w, QStringLiteral("list-") + c.form);
        if (c.completion) {
            // The progress of an order is the list's last column.
            ui::DataGrid *g = w->DBGridMain;
            int state = -1;
            for (int i = 0; i < g->model()->columnCount(); ++i)
                if (g->fieldAt(i).compare(QLatin1String("DHState"), Qt::CaseInsensitive) == 0)
                    state = i;
            ASSERT_GE(state, 0);
            EXPECT_EQ(g->columnTitle(QStringLiteral("DHState")), QStringLiteral("到货状态"));
            EXPECT_EQ(state, g->model()->columnCount() - 1);
        }
    }

    // The receipt: 30 due, 12 paid, 18 outstanding, in its row and in the footer of the search.
    TfrmCKJH w;
    w.FormShow();
    ASSERT_TRUE(w.WaitForTotals());
    EXPECT_EQ(current(w, "NOGET").asDecimal(), D("18"));
    EXPECT_EQ(w.DBGridMain->footerSum("NOGET"), D("18"));
    EXPECT_EQ(w.DBGridMain->footerSum("YSMONEY"), D("30"));
    EXPECT_EQ(w.DBGridMain->columnTitle("NOGET"), QStringLiteral("未收金额"));
}

TEST_F(TradeListsTest, AReceiptAuditedFromItsListMovesStockAndTheProgressOfItsOrder)
{
    const QString order = store(BillKindId::JD, "S1", {{"A", 10}});
    bills::AuditStoredBill(BillKindId::JD, order, true);
    const QString first = store(BillKindId::JH, "S1", {{"A", 4}}, order);
    const QString second = store(BillKindId::JH, "S1", {{"A", 6}}, order, "48");  // nothing due

    TfrmCKJHD orders;
    orders.FormShow();
    select(orders, order);
    EXPECT_EQ(current(orders, "DHState").asString(), QStringLiteral("未到货"));

    TfrmCKJH receipts;
    receipts.FormShow();
    select(receipts, first);
    msgs->clear();
    receipts.btnSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{"审核成功"});
    EXPECT_EQ(stock("A"), "4@8");
    EXPECT_TRUE(current(receipts, "ISSH").asBool());
    EXPECT_FALSE(current(receipts, "ISOVER").asBool());

    // An audited bill is not deleted, whatever the operator answers.
    msgs->clear();
    receipts.btnDel->click();
    EXPECT_EQ(msgs->texts(), QStringList{"单据已审核不能删除，请点击去审后再删除。"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=:c", {{"c", first}}).asInt(), 1);

    orders.btnRefresh->click();
    select(orders, order);
    EXPECT_EQ(current(orders, "DHState").asString(), QStringLiteral("部份到货"));
    EXPECT_FALSE(orders.DBGridMain->rowColor(orders.DBGridMain->currentRow()).isValid());

    // The second receipt completes the order; nothing is due on it, so the list's audit settles it.
    select(receipts, second);
    receipts.btnSh->click();
    EXPECT_TRUE(current(receipts, "ISOVER").asBool());
    orders.btnRefresh->click();
    select(orders, order);
    EXPECT_EQ(current(orders, "DHState").asString(), QStringLiteral("已完成"));
    EXPECT_EQ(orders.DBGridMain->rowColor(orders.DBGridMain->currentRow()), QColor(0, 128, 0));
    shoot(orders, QStringLiteral("list-frmCKJHD-complete"));
    orders.btnOver->click();
    EXPECT_EQ(codes(orders), QStringList{order});

    // "已结算单据" lists the settled receipt alone, "未结算单据" the other, also after "刷新".
    receipts.btnOvered->click();
    EXPECT_EQ(codes(receipts), QStringList{second});
    receipts.btnNoOver->click();
    receipts.btnRefresh->click();
    EXPECT_EQ(codes(receipts), QStringList{first});

    // Un-audit from the list: stock and progress go back.
    select(receipts, first);
    msgs->clear();
    receipts.btnNoSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{"去审成功。"});
    EXPECT_EQ(stock("A"), "6@8");
    orders.btnAll->click();
    select(orders, order);
    EXPECT_EQ(current(orders, "BILLDHQTY").asDecimal(), D("6"));
    EXPECT_EQ(current(orders, "DHState").asString(), QStringLiteral("部份到货"));
}

TEST_F(TradeListsTest, AnOperatorWithoutTheAuditRightOfPurchaseReceiptsCannotAuditThere)
{
    const QString receipt = store(BillKindId::JH, "S1", {{"A", 4}});
    const QString delivery = store(BillKindId::XS, "K1", {{"A", 1}});
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND MODULEENNAME='btnSh'"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmCKJH')");
    strUserCode = "clerk";
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));

    TfrmCKJH receipts;
    receipts.FormShow();
    select(receipts, receipt);
    EXPECT_FALSE(receipts.btnSh->isEnabled());
    EXPECT_TRUE(receipts.btnNoSh->isEnabled());
    msgs->clear();
    receipts.N15->trigger();
    EXPECT_TRUE(msgs->texts().isEmpty());
    EXPECT_FALSE(scalar("SELECT ISSH FROM BUSBILL WHERE BILLCODE=:c", {{"c", receipt}}).asBool());

    TfrmSXCH deliveries;
    deliveries.FormShow();
    select(deliveries, delivery);
    EXPECT_TRUE(deliveries.btnSh->isEnabled());
}

// 审核, 打印, 去审 and 刷新 pressed at once, again and again, on each list, the screen answering
// between the presses: each press searches again, and the count of a few bills ends about when the
// next press cancels it. The footer of the latest search always gets its totals, never "#".
TEST_F(TradeListsTest, QuickAuditPrintUnauditRefreshCyclesLeaveTheTotalsOfTheLatestSearch)
{
    bills::RegisterBillPrinter([](const bills::BillKind &, const QString &) {});
    struct Case
    {
        BillKindId kind;
        std::function<std::unique_ptr<TfrmBaseDataManager>()> list;
    };
    const std::vector<Case> cases{
        {BillKindId::JD, [] { return std::make_unique<TfrmCKJHD>(); }},
        {BillKindId::JH, [] { return std::make_unique<TfrmCKJH>(); }},
        {BillKindId::TH, [] { return std::make_unique<TfrmCKTH>(); }},
        {BillKindId::XD, [] { return std::make_unique<TfrmSXCHD>(); }},
        {BillKindId::XS, [] { return std::make_unique<TfrmSXCH>(); }},
        {BillKindId::XT, [] { return std::make_unique<TfrmSXTH>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        const QString code = store(c.kind, "P1", {{"A", 1}});
        auto w = c.list();
        w->FormShow();
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            select(*w, code);
            for (QToolButton *b : {w->btnSh, w->btnPrint, w->btnNoSh, w->btnRefresh}) {
                b->click();
                QApplication::processEvents();
            }
            ASSERT_TRUE(w->WaitForTotals());
            ASSERT_EQ(w->DBGridMain->footerState(), ui::DataGrid::FooterState::Ready);
        }
    }
}

TEST_F(TradeListsTest, TheMenuOpensEachListAndItsEditorAndPrinterAreTheKinds)
{
    ClearRegistry();
    RegisterPurchasingWindows();
    RegisterSalesWindows();
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        if (k.headTable != QLatin1String("BUSBILL") && k.headTable != QLatin1String("DBILL"))
            continue;
        SCOPED_TRACE(k.listClass.toStdString());
        ASSERT_TRUE(IsTabWindowRegistered(k.listClass));
        EXPECT_EQ(TabWindowCaption(k.listClass), k.listCaption);
        std::unique_ptr<QWidget> form(TabWindowFactory(k.listClass)());
        EXPECT_EQ(QString(form->metaObject()->className()), k.listClass);
    }

    // The list opens its kind's editor, whatever class is registered for it.
    QString opened;
    bills::RegisterBillEditor(BillKindId::XS, [&](TOpType mode, const QString &code) {
        opened = QString::number(int(mode)) + ":" + code;
    });
    const QString delivery = store(BillKindId::XS, "K1", {{"A", 1}});
    TfrmSXCH w;
    w.FormShow();
    select(w, delivery);
    msgs->clear();
    w.btnAdd->click();
    EXPECT_EQ(opened, QString::number(int(otAdd)) + ":");

    QString printed;
    bills::RegisterBillPrinter([&](const bills::BillKind &k, const QString &code) { printed = k.code + ":" + code; });
    w.btnPrint->click();
    EXPECT_EQ(printed, "XS:" + delivery);
    w.btnView->click();
    EXPECT_EQ(opened, QString::number(int(otView)) + ":" + delivery);
}

} // namespace
