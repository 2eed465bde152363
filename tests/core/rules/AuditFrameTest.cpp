// The audit frame without a window: the state-only audit of kinds that move no stock, the hooks a
// kind registers (guards, checks, postings, extras, delete guards) and what their failures leave,
// bills that are a head alone, a draft deleted by another workstation while this one waited for
// it, and the progress of an order.
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "core/rules/OrderProgress.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/rules/Values.h"

#include <gtest/gtest.h>

namespace {

using bills::AuditOrigin;
using bills::BillDocument;
using bills::BillKindId;
using bills::BillStateError;
using db::Decimal4;

using lztest::D;

class AuditFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params.database = app.makeAccountSet(QStringLiteral("AUDIT"));
        params.lockTimeoutSeconds = 3;
        conn.open(params);
        bills::ClearBillRegistries();
    }
    void TearDown() override { bills::ClearBillRegistries(); }

    // A stored draft of the kind with a head alone.
    QString draft(BillKindId kind, const bills::ColumnValues &head = {})
    {
        BillDocument d;
        d.kind = kind;
        d.head = {{QStringLiteral("DDATE"), QDate(2026, 12, 13)}, {QStringLiteral("BILLMAN"), QStringLiteral("李四")}};
        for (const auto &c : head)
            d.setHead(c.first, c.second);
        return bills::InsertBill(conn, d, op, QDate(2026, 12, 13));
    }
    // "ISSH/SHMAN" of the stored head.
    QString state(BillKindId kind, const QString &code)
    {
        const bills::BillKind &k = bills::KindOf(kind);
        db::Query q(conn, QStringLiteral("SELECT ISSH, SHMAN FROM %1 WHERE BILLCODE=:c").arg(k.headTable));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("none");
        return QStringLiteral("%1/%2").arg(q.value(0, 0).asBool() ? "T" : "F", q.value(0, 1).asString());
    }
    void audit(BillKindId kind, const QString &code, bool on, AuditOrigin origin = AuditOrigin::List,
               const QString &who = QStringLiteral("张三"))
    {
        bills::AuditStoredBill(conn, kind, code, on, origin, who);
    }
    std::optional<BillStateError::Reason> why(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const BillStateError &e) {
            return e.reason();
        }
        return std::nullopt;
    }

    lztest::TempAppDir app;
    db::ConnectParams params;
    db::Connection conn;
    const QString op = QStringLiteral("张三");
};

TEST_F(AuditFrameTest, KindsWithoutPostingsAuditByTheirStoredStateAlone)
{
    for (BillKindId kind : {BillKindId::JD, BillKindId::XD, BillKindId::BOM, BillKindId::SK, BillKindId::FK,
                            BillKindId::RS, BillKindId::RF, BillKindId::SZ}) {
        const bills::BillKind &k = bills::KindOf(kind);
        SCOPED_TRACE(k.code.toStdString());
        const QString code = draft(kind);
        EXPECT_TRUE(code.startsWith(k.codeHead));
        EXPECT_EQ(state(kind, code), QStringLiteral("F/"));
        audit(kind, code, true);
        EXPECT_EQ(state(kind, code), QStringLiteral("T/张三"));
        EXPECT_EQ(bills::StoredAuditState(conn, kind, code), std::optional<bool>(true));
        // A stale window cannot audit twice nor un-audit a draft.
        EXPECT_EQ(why([&] { audit(kind, code, true, AuditOrigin::Editor); }), BillStateError::Reason::AlreadyAudited);
        audit(kind, code, false, AuditOrigin::List, QStringLiteral("王五"));
        EXPECT_EQ(state(kind, code), QStringLiteral("F/王五"));
        EXPECT_EQ(why([&] { audit(kind, code, false); }), BillStateError::Reason::NotAudited);
    }
    // Kinds sharing a table find only their own bills.
    const QString order = draft(BillKindId::JD);
    EXPECT_EQ(why([&] { audit(BillKindId::XD, order, true); }), BillStateError::Reason::NotFound);
    EXPECT_EQ(state(BillKindId::JD, order), QStringLiteral("F/"));
}

