// One workstation of the contention test: it saves, edit-saves, deletes, audits and un-audits a
// given number of bills of its own (other receipts, other issues, transfers, purchase receipts
// against the one purchase order and sales deliveries against the one customer order) whose lines
// all fall on the same ten stock rows as every other workstation's, through the program's own bill
// store and audit (the hooks registered as the program registers them). A workstation given a
// recomputation interval recomputes the stock quantities ("重新计算当前库存数量") after every that
// many operations, once every other recomputing workstation has come to the same round (each
// leaves a file of its own in the meeting folder and waits for the others'), so that their
// recomputations run side by side and over everyone's postings.
// Once connected it prints "ready" and starts when it reads a line on standard input, so that
// every workstation starts together however slowly the machine starts them. Prints one summary
// line:
//   ops=<n> saves=<n> edits=<n> deletes=<n> audits=<n> unaudits=<n> recomputes=<n> failures=<n>
//   again=<n> maxms=<ms> waits=<n> conflicts=<n> began=<ms> ended=<ms>
// (again: commands given again, as an operator does, after the program answered that others were
// changing the same rows and nothing was done; waits and conflicts: the record lock waits and
// update conflicts its attachment met, as the engine counted them; began and ended in
// milliseconds since the epoch), then a line
// "recomputed <start> <end>" per recomputation, and every failure, with its operation and bill, on
// standard error.
//
//   lz_contention_worker <port> <database path on the server> <password> <workstation> <operations>
//                        [<recomputation interval> <meeting folder> <recomputing workstations>]
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "inventory/rules/StockRecalc.h"
#include "wiring/rules/AuditRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TryAgain.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

using bills::BillKindId;
using db::Decimal4;

namespace {

const char *const kWarehouses[] = {"一号仓", "二号仓"};
constexpr int kGoods = 5;

// Every receipt of a goods comes at its one price, so every moving average stays exactly that
// price: the test can check the cost as well as the quantity.
Decimal4 goodsPrice(int g)
{
    return Decimal4::fromString(QStringLiteral("%1.2500").arg(10 + g));
}

struct Bill
{
    BillKindId kind;
    QString code;
};

// Where the recomputing workstations meet before each recomputation.
struct Meeting
{
    int interval = 0;   // operations between two recomputations; 0: this one does not recompute
    QString folder;
    int members = 0;
};

class Workstation
{
public:
    Workstation(db::Connection &conn, int index, Meeting meeting)
        : m_conn(conn), m_index(index), m_meeting(std::move(meeting)), m_rand(quint32(7919 * (index + 1)))
    {
        // The one order of each kind the test set up.
        m_purchaseOrder = conn.scalar(QStringLiteral("SELECT BILLCODE FROM DBILL WHERE BILLTYPE='JH'")).asString();
        m_customerOrder = conn.scalar(QStringLiteral("SELECT BILLCODE FROM DBILL WHERE BILLTYPE='XS'")).asString();
    }

    void run(int operations)
    {
        m_began = QDateTime::currentMSecsSinceEpoch();
        for (int done = 0; done < operations; ++done) {
            if (m_meeting.interval > 0 && done > 0 && done % m_meeting.interval == 0) {
                meet(done / m_meeting.interval);
                timed("recompute", [&] { recompute(); }, false);
            }
            const int r = int(m_rand.bounded(100));
            if (m_drafts.size() < 3 || r < 20)
                timed("save", [&] { save(); });
            else if (r < 35)
                timed("edit", [&] { edit(); });
            else if (r < 45)
                timed("delete", [&] { remove(); });
            else if (r < 80 || m_audited.empty())
                timed("audit", [&] { audit(); });
            else
                timed("unaudit", [&] { unaudit(); });
        }
        m_ended = QDateTime::currentMSecsSinceEpoch();
    }

