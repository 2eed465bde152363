// The bill store without a window: insert, edit-save, load and delete of drafts of any kind.
#include "core/rules/BillStore.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/Numbering.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/rules/Values.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QSet>
#include <optional>
#include <thread>
#include <vector>

namespace {

using bills::BillDocument;
using bills::BillKindId;
using bills::BillLine;
using db::Decimal4;

using lztest::D;

BillLine goodsLine(int sh, const QString &code, const char *qty, const char *price)
{
    BillLine l;
    l.sh = sh;
    l.values = {{QStringLiteral("SPCODE"), code},
                {QStringLiteral("SPNAME"), QStringLiteral("品名") + code},
                {QStringLiteral("SPQTY"), D(qty)},
                {QStringLiteral("SPPRICE"), D(price)},
                {QStringLiteral("SPMONEY"), D(qty) * D(price)}};
    return l;
}

BillDocument receipt(int lines)
{
    BillDocument d;
    d.kind = BillKindId::RK;
    d.head = {{QStringLiteral("DDATE"), QDate(2026, 12, 1)},
              {QStringLiteral("BILLMAN"), QStringLiteral("李四")},
              {QStringLiteral("CKNAME"), QStringLiteral("主仓")},
              {QStringLiteral("INOUTTYPE"), QStringLiteral("赠品入库")},
              // The store's own columns are never taken from a document.
              {QStringLiteral("ISSH"), true},
              {QStringLiteral("BILLTYPE"), QStringLiteral("CK")}};
    for (int i = 1; i <= lines; ++i)
        d.lines.push_back(goodsLine(i, QStringLiteral("G%1").arg(i), "1.5", "2"));
    return d;
}

class BillStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params.database = app.makeAccountSet(QStringLiteral("STORE"));
        params.lockTimeoutSeconds = 2;
        conn.open(params);
        // The goods the receipts name exist: a bill that moves stock names no other.
        conn.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 250) DO BEGIN "
                                    "INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G' || :I, '品名G' || :I); "
                                    "I = I + 1; END END"));
    }

    int count(const QString &sql, const QString &code)
    {
        return int(conn.scalar(sql, {{QStringLiteral("c"), code}}).asInt());
    }
    // The stored lines as "SH:code:qty".
    QStringList storedLines(const QString &code)
    {
        db::Query q(conn, QStringLiteral("SELECT SH, SPCODE, SPQTY FROM RKBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int i = 0; i < q.recordCount(); ++i)
            out << QStringLiteral("%1:%2:%3")
                       .arg(q.value(i, 0).asInt())
                       .arg(q.value(i, 1).asString(), q.value(i, 2).asDecimal().toString());
        return out;
    }

    lztest::TempAppDir app;
    db::ConnectParams params;
    db::Connection conn;
    const QString op = QStringLiteral("张三");
};

TEST_F(BillStoreTest, InsertEditLoadAndDeleteAsATableOfSteps)
{
    BillDocument doc = receipt(3);
    const QString code = bills::InsertBill(conn, doc, op, QDate(2026, 12, 13));
    EXPECT_EQ(code, QStringLiteral("RK.20261213-00001"));
    EXPECT_EQ(doc.code, code);

    struct Step
    {
        const char *what;
        std::function<void(BillDocument &)> edit;
        QStringList lines;
    };
    const Step steps[] = {
        {"as inserted", [](BillDocument &) {}, {"1:G1:1.5", "2:G2:1.5", "3:G3:1.5"}},
        {"a line dropped, one added, one changed",
         [](BillDocument &d) {
             d.lines.erase(d.lines.begin() + 1);
             bills::SetColumnValue(d.lines[0].values, QStringLiteral("SPQTY"), D("2.5"));
             d.lines.push_back(goodsLine(4, QStringLiteral("G9"), "0.0001", "1"));
         },
         {"1:G1:2.5", "3:G3:1.5", "4:G9:0.0001"}},
        {"every line dropped", [](BillDocument &d) { d.lines.clear(); }, {}},
        {"lines again", [](BillDocument &d) { d.lines = {goodsLine(7, QStringLiteral("G7"), "7", "1")}; },
         {"7:G7:7"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        std::optional<BillDocument> loaded = bills::LoadBill(conn, BillKindId::RK, code);
        ASSERT_TRUE(loaded);
        s.edit(*loaded);
        bills::UpdateDraft(conn, *loaded, QStringLiteral("王五"));
        EXPECT_EQ(storedLines(code), s.lines);
    }
    // The bookkeeping is the store's: a draft of its own kind, last saved by the operator.
    const std::optional<BillDocument> now = bills::LoadBill(conn, BillKindId::RK, code);
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->audited);
    EXPECT_EQ(now->headValue(QStringLiteral("BILLTYPE")).asString(), QStringLiteral("RK"));
    EXPECT_EQ(now->headValue(QStringLiteral("OPERMAN")).asString(), QStringLiteral("王五"));
    EXPECT_EQ(now->headValue(QStringLiteral("CKNAME")).asString(), QStringLiteral("主仓"));
    EXPECT_EQ(now->headValue(QStringLiteral("ISPRINT")).asBool(), false);
    // A receipt's code is no issue.
    EXPECT_FALSE(bills::LoadBill(conn, BillKindId::CK, code));

    bills::DeleteDraft(conn, BillKindId::RK, code);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL WHERE BILLCODE=:c"), code), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c"), code), 0);
    EXPECT_FALSE(bills::LoadBill(conn, BillKindId::RK, code));
}

