// A tiny customer-order list declared on the bill-list frame with its own query: the completion
// filters, the green rows of complete orders and the progress text come from the declaration;
// audit, un-audit and delete go through the kind's one path, which refuses loudly when nobody can
// audit the kind and shows a rule's refusal as a warning.
#include "support/DmFixture.h"
#include "core/BillAuditors.h"
#include "core/UnitBaseDataManager.h"
#include "core/rules/AuditFrame.h"
#include "platform/db/Query.h"

#include <QDateEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

class TinyOrderList : public TfrmBaseDataManager
{
public:
    db::Query orders{dm->fdCon, QStringLiteral("SELECT * FROM DBILL WHERE BILLTYPE='XS'")};

    TinyOrderList()
    {
        TBillListSpec s;
        s.kind = bills::BillKindId::XD;
        s.query = &orders;
        s.columns = {{"BILLCODE", "单据编号"}, {"BILLQTY", "单据数量"}, {"BILLDHQTY", "已到货数量"},
                     {"ISSH", "审核状态"}, {"DHState", "到货状态"}};
        s.orderCompletion = TOrderCompletion{};
        SetBillListSpec(s);
    }

    QStringList codes()
    {
        QStringList out;
        orders.fetchAll();
        for (int r = 0; r < orders.recordCount(); ++r)
            out << orders.value(r, "BILLCODE").asString();
        return out;
    }
    void select(const QString &code)
    {
        ASSERT_TRUE(orders.locate("BILLCODE", db::Value(code))) << code.toStdString();
        DBGridMain->setCurrentRow(orders.recNo());
    }
};

class OrderListTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        strUserName = "张三";
        bills::ClearBillRegistries();
        const QDate today = QDate::currentDate();
        first = QDate(today.year(), today.month(), 1);
        order("XD.1", "10", "0", true);
        order("XD.2", "10", "4", true);
        order("XD.3", "10", "10", true);
        order("XD.4", "10", "12", true);
        order("XD.5", "10", "10", false);
        order("XD.6", "10", "3", false);
        // A purchase order shares the table, never the list.
        exec("INSERT INTO DBILL (BILLCODE, DDATE, BILLTYPE, BILLQTY, BILLDHQTY, ISSH) "
             "VALUES ('JD.1', :d, 'JH', 1, 1, TRUE)",
             {{"d", first}});
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        DmTest::TearDown();
    }
    void order(const char *code, const char *qty, const char *done, bool audited)
    {
        exec("INSERT INTO DBILL (BILLCODE, DDATE, BILLTYPE, BILLQTY, BILLDHQTY, ISSH) VALUES (:c, :d, 'XS', :q, :h, :s)",
             {{"c", QString::fromLatin1(code)}, {"d", first}, {"q", db::Decimal4::fromString(QString::fromLatin1(qty))},
              {"h", db::Decimal4::fromString(QString::fromLatin1(done))}, {"s", audited}});
        exec("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:c, 1, 'G1', :q)",
             {{"c", QString::fromLatin1(code)}, {"q", db::Decimal4::fromString(QString::fromLatin1(qty))}});
    }
    bool audited(const char *code)
    {
        return scalar("SELECT ISSH FROM DBILL WHERE BILLCODE=:c", {{"c", QString::fromLatin1(code)}}).asBool();
    }
    QDate first;
};

TEST_F(OrderListTest, ProgressTextGreenRowsAndTheCompletionFilters)
{
    TinyOrderList w;
    w.FormShow();
    ASSERT_EQ(w.codes(), (QStringList{"XD.1", "XD.2", "XD.3", "XD.4", "XD.5", "XD.6"}));
    const QColor green(0, 128, 0), red(Qt::red), none;
    const struct
    {
        const char *state;
        QColor colour;
    } rows[] = {{"未到货", none},   {"部份到货", none}, {"已完成", green},
                {"已完成", green},  {"已完成", green},  {"部份到货", red}};
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(w.orders.value(r, "DHState").asString(), QString::fromUtf8(rows[r].state));
        EXPECT_EQ(w.DBGridMain->rowColor(r), rows[r].colour);
    }
    EXPECT_EQ(w.DBGridMain->columnTitle("DHState"), "到货状态");

    // "未完成订单" searches this month whatever period the panel showed; the filter then holds for
    // every search until another state is chosen. More than ordered counts as complete.
    ASSERT_NE(w.btnNoOver, nullptr);
    EXPECT_EQ(w.btnNoOver->text(), "未完成订单");
    w.dt1->setDate(first.addYears(-1));
    w.dt2->setDate(first.addYears(-1).addDays(5));
    w.btnSearchClick();
    EXPECT_TRUE(w.codes().isEmpty());
    w.btnNoOver->click();
    EXPECT_EQ(w.codes(), (QStringList{"XD.1", "XD.2", "XD.6"}));
    w.dt1->setDate(first);
    w.dt2->setDate(first.addMonths(1).addDays(-1));
    w.btnSearchClick();
    EXPECT_EQ(w.codes(), (QStringList{"XD.1", "XD.2", "XD.6"}));
    w.btnOver->click();
    EXPECT_EQ(w.btnOver->text(), "已完成订单");
    EXPECT_EQ(w.codes(), (QStringList{"XD.3", "XD.4", "XD.5"}));
    w.btnShed->click();
    EXPECT_FALSE(w.btnOver->isChecked());
    EXPECT_EQ(w.codes(), (QStringList{"XD.1", "XD.2", "XD.3", "XD.4"}));
}

TEST_F(OrderListTest, AuditsThroughTheKindsPathRefusingLoudlyWithoutAnAuditor)
{
    TinyOrderList w;
    w.FormShow();
    w.select("XD.6");
    // Nobody registered the kind's auditor: a message, never a silent success.
    w.btnSh->click();
    EXPECT_EQ(msgs->last().msg, "单据审核失败。客户订货单的审核暂不可用。");
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_FALSE(audited("XD.6"));

    RegisterFrameAuditor();
    QList<bills::AuditOrigin> origins;
    bills::RegisterAuditHook(bills::BillKindId::XD, bills::AuditHookPoint::Extra, "test",
                             [&origins](const bills::AuditStep &s) { origins << s.origin; });
    w.select("XD.6");
    w.btnSh->click();
    EXPECT_EQ(msgs->last().msg, "审核成功");
    EXPECT_EQ(origins, QList<bills::AuditOrigin>{bills::AuditOrigin::List});
    EXPECT_TRUE(audited("XD.6"));
    EXPECT_EQ(scalar("SELECT SHMAN FROM DBILL WHERE BILLCODE='XD.6'").asString(), "张三");

    // A rule of the kind refuses: a warning with its own text, nothing changed.
    bills::RegisterAuditHook(bills::BillKindId::XD, bills::AuditHookPoint::UnauditGuard, "test",
                             [](const bills::AuditStep &) { throw bills::AuditRefusal("订单已有送货，不能去审。"); });
    w.select("XD.6");
    w.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, "订单已有送货，不能去审。");
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_TRUE(audited("XD.6"));

    bills::RegisterDeleteGuard(bills::BillKindId::XD, "test",
                               [](const bills::DeleteStep &) { throw bills::AuditRefusal("订单已有送货，不能删除。"); });
    w.select("XD.5");
    msgs->queueAnswer(true);
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "订单已有送货，不能删除。");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DBILL_2 WHERE BILLCODE='XD.5'").asInt(), 1);
    EXPECT_EQ(w.codes().size(), 6);
}

} // namespace
