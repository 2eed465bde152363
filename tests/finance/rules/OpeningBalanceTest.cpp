// Opening balances entered at several workstations at once: one per partner and kind, whoever
// comes second is told so in the entry dialog's words. A balance deleted at one workstation while
// a receipt naming it is saved at another: whichever holds the balance's row first goes through,
// the other waits for it and is then refused by name.
#include "FinanceFixture.h"

#include "support/rules/LockWaits.h"

#include "finance/rules/OpeningBalances.h"
#include "finance/rules/SettlementPosting.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fin {
namespace {

using OpeningBalanceTest = FinanceTest;

const QString kHasOne = QStringLiteral("本往来单位已经录入期初，不需要再录。");

// Two workstations enter the same partner's opening receivable at the same moment as the dialog
// does (its checks, then the save), pair after pair: one stores it with its ledger copy, the other
// is told the partner has one and stores nothing. The partner's payable stays free.
TEST_F(OpeningBalanceTest, TwoWorkstationsEnteringOnePartnersOpeningBalanceAtOnceStoreItOnce)
{
    constexpr int kPairs = 8;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE(pair);
        const QString partnerCode = QStringLiteral("P%1").arg(pair);
        partner(partnerCode, QStringLiteral("单位%1").arg(pair));
        finance::OpeningInput in;
        in.billType = 1;
        in.code = QStringLiteral("YS.provisional");
        in.day = QDate(2024, 1, 1);
        in.partner = partnerCode + QStringLiteral(")单位%1").arg(pair);
        in.handler = QStringLiteral("张三");
        in.amount = QStringLiteral("100");

        QStringList told;
        std::mutex mu;
        std::condition_variable cv;
        int ready = 0;
        std::vector<std::thread> sides;
        for (int w = 0; w < 2; ++w)
            sides.emplace_back([&] {
                db::Connection c;
                c.open(conn.params());
                {
                    // Both begin together.
                    std::unique_lock<std::mutex> lock(mu);
                    ++ready;
                    cv.notify_all();
                    cv.wait(lock, [&] { return ready == 2; });
                }
                QString text;
                try {
                    if (const auto refusal = finance::CheckOpening(c, in, true))
                        text = refusal->message;
                    else
                        finance::InsertOpening(c, in, kOp);
                } catch (const bills::AuditRefusal &e) {
                    text = e.message();
                } catch (const std::exception &e) {
                    text = QString::fromUtf8(e.what());
                }
                std::lock_guard<std::mutex> lock(mu);
                if (!text.isEmpty())
                    told << text;
            });
        for (std::thread &t : sides)
            t.join();

        EXPECT_EQ(told, QStringList{kHasOne});
        EXPECT_EQ(value("SELECT COUNT(*) FROM INITMONEY WHERE CUSCODE || '' = :P AND BILLTYPE = 1", {{"P", partnerCode}})
                      .asInt(),
                  1);
        EXPECT_EQ(value("SELECT COUNT(*) FROM FINDUE d JOIN INITMONEY i ON i.BILLCODE = d.BILLCODE "
                        "WHERE i.CUSCODE = :P",
                        {{"P", partnerCode}})
                      .asInt(),
                  1);
        EXPECT_EQ(value("SELECT COUNT(*) FROM FINDUE d WHERE NOT EXISTS (SELECT 1 FROM INITMONEY i "
                        "WHERE i.BILLCODE = d.BILLCODE) AND d.BILLCODE STARTING WITH 'Y'")
                      .asInt(),
                  0);
        if (pair == 0) {
            in.billType = 2;
            EXPECT_FALSE(finance::CheckOpening(conn, in, true));
            EXPECT_FALSE(finance::InsertOpening(conn, in, kOp).isEmpty());
        }
    }
}

// Waits until the attachment has begun a record lock wait since `before`, or `ended` is set;
// whether it waited.
bool waitedFor(db::Connection &probe, qint64 attachment, qint64 before, const std::atomic_bool &ended)
{
    for (int i = 0; i < 15000; ++i) {
        if (lztest::LockWaitsOf(probe, attachment).waits > before)
            return true;
        if (ended)
            return lztest::LockWaitsOf(probe, attachment).waits > before;
        QThread::msleep(2);
    }
    return false;
}