TEST_F(BillStoreTest, ABillAuditedOrDeletedElsewhereIsNeitherSavedNorDeleted)
{
    BillDocument doc = receipt(2);
    const QString code = bills::InsertBill(conn, doc, op);
    std::optional<BillDocument> open = bills::LoadBill(conn, BillKindId::RK, code);
    ASSERT_TRUE(open);

    // Another workstation audits it while it is open here.
    db::Connection other;
    other.open(params);
    other.execute(QStringLiteral("UPDATE RKBILL SET ISSH=TRUE WHERE BILLCODE=:c"), {{QStringLiteral("c"), code}});

    open->lines.clear();
    open->setHead(QStringLiteral("BILLNOTE"), QStringLiteral("改过"));
    try {
        bills::UpdateDraft(conn, *open, op);
        FAIL() << "an audited bill was saved";
    } catch (const bills::BillChangedError &e) {
        EXPECT_EQ(e.reason(), bills::BillChangedError::Reason::Audited);
        EXPECT_TRUE(e.message().contains(code));
    }
    EXPECT_THROW(bills::DeleteDraft(conn, BillKindId::RK, code), bills::BillChangedError);
    EXPECT_EQ(storedLines(code).size(), 2);
    EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT BILLNOTE FROM RKBILL WHERE BILLCODE=:c"),
                            {{QStringLiteral("c"), code}})
                    .isNull());

    // Deleted elsewhere: the save says so and stores nothing.
    other.execute(QStringLiteral("DELETE FROM RKBILL WHERE BILLCODE=:c"), {{QStringLiteral("c"), code}});
    try {
        bills::UpdateDraft(conn, *open, op);
        FAIL() << "a deleted bill was saved";
    } catch (const bills::BillChangedError &e) {
        EXPECT_EQ(e.reason(), bills::BillChangedError::Reason::NotFound);
        EXPECT_EQ(e.message(), bills::BillNotFoundText(code));
    }
}

// Workstations saving new bills of one kind at once draw the same code again and again: each
// save that meets a code another one holds takes the next free one at once, so every save goes
// through, on the first command, under a code of its own, and none is lost.
TEST_F(BillStoreTest, ConnectionsSavingNewBillsOfOneKindAtOnceAllGoThroughUnderCodesOfTheirOwn)
{
    constexpr int kConnections = 8;
    constexpr int kEach = 12;
    std::vector<QStringList> codes(kConnections), errors(kConnections);
    std::vector<std::thread> sides;
    for (int i = 0; i < kConnections; ++i)
        sides.emplace_back([&, i] {
            db::Connection c;
            c.open(params);
            for (int n = 0; n < kEach; ++n) {
                try {
                    BillDocument d = receipt(2);
                    codes[size_t(i)] << bills::InsertBill(c, d, op, QDate(2026, 12, 13));
                } catch (const std::exception &e) {
                    errors[size_t(i)] << QString::fromUtf8(e.what());
                }
            }
        });
    for (std::thread &t : sides)
        t.join();
    QSet<QString> all;
    for (int i = 0; i < kConnections; ++i) {
        EXPECT_TRUE(errors[size_t(i)].isEmpty()) << errors[size_t(i)].join(QLatin1Char('\n')).toStdString();
        for (const QString &c : codes[size_t(i)])
            all.insert(c);
    }
    EXPECT_EQ(all.size(), kConnections * kEach);
    EXPECT_EQ(int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt()), kConnections * kEach);
    // No code stored twice, whatever the key's index says.
    EXPECT_EQ(int(conn.scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLCODE || '') FROM RKBILL")).asInt()),
              kConnections * kEach);
    EXPECT_EQ(int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2")).asInt()), 2 * kConnections * kEach);
    // Every stored bill is whole under its code: both its lines carry it.
    EXPECT_EQ(int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL H WHERE (SELECT COUNT(*) FROM RKBILL_2 L "
                                             "WHERE L.BILLCODE = H.BILLCODE) <> 2")).asInt()),
              0);
}

