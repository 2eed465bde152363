// An account set copied from the template with the audits of every kind as the program wires them
// (every rules library's hooks, the auditor on this connection, see support/rules/Audits.h), and
// helpers to store orders and goods bills through the bill store and read back
// what the audits did.
#pragma once

#include "support/rules/Audits.h"
#include "support/QtPrinters.h"
#include "support/rules/TestEnv.h"
#include "support/rules/Values.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <vector>

// Texts in failure messages as text.

namespace trade {

using lztest::D;

// A goods line: goods, quantity, the price the postings read and the amount.
struct Line
{
    const char *goods;
    const char *qty;
    const char *price = "0";
    const char *money = "0";
};

// An order line: goods, ordered and already delivered quantity.
struct OrderLine
{
    const char *goods;
    const char *qty;
    const char *done = "0";
};

class TradeTest : public ::testing::Test
{
protected:
    // Wires the audits as the program does, on this connection.
    void SetUp() override
    {
        params.database = app.makeAccountSet(QStringLiteral("TRADE"));
        params.lockTimeoutSeconds = 2;
        conn.open(params);
        lztest::WireAudits(conn, op);
    }
    void TearDown() override { bills::ClearBillRegistries(); }

    // An order of the partner, audited when asked, its lines already delivered as given.
    QString order(bills::BillKindId kind, const QString &partner, const std::vector<OrderLine> &lines,
                  bool audited = true)
    {
        bills::BillDocument d;
        d.kind = kind;
        d.head = {{QStringLiteral("DDATE"), QDate::currentDate()},
                  {QStringLiteral("BILLMAN"), QStringLiteral("李四")},
                  {QStringLiteral("CUSCODE"), partner},
                  {QStringLiteral("CUSNAME"), partner + QStringLiteral("公司")},
                  {QStringLiteral("CKNAME"), QStringLiteral("主仓")}};
        db::Decimal4 qty, done;
        int sh = 0;
        for (const OrderLine &l : lines) {
            bills::BillLine bl;
            bl.sh = ++sh;
            bl.values = {{QStringLiteral("SPCODE"), QString::fromUtf8(l.goods)},
                         {QStringLiteral("SPNAME"), QStringLiteral("商品") + QString::fromUtf8(l.goods)},
                         {QStringLiteral("SPQTY"), D(l.qty)}};
            d.lines.push_back(bl);
            qty += D(l.qty);
            done += D(l.done);
        }
        d.setHead(QStringLiteral("BILLQTY"), qty);
        const QString code = bills::InsertBill(conn, d, op);
        if (audited)
            bills::AuditStoredBill(kind, code, true);
        // As earlier deliveries left it.
        sh = 0;
        for (const OrderLine &l : lines)
            conn.execute(QStringLiteral("UPDATE DBILL_2 SET SPDHQTY=:q WHERE BILLCODE=:c AND SH=:s"),
                         {{QStringLiteral("q"), D(l.done)}, {QStringLiteral("c"), code}, {QStringLiteral("s"), ++sh}});
        conn.execute(QStringLiteral("UPDATE DBILL SET BILLDHQTY=:q WHERE BILLCODE=:c"),
                     {{QStringLiteral("q"), done}, {QStringLiteral("c"), code}});
        return code;
    }

    // The goods record of a code, as the goods list stores it: a bill that moves stock names only
    // goods that exist.
    void goodsRecord(const QString &code)
    {
        conn.execute(QStringLiteral("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :n) MATCHING (SPCODE)"),
                     {{QStringLiteral("c"), code}, {QStringLiteral("n"), QStringLiteral("商品") + code}});
    }