// One workstation deletes an opening receivable while another saves a receipt whose line settles
// it, each in its own transaction, the one holding the balance's row while the other comes to
// it. The delete first: the save waits, then finds the balance gone and is refused naming the line;
// nothing of it is stored. The save first: the delete waits, then finds the receipt's line and is
// refused naming the receipt; the balance stays. Never both.
TEST_F(OpeningBalanceTest, ADeleteAndAReceiptNamingTheBalanceAreOrderedAndTheSecondIsRefused)
{
    partner(QStringLiteral("K1"), QStringLiteral("甲"));
    bank(QStringLiteral("B1"), QStringLiteral("现金"));
    db::ConnectParams long_ = conn.params();
    long_.lockTimeoutSeconds = 600;  // a wait ends with the other's commit
    db::Connection saver, probe;
    saver.open(long_);
    probe.open(conn.params());
    const qint64 saverId = lztest::AttachmentId(saver), deleterId = lztest::AttachmentId(conn);

    for (const bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst ? "the delete first" : "the save first");
        finance::OpeningInput in;
        in.code = QStringLiteral("YS.provisional");
        in.day = QDate(2024, 1, 1);
        in.partner = QStringLiteral("K1)甲");
        in.handler = QStringLiteral("张三");
        in.amount = QStringLiteral("100");
        const QString ys = finance::InsertOpening(conn, in, kOp);

        bills::BillDocument receipt =
            settlementDocument(BillKindId::SK, QStringLiteral("K1"), QStringLiteral("B1"), false, {{"期初应收款", ys, "40"}});

        // The save as the receipt editor runs it; without the delete first, it holds the balance's
        // row until the delete waits for it.
        std::atomic_bool holding{false}, saveEnded{false}, deleteEnded{false}, deleteWaited{false};
        QString saveOutcome;
        const auto save = [&] {
            try {
                bills::RunNewBillSave(saver, receipt, [&] {
                    bills::InsertBill(saver, receipt, QStringLiteral("乙机"), QDate(2024, 3, 15));
                    finance::RefuseUnpostableSettlementLines(saver, BillKindId::SK, receipt.code);
                    holding = true;
                    if (!deleteFirst)
                        deleteWaited = waitedFor(probe, deleterId, lztest::LockWaitsOf(probe, deleterId).waits, deleteEnded);
                });
                saveOutcome = QStringLiteral("saved");
            } catch (const std::exception &e) {
                saveOutcome = QString::fromUtf8(e.what());
            }
            saveEnded = true;
        };
        std::thread saving;
        bool saveWaited = false;
        // The delete, paused in its transaction (after its own guards) while the save comes to the
        // balance, when it goes first.
        bills::RegisterDeleteGuard(BillKindId::YS, QStringLiteral("test.pause"), [&](const bills::DeleteStep &) {
            if (!deleteFirst || saving.joinable())
                return;
            const qint64 before = lztest::LockWaitsOf(probe, saverId).waits;
            saving = std::thread(save);
            saveWaited = waitedFor(probe, saverId, before, saveEnded);
        });
        if (!deleteFirst) {
            saving = std::thread(save);
            while (!holding && !saveEnded)
                QThread::msleep(2);
        }
        QString deleteOutcome = QStringLiteral("deleted");
        try {
            bills::DeleteDraft(conn, BillKindId::YS, ys);
        } catch (const std::exception &e) {
            deleteOutcome = QString::fromUtf8(e.what());
        }
        deleteEnded = true;
        saving.join();
        bills::RegisterDeleteGuard(BillKindId::YS, QStringLiteral("test.pause"), nullptr);

        const int receipts = int(value("SELECT COUNT(*) FROM SKFKBILL_2 WHERE BUSBILLCODE = :C", {{"C", ys}}).asInt());
        const int balances = int(value("SELECT COUNT(*) FROM INITMONEY WHERE BILLCODE = :C", {{"C", ys}}).asInt());
        if (deleteFirst) {
            EXPECT_TRUE(saveWaited) << "the save did not wait for the delete";
            EXPECT_EQ(deleteOutcome, QStringLiteral("deleted"));
            EXPECT_EQ(saveOutcome, QStringLiteral("第1行：期初应收款【%1】不存在，不能结算。请删除该行后再保存。").arg(ys));
            EXPECT_EQ(receipts, 0);
            EXPECT_EQ(balances, 0);
        } else {
            EXPECT_TRUE(deleteWaited) << "the delete did not wait for the save";
            EXPECT_EQ(saveOutcome, QStringLiteral("saved"));
            EXPECT_EQ(deleteOutcome, finance::OpeningDeleteRefusal(1));
            EXPECT_EQ(receipts, 1);
            EXPECT_EQ(balances, 1);
        }
        conn.execute("DELETE FROM SKFKBILL_2");
        conn.execute("DELETE FROM SKFKBILL");
        conn.execute("DELETE FROM FINDUE");
        conn.execute("DELETE FROM INITMONEY");
    }
}

} // namespace
} // namespace fin