// A code another save holds (inserted, not committed) is passed over for the next free one, while
// the other still holds it and without waiting for it; serials count as numbers past 99999. A code
// taken is never a failed run: however many others hold, the save goes on to the next free one
// (it once gave up after 256).
TEST_F(BillStoreTest, ANewBillPassesOverCodesAnotherSaveHoldsWithoutWaiting)
{
    const auto serials = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i)
            v.push_back(i);
        return v;
    };
    // The journal's keys of the receipts' warehouse and goods exist already, as they do once a
    // bill has named them.
    BillDocument earlier = receipt(2);
    bills::InsertBill(conn, earlier, op, QDate(2026, 12, 1));
    const QString prefix = QStringLiteral("RK.20261214-");
    const struct
    {
        std::vector<int> stored, held;
        const char *expected;
    } cases[] = {
        {{}, {1}, "RK.20261214-00002"},
        {{1}, {2, 3}, "RK.20261214-00004"},
        {{99998}, {99999}, "RK.20261214-100000"},
        {{}, serials(1, 300), "RK.20261214-00301"},
    };
    const QString head = QStringLiteral("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, ISSH) "
                                        "VALUES (:c, 'RK', '2026-12-14', '主仓', FALSE)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        conn.execute(QStringLiteral("DELETE FROM RKBILL WHERE BILLCODE STARTING WITH :p"), {{QStringLiteral("p"), prefix}});
        for (int serial : c.stored)
            conn.execute(head, {{QStringLiteral("c"), bills::SerialCode(prefix, serial)}});
        db::Connection other;
        other.open(params);
        db::Transaction holding(other);
        for (int serial : c.held)
            other.execute(head, {{QStringLiteral("c"), bills::SerialCode(prefix, serial)}});

        db::Connection saving;
        saving.open(params);
        const qint64 waitsBefore = lztest::OwnLockWaits(saving).waits;
        BillDocument d = receipt(2);
        QString code;
        try {
            code = bills::InsertBill(saving, d, op, QDate(2026, 12, 14));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(code, QString::fromLatin1(c.expected));
        EXPECT_EQ(d.code, code);
        EXPECT_EQ(lztest::OwnLockWaits(saving).waits, waitsBefore);
        EXPECT_EQ(storedLines(code), (QStringList{"1:G1:1.5", "2:G2:1.5"}));
        // The other save's codes are its own when it commits.
        holding.commit();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL WHERE BILLCODE STARTING WITH :c"), prefix),
                  int(c.stored.size() + c.held.size()) + 1);
    }
}

// A new bill's save inside a transaction of the caller's runs under that one's options: inside a
// plain one it would wait for a code another save holds, and undo a failed insert, with nothing
// saying so. It is refused as a mistake of the program, naming both, and stores nothing; inside
// another new bill's save it joins.
TEST_F(BillStoreTest, ANewBillsSaveInsideAPlainTransactionIsRefusedNamingBoth)
{
    {
        db::Transaction outer(conn);
        BillDocument d = receipt(1);
        try {
            bills::InsertBill(conn, d, op);
            ADD_FAILURE() << "saved inside a transaction that waits for locks";
        } catch (const std::logic_error &e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(QStringLiteral("no wait for locks, no undo on rollback"))) << e.what();
            EXPECT_TRUE(text.contains(QStringLiteral("waiting for locks, undoing on rollback"))) << e.what();
        }
        outer.commit();
    }
    EXPECT_EQ(int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt()), 0);
    QString code;
    bills::RunNewBillSave(conn, [&] {
        BillDocument d = receipt(1);
        code = bills::InsertBill(conn, d, op);
    });
    EXPECT_EQ(storedLines(code), QStringList{"1:G1:1.5"});
}

