// Customer prices (CUSTOMPRICE) without their windows: the price table of the customer-price
// window (one row per goods record: the preset sale price overlaid with one partner's stored
// prices and the operator's edits), its save and delete for the partner whose prices are on
// screen, and the query of the price-history tool that the bill editors open from their price
// column.
#pragma once

#include "masterdata/MasterDataCommon.h"
#include "platform/db/MemTable.h"

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

namespace db {
class Query;
}

namespace masterdata {

inline const QString kPriceNoData = QStringLiteral("当前没有数据可操作。");
inline const QString kPriceChoosePartner = QStringLiteral("请选择一个客户再设置销售价格后保存。");
inline const QString kPriceSaved = QStringLiteral("客户销售价格设置成功。");
inline const QString kPriceDeleted = QStringLiteral("已成功删除该客户的销售价格。请刷新数据");
// The questions before a save and a delete, naming the partner on screen.
QString PriceSaveQuestion(const QString &partnerName);
QString PriceDeleteQuestion(const QString &partnerName);

// The price table over a memory table with the fields SpCode, SpName, SpKG, SpDw, SpPinPai,
// SpColor (texts), SpOutPrice and CusPrice (decimals), which it fills and edits. It knows whose
// prices it shows, and which goods have a price set for that partner (stored before, or edited
// since): a save stores exactly those, so a partner never gets rows for goods nobody priced.
class CustomPriceSheet
{
public:
    explicit CustomPriceSheet(db::MemTable &table);

    // Every goods record, enabled or not, in the database's order, with trimmed texts and
    // CusPrice = SpOutPrice (the preset sale price); no partner is on screen then.
    void LoadGoods(db::Connection &conn);
    // LoadGoods, then the partner's stored prices over it (goods codes compared without regard
    // to case; prices of goods that no longer exist are ignored). The partner, by its trimmed
    // code, is on screen from then on; name is what the questions call it.
    void LoadPartner(db::Connection &conn, const QString &cusCode, const QString &name);
    // Empties the table; no partner is on screen.
    void Clear();

    // The trimmed code and the name of the partner on screen; empty while none is.
    QString partner() const { return m_partner; }
    QString partnerName() const { return m_partnerName; }

    // The operator's price of a row: it is set for the partner from now on.
    void SetPrice(int row, db::Decimal4 price);
    // Whether the row's price is set for the partner on screen (stored or edited).
    bool IsSet(int row) const;
    // Rows whose price is set.
    int SetCount() const;

    // Stores the set prices for the partner on screen in one transaction (a row per goods
    // inserted or updated), all or nothing; returns the rows written. No partner on screen:
    // InputError(kPriceChoosePartner).
    int Save(db::Connection &conn);
    // Deletes every stored price of the partner on screen, committed on its own; returns the rows
    // deleted. No partner on screen: InputError(kPriceChoosePartner).
    int DeleteStored(db::Connection &conn);

private:
    // The goods rows without telling the views.
    void fillGoods(db::Connection &conn);
    db::MemTable &m_t;
    QString m_partner;
    QString m_partnerName;
    std::vector<bool> m_set;
};

// ---- Price history -------------------------------------------------------------------------

// What the bill editors ask of the price history: the lines of one goods in the bills of one kind
// with one partner. Every value is bound as a parameter.
struct PriceQueryFilter
{
    bool orders = false;  // the order tables DBILL/DBILL_2 (order editors), else BUSBILL/BUSBILL_2
    QString billType;     // BILLTYPE of the kind: "XS", "XT", "JH", "TH"
    QString spCode;       // goods code
    QString cusCode;      // partner code
};

using PriceQueryParams = std::vector<std::pair<QString, db::Value>>;

// "SELECT a.BillCode, a.dDate, a.BILLMAN, b.SpPrice from <head> a, <lines> b", the part of the
// query before its condition.
QString PriceQuerySelect(const PriceQueryFilter &f);
// The condition without the dates, " WHERE a.BillType=:sBillType AND a.BillCode=b.BillCode and
// b.SpCode=:sSpCode and a.CUSCODE=:sCusCode", and its bound values (trimmed).
QString PriceQueryWhere();
PriceQueryParams PriceQueryWhereParams(const PriceQueryFilter &f);
// The period that ends every price query.
inline const QString kPriceQueryPeriod = QStringLiteral(" and a.dDate BETWEEN :dt1 and :dt2");

// Runs the price query on q: its SQL up to the first WHERE, then where and the period, with the
// condition's values and the two dates bound; q is reopened. No ordering is applied.
void OpenPriceQuery(db::Query &q, const QString &where, const PriceQueryParams &params, const QDate &from,
                    const QDate &to);

} // namespace masterdata
