// The set of a million audited bill lines that bench_summary and bench_stockrecalc read: 10,000
// goods, 5 warehouses, purchase receipts, sales deliveries, other receipts and issues, transfers
// and stocktaking, each bill of 100 lines on consecutive goods, dated through 2025. Built once
// with bulk inserts by the server (the movement journal kept by its triggers) and cached.
#pragma once

#include "BenchSets.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace movementset {

constexpr int kGoods = 10000;
constexpr int kWarehouses = 5;
constexpr int kLinesPerBill = 100;

// The lines per kind: 1,000,000 in all.
struct Share
{
    const char *kind;  // JH, XS, RK, CK, DB, PD
    int lines;
};
constexpr Share kShares[] = {{"JH", 300000}, {"XS", 300000}, {"RK", 100000},
                             {"CK", 100000}, {"DB", 100000}, {"PD", 100000}};

// Bills of one kind, all audited, each of kLinesPerBill lines on consecutive goods, dated through
// the year; inserted by the server in blocks.
inline void fill(db::Connection &con, const Share &s)
{
    const QString kind = QString::fromLatin1(s.kind);
    QString head, line;
    if (kind == "JH" || kind == "XS") {
        head = "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, ISSH, BILLTYPE, CKNAME) "
               "VALUES (:C, :D, '经手人', 'K1', '客户', TRUE, :T, :W)";
        line = "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, 1, 2.5, :Q * 2.5)";
    } else if (kind == "RK" || kind == "CK") {
        head = "INSERT INTO RKBILL (BILLCODE, DDATE, BILLMAN, ISSH, BILLTYPE, CKNAME) VALUES (:C, :D, '经手人', TRUE, :T, :W)";
        line = "INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, SPMONEY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, :Q * 2.5)";
    } else if (kind == "DB") {
        head = "INSERT INTO DBBILL (BILLCODE, DDATE, BILLMAN, ISSH, OUTCK, INCK) VALUES (:C, :D, '经手人', TRUE, :W, "
               "'仓库' || (MOD(:B / 100 + 1, 5) + 1))";
        line = "INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, SPMONEY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, :Q * 2.5)";
    } else {
        head = "INSERT INTO PDBILL (BILLCODE, DDATE, BILLMAN, ISSH, CKNAME) VALUES (:C, :D, '经手人', TRUE, :W)";
        line = "INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPSYSQTY, SPPDQTY, SPQTY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', 10, 10 + :Q - 3, :Q - 3)";
    }
    const int bills = s.lines / kLinesPerBill;
    constexpr int kBlock = 200;  // bills per block
    for (int first = 0; first < bills; first += kBlock) {
        const QString block =
            QStringLiteral(
                "EXECUTE BLOCK (F INTEGER = :f, N INTEGER = :n, T VARCHAR(10) = :t) AS "
                "DECLARE B INTEGER; DECLARE SH INTEGER; DECLARE C VARCHAR(50); DECLARE D DATE; "
                "DECLARE W VARCHAR(50); DECLARE G VARCHAR(50); DECLARE Q NUMERIC(18,4); BEGIN "
                "B = F; WHILE (B < F + N) DO BEGIN "
                "C = T || '.' || B; D = DATEADD(MOD(B, 365) DAY TO DATE '2025-01-01'); W = '仓库' || (MOD(B / 100, 5) + 1); "
                "%1; SH = 1; WHILE (SH <= %2) DO BEGIN "
                "G = 'SP' || LPAD(MOD(B * %2 + SH, %3), 5, '0'); Q = MOD(SH, 7) + 1; %4; SH = SH + 1; END "
                "B = B + 1; END END")
                .arg(head, QString::number(kLinesPerBill), QString::number(kGoods), line);
        con.execute(block, {{"f", first}, {"n", std::min(kBlock, bills - first)}, {"t", kind}});
    }
}

// A copy of the template holding the goods, warehouses, stock rows and the audited bills.
inline QString cachedSet(const QString &appDir)
{
    return benchsets::CachedSet(appDir, QStringLiteral("SUMMARY.FDB"), [](db::Connection &con) {
        con.execute(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE W INTEGER; BEGIN "
            "WHILE (I < 5) DO BEGIN INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('仓库' || (:I + 1), TRUE); "
            "I = I + 1; END I = 0; "
            "WHILE (I < 10000) DO BEGIN "
            "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSTATE) VALUES ('SP' || LPAD(:I, 5, '0'), "
            "'商品SP' || LPAD(:I, 5, '0'), '规格', '个', TRUE); W = 1; "
            "WHILE (W <= 5) DO BEGIN INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES "
            "('仓库' || :W, 'SP' || LPAD(:I, 5, '0'), '商品', 100, 2.5); W = W + 1; END "
            "I = I + 1; END END"));
        for (const Share &s : kShares)
            fill(con, s);
    });
}

} // namespace movementset