// A save that lost a code long ago, while the others stored many more than it could walk past one
// by one, catches up with them and takes the next free code.
TEST_F(BillStoreTest, ASaveLeftFarBehindTheStoredCodesCatchesUp)
{
    const QString prefix = QStringLiteral("RK.20261215-");
    {
        db::Transaction t(conn);
        for (int serial = 1; serial <= 300; ++serial)
            conn.execute(QStringLiteral("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, ISSH) "
                                        "VALUES (:c, 'RK', '2026-12-15', '主仓', FALSE)"),
                         {{QStringLiteral("c"), bills::SerialCode(prefix, serial)}});
        t.commit();
    }
    BillDocument d = receipt(2);
    d.passedCode = bills::SerialCode(prefix, 5);
    try {
        EXPECT_EQ(bills::InsertBill(conn, d, op, QDate(2026, 12, 15)), bills::SerialCode(prefix, 301));
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
}

namespace {

// A give-up of `runs` runs as the operator reads it: what happened in Chinese on the first line,
// the engine's own text on the "详细信息" line below, in no brackets; a conflict still, for
// whoever gives the command again.
void expectGiveUp(const db::Error &e, const QString &reason)
{
    const QString text = e.operatorText();
    const QString detail = QStringLiteral("\n详细信息：");
    EXPECT_TRUE(text.startsWith(reason + detail)) << text.toStdString();
    const QString engine = text.mid(reason.size() + detail.size());
    EXPECT_FALSE(engine.isEmpty());
    for (const QChar ch : engine)
        ASSERT_LT(ch.unicode(), 0x80) << "the engine's text holds the operator's words: " << text.toStdString();
    EXPECT_TRUE(e.isConflict());
}

QString gaveUpAfter(int runs)
{
    return QStringLiteral("其他操作员正在同时修改相同的单据或库存，已尝试 %1 次仍未完成，本次操作未执行，请稍后再试。")
        .arg(runs);
}

} // namespace

// A change that met another workstation's lock runs again once that one is done, and counts what
// it finds then; one held up past the retry window fails saying so, leaving nothing changed, and
// never after one run only, however long that one took.
TEST_F(BillStoreTest, AChangeMeetingAHeldLockRunsAgainAndGivesUpOnlyAfterItsWindow)
{
    conn.execute(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'G1', 10)"));
    const QString qty = QStringLiteral("SELECT SPQTY FROM STOCKINFO WHERE SPCODE='G1'");
    const QString add = QStringLiteral("UPDATE STOCKINFO SET SPQTY = SPQTY + 1 WHERE SPCODE='G1'");
    for (const bool holderCommitsSoon : {true, false}) {
        SCOPED_TRACE(holderCommitsSoon ? "holder commits soon" : "holder keeps its lock");
        // The changing workstation waits for a holder that commits soon as long as that takes; a
        // holder that keeps its lock makes each run fail at the lock time-out, each longer than
        // the whole retry window, as on a busy server.
        db::Connection changing;
        db::ConnectParams longWait = params;
        longWait.lockTimeoutSeconds = bills::kRetryWindowMs / 1000 + 1;
        changing.open(longWait);
        if (holderCommitsSoon)
            lztest::ReopenWithoutLockTimeLimit(changing);
        db::Connection other;
        other.open(params);
        db::Transaction held(other);
        other.execute(add);
        int runs = 0;
        std::optional<db::Error> error;
        const auto change = [&] {
            try {
                bills::RunRetried(changing, [&] {
                    ++runs;
                    changing.execute(add);
                });
            } catch (const db::Error &e) {
                error = e;
            }
        };
        if (holderCommitsSoon) {
            // The holder commits while the change waits for its row.
            EXPECT_TRUE(lztest::CommitWhileWaitedFor(held, lztest::AttachmentId(changing), change));
        } else {
            // The holder keeps its lock until the change has given up.
            change();
            held.commit();
        }
        if (holderCommitsSoon) {
            const Decimal4 seen = conn.scalar(qty).asDecimal();
            EXPECT_FALSE(error) << error->operatorText().toStdString();
            EXPECT_EQ(runs, 2);
            EXPECT_EQ(seen, D("12"));  // both additions count
        } else {
            // The window ended it after its second run, not the count.
            EXPECT_EQ(runs, 2);
            ASSERT_TRUE(error);
            expectGiveUp(*error, gaveUpAfter(runs));
        }
    }
    // The failed change left nothing: the holder's addition alone came after the first two.
    EXPECT_EQ(conn.scalar(qty).asDecimal(), D("13"));
}

// An audit or un-audit that keeps meeting another workstation's lock on its bill gives up the same
// way, in the same words.
TEST_F(BillStoreTest, AnAuditOrUnauditGivingUpSaysSoInChineseWithTheEnginesTextBelow)
{
    // An order: its audit changes the state alone, with no posting to wire here.
    BillDocument order;
    order.kind = BillKindId::JD;
    order.head = {{QStringLiteral("DDATE"), QDate(2026, 12, 1)}, {QStringLiteral("CUSCODE"), QStringLiteral("S1")}};
    order.lines.push_back(goodsLine(1, QStringLiteral("G1"), "3", "2"));
    const QString code = bills::InsertBill(conn, order, op);
    db::ConnectParams shortWait = params;
    shortWait.lockTimeoutSeconds = 1;
    for (const bool audit : {true, false}) {
        SCOPED_TRACE(audit ? "audit" : "un-audit");
        db::Connection other;
        other.open(params);
        db::Transaction held(other);
        other.execute(QStringLiteral("UPDATE DBILL SET BILLNOTE = 'x' WHERE BILLCODE = :c"), {{QStringLiteral("c"), code}});
        db::Connection auditing;
        auditing.open(shortWait);
        try {
            bills::AuditStoredBill(auditing, BillKindId::JD, code, audit, bills::AuditOrigin::List, op, 2);
            ADD_FAILURE() << "went through a held bill";
        } catch (const db::Error &e) {
            expectGiveUp(e, gaveUpAfter(2));
        }
        held.rollback();
        // Now nobody holds it.
        bills::AuditStoredBill(auditing, BillKindId::JD, code, audit, bills::AuditOrigin::List, op);
        EXPECT_EQ(*bills::StoredAuditState(conn, BillKindId::JD, code), audit);
    }
}

TEST_F(BillStoreTest, ABillOf250LinesKeepsEveryLineThroughLoadAndEditSave)
{
    BillDocument doc = receipt(250);
    const QString code = bills::InsertBill(conn, doc, op);
    std::optional<BillDocument> loaded = bills::LoadBill(conn, BillKindId::RK, code);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->lines.size(), 250u);
    EXPECT_EQ(loaded->lines.back().sh, 250);
    EXPECT_EQ(loaded->lines.back().value(QStringLiteral("SPCODE")).asString(), QStringLiteral("G250"));
    // An edit of line 230 keeps all the others.
    bills::SetColumnValue(loaded->lines[229].values, QStringLiteral("SPQTY"), D("9"));
    bills::UpdateDraft(conn, *loaded, op);
    const QStringList lines = storedLines(code);
    ASSERT_EQ(lines.size(), 250);
    EXPECT_EQ(lines[229], QStringLiteral("230:G230:9"));
    EXPECT_EQ(lines[249], QStringLiteral("250:G250:1.5"));
}

