// Opening balances entered at several workstations at once: one per partner and kind, whoever
// comes second is told so in the entry dialog's words.
#include "FinanceFixture.h"

#include "finance/rules/OpeningBalances.h"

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

} // namespace
} // namespace fin