    // A goods bill of the partner from the warehouse, naming the order, with a discount on the
    // whole bill; its goods have their records.
    QString bill(bills::BillKindId kind, const QString &partner, const QString &warehouse, const QString &orderCode,
                 const std::vector<Line> &lines, const char *discount = "0")
    {
        bills::BillDocument d;
        d.kind = kind;
        d.head = {{QStringLiteral("DDATE"), QDate::currentDate()},
                  {QStringLiteral("BILLMAN"), QStringLiteral("李四")},
                  {QStringLiteral("CUSCODE"), partner},
                  {QStringLiteral("CUSNAME"), partner + QStringLiteral("公司")},
                  {QStringLiteral("CKNAME"), warehouse},
                  {QStringLiteral("DBILLCODE"), orderCode},
                  {QStringLiteral("YHMONEY"), D(discount)}};
        db::Decimal4 qty, money;
        int sh = 0;
        for (const Line &l : lines) {
            goodsRecord(QString::fromUtf8(l.goods));
            bills::BillLine bl;
            bl.sh = ++sh;
            bl.values = {{QStringLiteral("SPCODE"), QString::fromUtf8(l.goods)},
                         {QStringLiteral("SPNAME"), QStringLiteral("商品") + QString::fromUtf8(l.goods)},
                         {QStringLiteral("SPQTY"), D(l.qty)},
                         {QStringLiteral("SPPRICE"), D(l.price)},
                         {QStringLiteral("JK"), D("1")},
                         {QStringLiteral("JKPRICE"), D(l.price)},
                         {QStringLiteral("SPMONEY"), D(l.money)}};
            d.lines.push_back(bl);
            qty += D(l.qty);
            money += D(l.money);
        }
        d.setHead(QStringLiteral("BILLQTY"), qty);
        d.setHead(QStringLiteral("BILLMONEY"), money);
        return bills::InsertBill(conn, d, op);
    }

    void setStock(const QString &warehouse, const char *goods, const char *qty, const char *price)
    {
        conn.execute(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) "
                                    "VALUES (:w, :c, '商品', :q, :p)"),
                     {{QStringLiteral("w"), warehouse}, {QStringLiteral("c"), QString::fromUtf8(goods)},
                      {QStringLiteral("q"), D(qty)}, {QStringLiteral("p"), D(price)}});
    }

    // The warehouse's stock rows as "goods:qty@cost" ("-" for no cost), by goods.
    QStringList stock(const QString &warehouse)
    {
        db::Query q(conn, QStringLiteral("SELECT SPCODE, SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w "
                                         "ORDER BY SPCODE"));
        q.setParam(QStringLiteral("w"), warehouse);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            const db::Value cost = q.value(r, 2);
            out << q.value(r, 0).asString() + QLatin1Char(':') + q.value(r, 1).asDecimal().toString() +
                       QLatin1Char('@') + (cost.isNull() ? QStringLiteral("-") : cost.asDecimal().toString());
        }
        return out;
    }

    // The order's progress as "total|line,line,..." (each line's delivered quantity in line order).
    QString progress(const QString &orderCode)
    {
        if (orderCode.isEmpty())
            return {};
        QString out = conn.scalar(QStringLiteral("SELECT BILLDHQTY FROM DBILL WHERE BILLCODE=:c"),
                                  {{QStringLiteral("c"), orderCode}})
                          .asDecimal()
                          .toString() +
                      QLatin1Char('|');
        db::Query q(conn, QStringLiteral("SELECT SPDHQTY FROM DBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
        q.setParam(QStringLiteral("c"), orderCode);
        q.open();
        q.fetchAll();
        QStringList lines;
        for (int r = 0; r < q.recordCount(); ++r)
            lines << q.value(r, 0).asDecimal().toString();
        return out + lines.join(QLatin1Char(','));
    }

    // Every column of a head but the ones named, as "COLUMN=value|...".
    QString head(const QString &table, const QString &code, const QStringList &without = {})
    {
        db::Query q(conn, QStringLiteral("SELECT * FROM %1 WHERE BILLCODE=:c").arg(table));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        QStringList out;
        for (int c = 0; c < q.fieldCount(); ++c)
            if (!without.contains(q.fieldDef(c).name, Qt::CaseInsensitive))
                out << q.fieldDef(c).name + QLatin1Char('=') + q.value(0, c).asString();
        return out.join(QLatin1Char('|'));
    }

    db::Value field(const QString &table, const QString &code, const QString &column)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BILLCODE=:c").arg(column, table),
                           {{QStringLiteral("c"), code}});
    }

    // The text of the refusal `f` throws; empty when it throws none.
    static QString refusal(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const bills::AuditRefusal &e) {
            return e.message();
        }
        return {};
    }

    lztest::TempAppDir app;
    db::ConnectParams params;
    db::Connection conn;
    const QString op = QStringLiteral("张三");
};

} // namespace trade