TEST_F(BillStoreTest, BadLineNumbersAreRefusedBeforeAnythingIsStored)
{
    BillDocument dup = receipt(2);
    dup.lines[1].sh = 1;
    EXPECT_THROW(bills::InsertBill(conn, dup, op), std::invalid_argument);
    BillDocument none = receipt(1);
    none.lines[0].sh = 0;
    EXPECT_THROW(bills::InsertBill(conn, none, op), std::invalid_argument);
    EXPECT_EQ(int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt()), 0);
}

TEST(BillKindsTable, EveryKindHasItsFactsOnceAndTheLookupsAgree)
{
    QSet<QString> codes, lists;
    QHash<QString, QString> editorTables;  // a dialog two kinds share serves one table
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        EXPECT_FALSE(codes.contains(k.code));
        EXPECT_EQ(editorTables.value(k.editorForm, k.headTable), k.headTable);
        EXPECT_FALSE(lists.contains(k.listClass));
        codes.insert(k.code);
        editorTables.insert(k.editorForm, k.headTable);
        lists.insert(k.listClass);
        EXPECT_TRUE(k.codeHead.endsWith(QLatin1Char('.')));
        if (k.hasLines())
            EXPECT_EQ(k.lineTable, k.headTable + QStringLiteral("_2"));
        EXPECT_EQ(bills::FindKind(k.code.toLower()), &k);
        EXPECT_EQ(bills::KindOfStored(k.headTable, k.billType), &k);
        EXPECT_TRUE(k.printKind == kNoPrintKind || PrintKindOf(k.printKind) == k.printKind);
    }
    EXPECT_EQ(bills::FindKind(QStringLiteral("nope")), nullptr);
    EXPECT_FALSE(bills::KindOf(BillKindId::JD).movesStock());
    EXPECT_TRUE(bills::KindOf(BillKindId::ZZ).hasHeadStep);
}

} // namespace
