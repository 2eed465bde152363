// An account set copied from the template with the audits of every kind as the program wires them
// (on this connection, see support/rules/Audits.h), and helpers to store other receipts/issues and
// stock rows and to read stock rows back.
#pragma once

#include "support/rules/Audits.h"
#include "support/rules/TestEnv.h"
#include "support/rules/Values.h"

#include "core/rules/BillKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace posting {

using lztest::D;

// A stored bill line; SH is its position in the list unless given.
struct Line
{
    const char *code;
    const char *qty;
    const char *price = "0";
    const char *money = "0";
    const char *name = "商品";
    int sh = 0;
};

struct StockRow
{
    bool exists = false;
    db::Value qty, price;
    QString name, kg;
};

inline void setStock(db::Connection &c, const QString &ck, const QString &code, const char *qty,
                     const char *price)
{
    c.execute("DELETE FROM STOCKINFO WHERE CKNAME=:W AND SPCODE=:C", {{"W", ck}, {"C", code}});
    c.execute("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:W, :C, 'x', :Q, :P)",
              {{"W", ck},
               {"C", code},
               {"Q", qty ? db::Value(D(qty)) : db::Value()},
               {"P", price ? db::Value(D(price)) : db::Value()}});
}

inline StockRow stock(db::Connection &c, const QString &ck, const QString &code)
{
    db::Query q(c, "SELECT SPQTY, SPPRICE, SPNAME, SPKG FROM STOCKINFO WHERE CKNAME=:W AND SPCODE=:C");
    q.setParam("W", ck);
    q.setParam("C", code);
    q.open();
    StockRow r;
    if (q.recordCount() == 0)
        return r;
    r.exists = true;
    r.qty = q.field("SPQTY");
    r.price = q.field("SPPRICE");
    r.name = q.field("SPNAME").asString();
    r.kg = q.field("SPKG").asString();
    return r;
}

// The goods record of a code, as the goods list stores it.
inline void goodsRecord(db::Connection &c, const QString &code)
{
    c.execute("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:C, '商品') MATCHING (SPCODE)", {{"C", code}});
}

// Inserts head and lines as a save stores them, and the records of their goods. Lines go in
// reverse, so only ORDER BY SH gives their order back.
inline void insertBill(db::Connection &c, const QString &code, const char *type, const QString &ck,
                       bool audited, const std::vector<Line> &lines)
{
    for (const Line &l : lines)
        goodsRecord(c, QString::fromUtf8(l.code).trimmed());
    c.execute("INSERT INTO RKBILL (BILLCODE, DDATE, BILLMAN, INOUTTYPE, ISSH, ISPRINT, OPERMAN, SHMAN, "
              "BILLTYPE, CKNAME) VALUES (:C, CURRENT_DATE, '经手人', '类型', :S, FALSE, 'admin', '', :T, :W)",
              {{"C", code}, {"S", audited}, {"T", type}, {"W", ck}});
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const Line &l = lines[size_t(i)];
        c.execute("INSERT INTO RKBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, "
                  "SPPRICE, SPQTY, SPMONEY, SH) VALUES (:B, :C, :N, ' 规格 ', '个', '690', '牌', '红', :P, :Q, :M, :SH)",
                  {{"B", code},
                   {"C", QString::fromUtf8(l.code)},
                   {"N", QString::fromUtf8(l.name)},
                   {"P", D(l.price)},
                   {"Q", D(l.qty)},
                   {"M", D(l.money)},
                   {"SH", l.sh ? l.sh : i + 1}});
    }
}

inline db::Value headField(db::Connection &c, const QString &code, const char *field)
{
    return c.scalar(QStringLiteral("SELECT %1 FROM RKBILL WHERE BILLCODE=:C").arg(field), {{"C", code}});
}

class PostingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params.database = app.makeAccountSet(QStringLiteral("POST"));
        params.lockTimeoutSeconds = 2;
        conn.open(params);
        lztest::WireAudits(conn, op);
    }
    void TearDown() override { bills::ClearBillRegistries(); }

    lztest::TempAppDir app;
    db::ConnectParams params;
    db::Connection conn;
    const QString ck = QStringLiteral("主仓库");
    const QString op = QStringLiteral("张三");
};

} // namespace posting
