// Recomputation of stock quantities (inventory::RecomputeStockQuantities) over a large account
// set: 15,000 stock rows and 100,000 audited bill lines of several kinds, every row's quantity
// wrong before the first run. The floor is the bare statement that only reads the signed sums per
// warehouse and goods (the same union, fetched to the client, nothing written).
// Prints the figures and, last, "ratio <x>": the recomputation's cost over that floor.
#include "inventory/rules/StockRecalc.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kGoods = 5000;
constexpr int kWarehouses = 3;
constexpr int kBills = 20000;
constexpr int kLinesPerBill = 5;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

QString goodsCode(int i)
{
    return QStringLiteral("G%1").arg(i, 5, 10, QChar('0'));
}

QString warehouse(int i)
{
    return QStringLiteral("仓库%1").arg(i);
}

void fill(db::Connection &conn)
{
    db::Transaction tr(conn);
    db::Query stock(conn, "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:W, :C, '商品', 99999, 5)");
    for (int w = 0; w < kWarehouses; ++w)
        for (int g = 0; g < kGoods; ++g) {
            stock.setParam("W", warehouse(w));
            stock.setParam("C", goodsCode(g));
            stock.exec();
        }
    // Other receipts and issues, purchase receipts and sales deliveries, all audited.
    const char *const kinds[][2] = {{"RKBILL", "RK"}, {"RKBILL", "CK"}, {"BUSBILL", "JH"}, {"BUSBILL", "XS"}};
    db::Query rkHead(conn, "INSERT INTO RKBILL (BILLCODE, BILLTYPE, CKNAME, ISSH) VALUES (:B, :T, :W, TRUE)");
    db::Query rkLine(conn, "INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:B, :S, :C, :Q)");
    db::Query busHead(conn, "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, CKNAME, ISSH) VALUES (:B, :T, :W, TRUE)");
    db::Query busLine(conn, "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:B, :S, :C, :Q)");
    for (int b = 0; b < kBills; ++b) {
        const auto &kind = kinds[b % 4];
        const bool rk = QLatin1String(kind[0]) == QLatin1String("RKBILL");
        db::Query &head = rk ? rkHead : busHead;
        db::Query &line = rk ? rkLine : busLine;
        const QString code = QStringLiteral("%1.%2").arg(QLatin1String(kind[1])).arg(b);
        head.setParam("B", code);
        head.setParam("T", QString::fromLatin1(kind[1]));
        head.setParam("W", warehouse(b % kWarehouses));
        head.exec();
        for (int l = 0; l < kLinesPerBill; ++l) {
            line.setParam("B", code);
            line.setParam("S", l + 1);
            line.setParam("C", goodsCode((b * 7 + l * 131) % kGoods));
            line.setParam("Q", db::Decimal4::fromInt(1 + (b + l) % 9));
            line.exec();
        }
    }
    tr.commit();
}

// The sums alone: the source of the recomputation's statement, every row fetched.
double floorRun(db::Connection &conn, int *rows)
{
    const QString merge = inventory::StockRecalcSql();
    const int from = int(merge.indexOf(QStringLiteral("USING (")) + 7);
    const int to = int(merge.lastIndexOf(QStringLiteral(") x ON ")));
    QElapsedTimer t;
    t.start();
    db::Transaction tr(conn, db::Isolation::Snapshot);
    db::Query q(conn, merge.mid(from, to - from));
    q.setFetchMode(db::FetchMode::All);
    // The kinds' BILLTYPE parameters, in the order of the movements.
    int n = 0;
    for (const inventory::StockMovement &m : inventory::StockMovements()) {
        if (m.kind->hasBillType())
            q.setParam(QStringLiteral("T%1").arg(n), m.kind->billType);
        ++n;
    }
    q.open();
    *rows = q.recordCount();
    q.close();
    tr.commit();
    return msSince(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), file)) {
        std::fprintf(stderr, "bench_stockrecalc: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    try {
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        QElapsedTimer t;
        t.start();
        fill(conn);
        std::printf("set: %d stock rows, %d audited lines (%.0f ms to store)\n", kGoods * kWarehouses,
                    kBills * kLinesPerBill, msSince(t));

        int sums = 0;
        double floorMs = floorRun(conn, &sums);
        t.restart();
        const int changed = inventory::RecomputeStockQuantities(conn);
        const double firstMs = msSince(t);
        t.restart();
        const int again = inventory::RecomputeStockQuantities(conn);
        const double secondMs = msSince(t);
        floorMs = std::min(floorMs, floorRun(conn, &sums));
        std::printf("floor (sums read, %d rows): %.1f ms\n", sums, floorMs);
        std::printf("recomputation, every row wrong: %.1f ms, %d rows changed\n", firstMs, changed);
        std::printf("recomputation, nothing to change: %.1f ms, %d rows changed\n", secondMs, again);
        std::printf("ratio %.2f\n", firstMs / floorMs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_stockrecalc: %s\n", e.what());
        return 1;
    }
    return 0;
}