TEST_F(AuditFrameTest, OpeningBalancesHaveNoAuditAndAStockKindWithoutPostingsIsRefused)
{
    const QString code = draft(BillKindId::YS, {{QStringLiteral("BILLMONEY"), D("50")}});
    try {
        audit(BillKindId::YS, code, true);
        FAIL() << "an opening balance was audited";
    } catch (const bills::AuditRefusal &e) {
        EXPECT_EQ(e.message(), QStringLiteral("期初应收款不需要审核，保存后即已生效。"));
    }
    // No hook posts the stock of other receipts here: their audit would count nothing.
    conn.execute(QStringLiteral("INSERT INTO RKBILL (BILLCODE, BILLTYPE, ISSH) VALUES ('RK.1', 'RK', FALSE)"));
    try {
        audit(BillKindId::RK, QStringLiteral("RK.1"), true);
        FAIL() << "a stock kind was audited without its postings";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("其它入库单的审核暂不可用。"));
    }
    EXPECT_EQ(state(BillKindId::RK, QStringLiteral("RK.1")), QStringLiteral("F/"));
}

TEST_F(AuditFrameTest, HooksRunInTheirOrderWithTheOriginAndAFailingHookLeavesNoTrace)
{
    QStringList calls;
    auto record = [&](const char *what) {
        return [&calls, what](const bills::AuditStep &s) {
            calls << QStringLiteral("%1:%2:%3").arg(QString::fromLatin1(what), s.audit ? "审" : "去",
                                                    s.origin == AuditOrigin::List ? "list" : "editor");
            // Every hook runs after the state change, in the same transaction.
            EXPECT_EQ(bills::StoredAuditState(s.conn, s.kind.id, s.billCode), std::optional<bool>(s.audit));
        };
    };
    using P = bills::AuditHookPoint;
    const BillKindId kind = BillKindId::XD;
    // Registered in any order, they run by their points.
    bills::RegisterAuditHook(kind, P::Ledger, QStringLiteral("ledger"), record("ledger"));
    bills::RegisterAuditHook(kind, P::Extra, QStringLiteral("extra"), record("extra"));
    bills::RegisterAuditHook(kind, P::Posting, QStringLiteral("post"), record("post"));
    bills::RegisterAuditHook(kind, P::Check, QStringLiteral("check"), record("check"));
    bills::RegisterAuditHook(kind, P::UnauditGuard, QStringLiteral("guard"), record("guard"));
    // Registered again under its name: still one.
    bills::RegisterAuditHook(kind, P::Extra, QStringLiteral("extra"), record("extra"));

    const QString code = draft(kind);
    audit(kind, code, true, AuditOrigin::Editor);
    audit(kind, code, false, AuditOrigin::List);
    EXPECT_EQ(calls, (QStringList{"check:审:editor", "post:审:editor", "extra:审:editor", "ledger:审:editor",
                                  "guard:去:list", "post:去:list", "extra:去:list", "ledger:去:list"}));
    EXPECT_EQ(bills::RegisteredHookNames(kind, P::Extra), QStringList{QStringLiteral("extra")});

    // A table's row whose function does not fit its point is refused.
    EXPECT_THROW(bills::RegisterHooks({{kind, P::DeleteGuard, QStringLiteral("wrong"),
                                        bills::AuditHook([](const bills::AuditStep &) {})}}),
                 std::invalid_argument);
    EXPECT_THROW(bills::RegisterHooks({{kind, P::Extra, QStringLiteral("wrong"),
                                        bills::DeleteGuard([](const bills::DeleteStep &) {})}}),
                 std::invalid_argument);
    bills::RegisterAuditHook(kind, P::Ledger, QStringLiteral("ledger"), {});

    // A refusing guard keeps the bill audited; a failing check or extra keeps it a draft, and
    // what ran before them in the transaction is gone too.
    const QString other = draft(kind, {{QStringLiteral("BILLNOTE"), QStringLiteral("原样")}});
    auto touchNote = [](const bills::AuditStep &s) {
        s.conn.execute(QStringLiteral("UPDATE DBILL SET BILLNOTE='改过' WHERE BILLCODE=:c"), {{"c", s.billCode}});
    };
    auto note = [&] {
        return conn.scalar(QStringLiteral("SELECT BILLNOTE FROM DBILL WHERE BILLCODE=:c"), {{"c", other}}).asString();
    };
    bills::RegisterAuditHook(kind, P::Posting, QStringLiteral("post"), touchNote);
    bills::RegisterAuditHook(kind, P::Extra, QStringLiteral("extra"),
                             [](const bills::AuditStep &) { throw std::runtime_error("订单进度写入失败"); });
    EXPECT_THROW(audit(kind, other, true), std::runtime_error);
    EXPECT_EQ(state(kind, other), QStringLiteral("F/"));
    EXPECT_EQ(note(), QStringLiteral("原样"));

    bills::RegisterAuditHook(kind, P::Extra, QStringLiteral("extra"), {});
    bills::RegisterAuditHook(kind, P::Check, QStringLiteral("check"),
                             [](const bills::AuditStep &) { throw std::runtime_error("第2行不能审核"); });
    EXPECT_THROW(audit(kind, other, true), std::runtime_error);
    EXPECT_EQ(state(kind, other), QStringLiteral("F/"));
    bills::RegisterAuditHook(kind, P::Check, QStringLiteral("check"), {});
    audit(kind, other, true);

    // The guard of a bill that a receipt line names.
    bills::RegisterAuditHook(kind, P::UnauditGuard, QStringLiteral("guard"), [](const bills::AuditStep &s) {
        if (s.conn.scalar(QStringLiteral("SELECT COUNT(*) FROM SKFKBILL_2 WHERE BUSBILLCODE=:c"), {{"c", s.billCode}})
                .asInt() > 0)
            throw bills::AuditRefusal(QStringLiteral("单据去审失败，已发生收款核销记录。如需去审请删除相关的销售收款单"));
    });
    conn.execute(QStringLiteral("INSERT INTO SKFKBILL_2 (BILLCODE, SH, BUSBILLCODE, GETEDMONEY) "
                                "VALUES ('SK.1', 1, :c, 0)"),
                 {{"c", other}});
    EXPECT_THROW(audit(kind, other, false), bills::AuditRefusal);
    EXPECT_EQ(state(kind, other), QStringLiteral("T/张三"));
    EXPECT_EQ(note(), QStringLiteral("改过"));  // the audit's posting, kept
    conn.execute(QStringLiteral("DELETE FROM SKFKBILL_2"));
    audit(kind, other, false);
    EXPECT_EQ(state(kind, other), QStringLiteral("F/张三"));
}