    void summary()
    {
        const lztest::LockWaits met = lztest::OwnLockWaits(m_conn);
        std::printf("ops=%d saves=%d edits=%d deletes=%d audits=%d unaudits=%d recomputes=%d failures=%d again=%d "
                    "maxms=%lld waits=%lld conflicts=%lld began=%lld ended=%lld\n",
                    m_ops, m_saves, m_edits, m_deletes, m_audits, m_unaudits, m_recomputes, m_failures, m_again,
                    m_maxMs, met.waits, met.conflicts, m_began, m_ended);
        for (const auto &span : m_recomputeSpans)
            std::printf("recomputed %lld %lld\n", span.first, span.second);
        std::fflush(stdout);
    }

private:
    // Runs one step and counts it; a recomputation is a step between the operations, not one of
    // them (operation false). Told to try again later, the operator gives the command again.
    template <class F>
    void timed(const char *what, F &&op, bool operation = true)
    {
        QElapsedTimer t;
        t.start();
        try {
            lztest::TryAgainWhileBusy(&m_again, op);
        } catch (const std::exception &e) {
            ++m_failures;
            std::fprintf(stderr, "workstation %d: %s of %s failed: %s\n", m_index, what,
                         m_current.toUtf8().constData(), e.what());
        }
        if (operation)
            ++m_ops;
        m_maxMs = std::max(m_maxMs, t.elapsed());
        if (t.elapsed() > 1000)
            std::fprintf(stderr, "workstation %d: %s of %s took %lld ms\n", m_index, what,
                         m_current.toUtf8().constData(), t.elapsed());
    }

    bills::BillDocument document(BillKindId kind)
    {
        bills::BillDocument doc;
        doc.kind = kind;
        doc.setHead(QStringLiteral("DDATE"), QDate::currentDate());
        doc.setHead(QStringLiteral("BILLMAN"), QStringLiteral("经手人%1").arg(m_index));
        const int w = int(m_rand.bounded(2));
        const bool trade = kind == BillKindId::JH || kind == BillKindId::XS;
        if (kind == BillKindId::DB) {
            doc.setHead(QStringLiteral("OUTCK"), QString::fromUtf8(kWarehouses[w]));
            doc.setHead(QStringLiteral("INCK"), QString::fromUtf8(kWarehouses[1 - w]));
        } else if (trade) {
            const bool receipt = kind == BillKindId::JH;
            doc.setHead(QStringLiteral("CKNAME"), QString::fromUtf8(kWarehouses[w]));
            doc.setHead(QStringLiteral("CUSCODE"), receipt ? QStringLiteral("S1") : QStringLiteral("K1"));
            doc.setHead(QStringLiteral("DBILLCODE"), receipt ? m_purchaseOrder : m_customerOrder);
        } else {
            doc.setHead(QStringLiteral("CKNAME"), QString::fromUtf8(kWarehouses[w]));
            doc.setHead(QStringLiteral("INOUTTYPE"), QStringLiteral("其它"));
        }
        // One to six lines; a goods may come twice.
        const int lines = 1 + int(m_rand.bounded(6));
        Decimal4 money;
        for (int i = 0; i < lines; ++i) {
            const int g = int(m_rand.bounded(kGoods));
            // Two decimals at most: price × quantity is then exact at four.
            const Decimal4 q = Decimal4::fromRaw(100 * (100 + qint64(m_rand.bounded(2000))));
            bills::BillLine l;
            l.sh = i + 1;
            l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G%1").arg(g)},
                        {QStringLiteral("SPNAME"), QStringLiteral("商品%1").arg(g)},
                        {QStringLiteral("SPDW"), QStringLiteral("个")},
                        {QStringLiteral("SPQTY"), q},
                        {QStringLiteral("SPPRICE"), goodsPrice(g)},
                        {QStringLiteral("SPMONEY"), goodsPrice(g) * q}};
            if (trade) {
                l.values.push_back({QStringLiteral("JK"), Decimal4::fromInt(1)});
                l.values.push_back({QStringLiteral("JKPRICE"), goodsPrice(g)});
            }
            money += goodsPrice(g) * q;
            doc.lines.push_back(std::move(l));
        }
        if (trade)
            doc.setHead(QStringLiteral("BILLMONEY"), money);
        return doc;
    }

    BillKindId anyKind()
    {
        const int r = int(m_rand.bounded(9));
        return r < 2 ? BillKindId::RK : r < 4 ? BillKindId::CK : r < 5 ? BillKindId::DB : r < 7 ? BillKindId::JH
                                                                                                 : BillKindId::XS;
    }

    size_t pick(size_t n) { return size_t(m_rand.bounded(quint32(n))); }

    void save()
    {
        bills::BillDocument doc = document(anyKind());
        m_current = QStringLiteral("a new bill");
        bills::InsertBill(m_conn, doc, QStringLiteral("操作员%1").arg(m_index));
        m_drafts.push_back({doc.kind, doc.code});
        ++m_saves;
    }

