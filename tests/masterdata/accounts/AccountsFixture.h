// The account and price windows on a private account set (the administrator logged in, the
// registry cleared around each case), with helpers to seed accounts, bills, goods and partners.
#pragma once

#include "masterdata/windows/PartyFixture.h"

class AccountsTest : public PartyTest
{
protected:
    static db::Decimal4 d(const char *text) { return db::Decimal4::fromString(QString::fromUtf8(text)); }
    void addBank(const QString &code, const QString &name, const db::Value &initMoney, const db::Value &bankMoney,
                 bool inUse = true)
    {
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) VALUES (:c, :n, :s, :i, :m)",
             {{"c", code}, {"n", name}, {"s", inUse}, {"i", initMoney}, {"m", bankMoney}});
    }
    void addGoods(const QString &code, const QString &name, const QString &outPrice)
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPOUTPRICE, SPSTATE) VALUES (:c, :n, :p, TRUE)",
             {{"c", code}, {"n", name}, {"p", db::Decimal4::fromString(outPrice)}});
    }
    void addPartner(const QString &code, const QString &name)
    {
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES (:c, :n, TRUE)", {{"c", code}, {"n", name}});
    }
    void storePrice(const QString &cus, const QString &sp, const QString &price)
    {
        exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) VALUES (:c, :s, :p)",
             {{"c", cus}, {"s", sp}, {"p", db::Decimal4::fromString(price)}});
    }
    // The stored price of a partner and goods as plain text; empty when there is no row.
    QString storedPrice(const QString &cus, const QString &sp)
    {
        const db::Value v = scalar("SELECT SALEPRICE FROM CUSTOMPRICE WHERE CUSCODE=:c AND SPCODE=:s",
                                   {{"c", cus}, {"s", sp}});
        return v.isNull() ? QString() : v.asDecimal().toString();
    }
    QString dec(const QString &sql, const std::vector<std::pair<QString, db::Value>> &p = {})
    {
        const db::Value v = scalar(sql, p);
        return v.isNull() ? QStringLiteral("NULL") : v.asDecimal().toString();
    }
};
