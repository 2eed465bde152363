// A data module on a private account set and helpers that store orders, bills of materials, goods,
// stock and production bills and opening balances, as the three bill pickers read them.
#pragma once

#include "support/DmCase.h"
#include "support/rules/Values.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

using lztest::D;

// Fills the picker tests' tables one row at a time, each helper sending a single INSERT through
// exec. Heads and lines are stored by separate calls joined only by the bill code, so a test
// repeats the code and numbers the lines itself. Columns that are not parameters get fixed
// literals, and tests compare against those as well, so changing a literal here changes expected
// values elsewhere. The static column helper is the way back: it turns a picker's open dataset
// into a string list that can be compared in one step.
class PickerBillsTest : public lztest::DmCase
{
protected:
    // A derived fixture calls this first, because exec can store rows only once the set is open.
    void SetUp() override
    {
        startEnv(false);
        openTestSet(true);
    }
    void TearDown() override { endEnv(); }

    // Orders (DBILL): type 'JH' purchase, 'XS' customer; delivered null when not given.
    void addOrder(const QString &code, const QString &type, const QString &partner, const QDate &day,
                  const char *qty, db::Value delivered, bool audited = true)
    {
        // The partner's name is built from its code, so S1 is stored as S1公司, and the order pick
        // test expects exactly that.
        exec("INSERT INTO DBILL (BILLCODE, BILLTYPE, CUSCODE, CUSNAME, DDATE, BILLQTY, BILLDHQTY, ISSH, BILLMONEY) "
             "VALUES (:c, :t, :p, :n, :d, :q, :dh, :s, 100)",
             {{"c", code}, {"t", type}, {"p", partner}, {"n", partner + QStringLiteral("公司")}, {"d", day},
              {"q", D(qty)}, {"dh", delivered}, {"s", audited}});
    }
    // Delivered null when not given.
    void addOrderLine(const QString &code, int sh, const QString &goods, const char *qty,
                      db::Value delivered = db::Value())
    {
        // Goods code and name share one parameter. Cost 1.5 and discounted price 2 differ, so a
        // test can tell which of the two a picker returned.
        exec("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPDHQTY, SPINPRICE, SPPRICE, JK, JKPRICE, "
             "SPMONEY) VALUES (:c, :sh, :g, :g, :q, :dh, 1.5, 2, 1, 2, 2)",
             {{"c", code}, {"sh", sh}, {"g", goods}, {"q", D(qty)}, {"dh", delivered}});
    }

    void addBom(const QString &code, const QDate &day, bool inUse, bool audited)
    {
        // The product is the same P1 on every bill; only code, day and the two flags tell them
        // apart.
        exec("INSERT INTO BOM (BILLCODE, DDATE, SPCODE, SPNAME, SPQTY, BILLSTATE, ISSH) "
             "VALUES (:c, :d, 'P1', '成品', 1, :u, :s)",
             {{"c", code}, {"d", day}, {"u", inUse}, {"s", audited}});
    }
    void addBomLine(const QString &code, int sh, const QString &goods)
    {
        // The amount agrees with the other literals: quantity 2 at price 3 gives 6.
        exec("INSERT INTO BOM_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) "
             "VALUES (:c, :sh, :g, :g, 2, 3, 6)",
             {{"c", code}, {"sh", sh}, {"g", goods}});
    }

    // Goods bills (BUSBILL): amount due and settled amount as given (null: never settled).
    void addGoodsBill(const QString &code, const QString &type, const QString &partner, const QDate &day,
                      bool audited, db::Value due = D("100"), db::Value settled = db::Value(),
                      db::Value over = db::Value())
    {
        // The amount due goes into both BILLMONEY and YSMONEY with YHMONEY 0, so what remains open
        // is due less settled: 100 with 30 settled leaves 70.
        exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, CUSCODE, CUSNAME, DDATE, ISSH, BILLMONEY, YHMONEY, YSMONEY,"
             " GETEDMONEY, ISOVER, BILLQTY) VALUES (:c, :t, :p, :n, :d, :s, :due, 0, :due, :g, :o, 1)",
             {{"c", code}, {"t", type}, {"p", partner}, {"n", partner + QStringLiteral("公司")}, {"d", day},
              {"s", audited}, {"due", due}, {"g", settled}, {"o", over}});
    }
    void addGoodsLine(const QString &code, int sh, const QString &goods)
    {
        // The figures fit together: 10 at discount 0.8 is 8, and 2 pieces make 16. Cost 6.5 equals
        // none of them, so a mixed-up column shows.
        exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPPRICE, SPQTY, JK, JKPRICE, SPMONEY, SPINPRICE)"
             " VALUES (:c, :sh, :g, :g, 10, 2, 0.8, 8, 16, 6.5)",
             {{"c", code}, {"sh", sh}, {"g", goods}});
    }

    // Other receipts and issues (RKBILL), material and production bills (LRBILL).
    void addStockBill(const QString &table, const QString &code, const QString &type, const QDate &day,
                      bool audited)
    {
        // A table name cannot be a bound parameter, so it is put into the text; the values stay
        // bound.
        exec(QStringLiteral("INSERT INTO %1 (BILLCODE, BILLTYPE, DDATE, ISSH, CKNAME, BILLMONEY, BILLQTY) "
                            "VALUES (:c, :t, :d, :s, '东仓', 30, 3)")
                 .arg(table),
             {{"c", code}, {"t", type}, {"d", day}, {"s", audited}});
    }
    void addStockLine(const QString &table, const QString &code, int sh, const QString &goods, const char *price,
                      const char *qty, const char *money, const QString &note = {})
    {
        // The amount is stored as passed, not worked out from price and quantity, so the caller
        // keeps them in step, as in 2, 3 and 6.
        exec(QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR,"
                            " SPPRICE, SPQTY, SPMONEY, SPNOTE) VALUES (:c, :sh, :g, :n, 'M4', '个', '690', '牌',"
                            " '黑', :p, :q, :m, :note)")
                 .arg(table),
             {{"c", code}, {"sh", sh}, {"g", goods}, {"n", goods + QStringLiteral("名")}, {"p", D(price)},
              {"q", D(qty)}, {"m", D(money)}, {"note", note}});
    }

    // Opening balances (INITMONEY): 1 receivable, 2 payable.
    void addOpening(const QString &code, int type, const QString &partner, const QDate &day, const char *amount,
                    db::Value settled)
    {
        // Here the partner's code is stored as the name too, without the suffix the order and
        // goods bill helpers add.
        exec("INSERT INTO INITMONEY (BILLCODE, BILLTYPE, CUSCODE, CUSNAME, DDATE, BILLMONEY, GETEDMONEY) "
             "VALUES (:c, :t, :p, :p, :d, :m, :g)",
             {{"c", code}, {"t", type}, {"p", partner}, {"d", day}, {"m", D(amount)}, {"g", settled}});
    }

    // The values of one column over every row of a dataset (trimmed text).
    static QStringList column(db::DataSet &ds, const QString &field)
    {
        QStringList out;
        // A closed dataset gives an empty list, just like an open one without rows; a test that
        // needs the difference checks isOpen itself.
        if (!ds.isOpen())
            return out;
        // Fetches the rest first, so that the count below covers the whole result.
        ds.fetchAll();
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, field).asString().trimmed();
        return out;
    }
};