TEST_F(AuditFrameTest, ADeleteGuardKeepsTheDraftAndItsLines)
{
    const QString code = draft(BillKindId::JD);
    conn.execute(QStringLiteral("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE) VALUES (:c, 1, 'G1')"), {{"c", code}});
    bills::RegisterDeleteGuard(BillKindId::JD, QStringLiteral("arrivals"), [](const bills::DeleteStep &s) {
        EXPECT_EQ(s.kind.id, BillKindId::JD);
        throw bills::AuditRefusal(QStringLiteral("已有进货单据引用该订单，不能删除。") + s.billCode);
    });
    try {
        bills::DeleteDraft(conn, BillKindId::JD, code);
        FAIL() << "the guard was not asked";
    } catch (const bills::AuditRefusal &e) {
        EXPECT_EQ(e.message(), QStringLiteral("已有进货单据引用该订单，不能删除。") + code);
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM DBILL_2 WHERE BILLCODE=:c"), {{"c", code}}).asInt(), 1);
    EXPECT_EQ(state(BillKindId::JD, code), QStringLiteral("F/"));
    // Another kind's drafts are not its business.
    bills::DeleteDraft(conn, BillKindId::XD, draft(BillKindId::XD));
}

TEST_F(AuditFrameTest, BillsThatAreAHeadAloneAreStoredLoadedChangedAndDeleted)
{
    const struct
    {
        BillKindId kind;
        const char *table;
        bool auditState;
    } cases[] = {{BillKindId::YF, "INITMONEY", false}, {BillKindId::RS, "YSYFMONEY", true},
                 {BillKindId::SZ, "SZBILL", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        BillDocument doc;
        doc.kind = c.kind;
        doc.head = {{QStringLiteral("DDATE"), QDate(2026, 12, 13)}, {QStringLiteral("BILLMONEY"), D("-50.5")},
                    {QStringLiteral("BILLNOTE"), QStringLiteral("首笔")}};
        BillDocument withLine = doc;
        withLine.lines.push_back({1, {{QStringLiteral("SPCODE"), QStringLiteral("G1")}}});
        EXPECT_THROW(bills::InsertBill(conn, withLine, op), std::invalid_argument);

        const QString code = bills::InsertBill(conn, doc, op, QDate(2026, 12, 13));
        EXPECT_EQ(code, bills::KindOf(c.kind).codeHead + QStringLiteral("20261213-00001"));
        std::optional<BillDocument> loaded = bills::LoadBill(conn, c.kind, code);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->lines.empty());
        EXPECT_FALSE(loaded->audited);
        EXPECT_EQ(loaded->headValue(QStringLiteral("BILLMONEY")).asDecimal(), D("-50.5"));
        EXPECT_EQ(loaded->headValue(QStringLiteral("OPERMAN")).asString(), op);
        EXPECT_EQ(loaded->headValue(QStringLiteral("ISSH")).isNull(), !c.auditState);
        if (c.auditState) {
            EXPECT_EQ(loaded->headValue(QStringLiteral("ISSH")).asBool(), false);
        }
        EXPECT_EQ(bills::StoredAuditState(conn, c.kind, code), std::optional<bool>(false));

        loaded->setHead(QStringLiteral("BILLNOTE"), QStringLiteral("改过"));
        bills::UpdateDraft(conn, *loaded, QStringLiteral("王五"));
        const std::optional<BillDocument> again = bills::LoadBill(conn, c.kind, code);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->headValue(QStringLiteral("BILLNOTE")).asString(), QStringLiteral("改过"));
        EXPECT_EQ(again->headValue(QStringLiteral("OPERMAN")).asString(), QStringLiteral("王五"));

        if (c.auditState) {
            // Audited, it is neither changed nor deleted.
            audit(c.kind, code, true);
            EXPECT_THROW(bills::UpdateDraft(conn, *again, op), bills::BillChangedError);
            EXPECT_THROW(bills::DeleteDraft(conn, c.kind, code), bills::BillChangedError);
            audit(c.kind, code, false);
        }
        bills::DeleteDraft(conn, c.kind, code);
        EXPECT_FALSE(bills::LoadBill(conn, c.kind, code));
        EXPECT_FALSE(bills::StoredAuditState(conn, c.kind, code));
        try {
            bills::DeleteDraft(conn, c.kind, code);
            FAIL() << "a deleted bill was deleted again";
        } catch (const bills::BillChangedError &e) {
            EXPECT_EQ(e.reason(), bills::BillChangedError::Reason::NotFound);
        }
    }
}