    void edit()
    {
        const Bill &b = m_drafts[pick(m_drafts.size())];
        m_current = b.code;
        bills::BillDocument doc = document(b.kind);
        doc.code = b.code;
        bills::UpdateDraft(m_conn, doc, QStringLiteral("操作员%1").arg(m_index));
        ++m_edits;
    }

    void remove()
    {
        const size_t i = pick(m_drafts.size());
        m_current = m_drafts[i].code;
        bills::DeleteDraft(m_conn, m_drafts[i].kind, m_drafts[i].code);
        m_drafts.erase(m_drafts.begin() + long(i));
        ++m_deletes;
    }

    void audit()
    {
        const size_t i = pick(m_drafts.size());
        const Bill b = m_drafts[i];
        m_current = b.code;
        bills::AuditStoredBill(m_conn, b.kind, b.code, true, bills::AuditOrigin::List,
                               QStringLiteral("操作员%1").arg(m_index));
        m_drafts.erase(m_drafts.begin() + long(i));
        m_audited.push_back(b);
        ++m_audits;
    }

    void unaudit()
    {
        const size_t i = pick(m_audited.size());
        const Bill b = m_audited[i];
        m_current = b.code;
        bills::AuditStoredBill(m_conn, b.kind, b.code, false, bills::AuditOrigin::List,
                               QStringLiteral("操作员%1").arg(m_index));
        m_audited.erase(m_audited.begin() + long(i));
        m_drafts.push_back(b);
        ++m_unaudits;
    }

    // Leaves this workstation's mark for the round and waits for every other recomputing
    // workstation's; a member that never comes (it died) ends the wait after a generous time.
    void meet(int round)
    {
        const QDir dir(m_meeting.folder);
        QFile mark(dir.filePath(QStringLiteral("%1.%2").arg(round).arg(m_index)));
        const QStringList pattern{QStringLiteral("%1.*").arg(round)};
        const QDeadlineTimer deadline(600000);
        const bool marked = mark.open(QIODevice::WriteOnly);
        mark.close();
        while (marked && dir.entryList(pattern, QDir::Files).size() < m_meeting.members && !deadline.hasExpired())
            QThread::msleep(1);
        if (!marked || deadline.hasExpired()) {
            ++m_failures;
            std::fprintf(stderr, "workstation %d: the recomputing workstations did not meet for round %d\n", m_index,
                         round);
        }
    }

    // Every stock row and the journal from the bills, as the stock window's button does.
    void recompute()
    {
        m_current = QStringLiteral("the stock table");
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        inventory::RecomputeStockQuantities(m_conn);
        m_recomputeSpans.emplace_back(start, QDateTime::currentMSecsSinceEpoch());
        ++m_recomputes;
    }

    db::Connection &m_conn;
    int m_index;
    Meeting m_meeting;
    QRandomGenerator m_rand;
    std::vector<Bill> m_drafts, m_audited;
    std::vector<std::pair<qint64, qint64>> m_recomputeSpans;
    QString m_current;
    QString m_purchaseOrder, m_customerOrder;
    int m_ops = 0, m_saves = 0, m_edits = 0, m_deletes = 0, m_audits = 0, m_unaudits = 0, m_recomputes = 0;
    int m_failures = 0;
    int m_again = 0;  // commands given again after the program's "try again later"
    qint64 m_maxMs = 0;
    qint64 m_began = 0, m_ended = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 9) {
        std::fprintf(stderr, "usage: lz_contention_worker <port> <database> <password> <workstation> <operations> "
                             "[<recomputation interval> <meeting folder> <recomputing workstations>]\n");
        return 2;
    }
    try {
        db::ConnectParams p;  // the program's own lock time-out
        p.server = QStringLiteral("127.0.0.1");
        p.port = args[1];
        p.database = args[2];
        p.password = args[3];
        db::Connection conn;
        conn.open(p);
        RegisterAuditRules();
        Meeting meeting;
        if (args.size() == 9) {
            meeting.interval = args[6].toInt();
            meeting.folder = args[7];
            meeting.members = args[8].toInt();
        }
        Workstation w(conn, args[4].toInt(), meeting);
        std::printf("ready\n");
        std::fflush(stdout);
        char go[16];
        if (!std::fgets(go, sizeof go, stdin))
            throw std::runtime_error("no start signal");
        w.run(args[5].toInt());
        w.summary();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "workstation %s: %s\n", argv[4], e.what());
        return 1;
    }
    return 0;
}