// One workstation deletes a draft and commits while another's audit, edit-save or delete of the
// same bill waits on it: the waiting one is told the bill is gone, not the engine's "cannot update
// erased record".
TEST_F(AuditFrameTest, ADraftDeletedWhileAnotherWorkstationWaitedOnItIsReportedGone)
{
    lztest::ReopenWithoutLockTimeLimit(conn);
    db::Connection other;
    other.open(params);
    const struct
    {
        const char *what;
        std::function<void(const QString &code)> run;
    } cases[] = {
        {"audit", [&](const QString &c) { audit(BillKindId::JD, c, true); }},
        {"edit-save",
         [&](const QString &c) {
             BillDocument d;
             d.kind = BillKindId::JD;
             d.code = c;
             d.head = {{QStringLiteral("BILLNOTE"), QStringLiteral("改过")}};
             bills::UpdateDraft(conn, d, op);
         }},
        {"delete", [&](const QString &c) { bills::DeleteDraft(conn, BillKindId::JD, c); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = draft(BillKindId::JD);
        conn.execute(QStringLiteral("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE) VALUES (:c, 1, 'G1')"), {{"c", code}});
        QString answer;
        {
            db::Transaction deleting(other);
            other.execute(QStringLiteral("DELETE FROM DBILL_2 WHERE BILLCODE=:c"), {{"c", code}});
            other.execute(QStringLiteral("DELETE FROM DBILL WHERE BILLCODE=:c"), {{"c", code}});
            // The other side is waiting for this transaction's row when it commits.
            EXPECT_TRUE(lztest::CommitWhileWaitedFor(deleting, lztest::AttachmentId(conn), [&] {
                try {
                    c.run(code);
                    answer = QStringLiteral("done");
                } catch (const std::exception &e) {
                    answer = QString::fromUtf8(e.what());
                }
            })) << "it did not wait for the deleted row";
        }
        EXPECT_EQ(answer.toStdString(), bills::BillNotFoundText(code).toStdString());
    }
}

TEST(OrderProgress, CompleteAtTheOrderedQuantityOrBeyond)
{
    const db::Value none;
    const struct
    {
        db::Value ordered, done;
        bool complete;
        const char *text;
    } cases[] = {
        {D("10"), D("0"), false, "未到货"},       {D("10"), D("4"), false, "部份到货"},
        {D("10"), D("10"), true, "已完成"},       {D("10"), D("12"), true, "已完成"},
        {D("10"), D("-2"), false, "部份到货"},    {D("0"), D("0"), true, "已完成"},
        {D("10"), D("9.9999"), false, "部份到货"}, {none, D("4"), false, ""},
        {D("10"), none, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.ordered.asString() + "/" + c.done.asString()).toStdString());
        EXPECT_EQ(bills::OrderComplete(c.ordered, c.done), c.complete);
        EXPECT_EQ(bills::OrderProgressText(c.ordered, c.done), QString::fromUtf8(c.text));
    }
}

} // namespace
