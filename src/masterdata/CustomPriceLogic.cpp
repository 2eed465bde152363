/*
 * Keeps the goods' prices for one partner at a time in a memory table, stores or deletes them, and
 * runs the price-history query. LoadPartner lays the stored prices over the goods list and marks
 * the rows they hit, SetPrice marks further rows, and Save writes the marked ones. The marks in
 * m_set go by row index, so they fit the table only while its rows keep the order of the last
 * load. Save and DeleteStored act on the partner of the last LoadPartner and throw when there is
 * none.
 */
#include "masterdata/CustomPriceLogic.h"

#include "core/Common.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHash>
#include <QSignalBlocker>

namespace masterdata {

QString PriceSaveQuestion(const QString &partnerName)
{
    return QStringLiteral("是否要保存客户【") + partnerName + QStringLiteral("】的销售价格？");
}

QString PriceDeleteQuestion(const QString &partnerName)
{
    return QStringLiteral("是否要删除当前客户 ") + partnerName + QStringLiteral(" 的销售价格？");
}

CustomPriceSheet::CustomPriceSheet(db::MemTable &table) : m_t(table) {}

void CustomPriceSheet::LoadGoods(db::Connection &conn)
{
    fillGoods(conn);
    // fillGoods has blocked the table's signals until its return; a reset emitted inside that
    // block would be lost.
    Q_EMIT m_t.rowsReset();
}

void CustomPriceSheet::fillGoods(db::Connection &conn)
{
    db::Query q(conn, QStringLiteral("select spcode, spname, spkg, spdw, sppinpai, spcolor,spoutprice from zlspinfo"));
    q.setFetchMode(db::FetchMode::All);
    q.open();
    // Cleared only after the query has opened, so a failing read keeps the partner together with
    // the rows still on screen.
    m_partner.clear();
    m_partnerName.clear();
    {
        // The views get one reset at the end instead of one insert per goods record.
        QSignalBlocker quiet(&m_t);
        m_t.clear();
        const int n = q.recordCount();
        for (int r = 0; r < n; ++r) {
            const db::Value price = q.value(r, 6);
            // The preset price goes in twice, as SpOutPrice and as the starting CusPrice that a
            // stored or edited price later replaces.
            m_t.appendRow({q.value(r, 0).asString().trimmed(), q.value(r, 1).asString().trimmed(),
                           q.value(r, 2).asString().trimmed(), q.value(r, 3).asString().trimmed(),
                           q.value(r, 4).asString().trimmed(), q.value(r, 5).asString().trimmed(),
                           price, price});
        }
        // One mark per row, all off: a CusPrice that merely repeats the preset is not yet a price
        // of the partner.
        m_set.assign(size_t(n), false);
        m_t.first();
    }
}

void CustomPriceSheet::LoadPartner(db::Connection &conn, const QString &cusCode, const QString &name)
{
    // Both reads come before the table changes, so a failed load leaves the screen as it was.
    const QString code = cusCode.trimmed();
    db::Query q(conn, QStringLiteral("SELECT SPCODE, SALEPRICE FROM CustomPrice WHERE CusCode=:sCode"));
    q.setFetchMode(db::FetchMode::All);
    q.setParam("sCode", code);
    q.open();
    fillGoods(conn);
    {
        QSignalBlocker quiet(&m_t);
        QHash<QString, int> rowOf;
        const int spCol = m_t.requireField(QStringLiteral("SpCode"));
        const int priceCol = m_t.requireField(QStringLiteral("CusPrice"));
        // Runs from the last row to the first because insert replaces an equal key, so the first
        // row wins. With "a1" in row 0 and "A1" in row 4, the key "A1" ends up pointing to row 0.
        for (int r = m_t.recordCount() - 1; r >= 0; --r)
            rowOf.insert(m_t.value(r, spCol).asString().toUpper(), r);
        for (int i = 0; i < q.recordCount(); ++i) {
            const auto it = rowOf.constFind(q.value(i, 0).asString().trimmed().toUpper());
            if (it == rowOf.constEnd())
                continue;
            m_t.setValue(*it, priceCol, q.value(i, 1));
            m_set[size_t(*it)] = true;
        }
    }
    // Must follow fillGoods, which empties both members.
    m_partner = code;
    m_partnerName = name.trimmed();
    Q_EMIT m_t.rowsReset();
}

void CustomPriceSheet::Clear()
{
    m_t.clear();
    m_set.clear();
    m_partner.clear();
    m_partnerName.clear();
}

// The row is marked even when the price equals the preset, so Save then stores it as the partner's
// own price.
void CustomPriceSheet::SetPrice(int row, db::Decimal4 price)
{
    m_t.setValue(row, QStringLiteral("CusPrice"), price);
    if (row >= 0 && size_t(row) < m_set.size())
        m_set[size_t(row)] = true;
}

bool CustomPriceSheet::IsSet(int row) const
{
    return row >= 0 && size_t(row) < m_set.size() && m_set[size_t(row)];
}

int CustomPriceSheet::SetCount() const
{
    return int(std::count(m_set.begin(), m_set.end(), true));
}

int CustomPriceSheet::Save(db::Connection &conn)
{
    if (m_partner.isEmpty())
        throw InputError(kPriceChoosePartner);
    // Both fields are looked up before the transaction starts, and the loop then reuses their
    // column numbers.
    const int spCol = m_t.requireField(QStringLiteral("SpCode"));
    const int priceCol = m_t.requireField(QStringLiteral("CusPrice"));
    db::Transaction tr(conn);
    db::Query q(conn, QStringLiteral("UPDATE OR INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) "
                                     "VALUES (:sCode, :sSpCode, :price) MATCHING (CUSCODE, SPCODE)"));
    int written = 0;
    for (int r = 0; r < m_t.recordCount(); ++r) {
        // With 500 goods and 3 marked rows, 3 rows are written and returned.
        if (!IsSet(r))
            continue;
        q.setParam("sCode", m_partner);
        q.setParam("sSpCode", m_t.value(r, spCol).asString().trimmed());
        q.setParam("price", m_t.value(r, priceCol));
        q.exec();
        // A long list keeps the window painted; input waits, so nothing changes the table meanwhile.
        if (++written % 200 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    tr.commit();
    return written;
}

int CustomPriceSheet::DeleteStored(db::Connection &conn)
{
    if (m_partner.isEmpty())
        throw InputError(kPriceChoosePartner);
    // Touches the database only. The rows and marks in memory stay, so a Save before the next load
    // would store those prices again.
    return int(conn.execute(QStringLiteral("DELETE FROM CustomPrice WHERE CusCode=:sCode"),
                            {{QStringLiteral("sCode"), m_partner}}));
}

// ---- Price history -------------------------------------------------------------------------

QString PriceQuerySelect(const PriceQueryFilter &f)
{
    return f.orders ? QStringLiteral("SELECT a.BillCode, a.dDate, a.BILLMAN, b.SpPrice from DBILL a, DBILL_2 b")
                    : QStringLiteral("SELECT a.BillCode, a.dDate, a.BILLMAN, b.SpPrice from BUSBILL a, BUSBILL_2 b");
}

QString PriceQueryWhere()
{
    // The BillCode comparison joins head and lines; without it every matching head would pair with
    // every line of the goods. The parameter names must match those in PriceQueryWhereParams.
    return QStringLiteral(" WHERE a.BillType=:sBillType AND a.BillCode=b.BillCode and b.SpCode=:sSpCode "
                          "and a.CUSCODE=:sCusCode");
}

PriceQueryParams PriceQueryWhereParams(const PriceQueryFilter &f)
{
    return {{QStringLiteral("sBillType"), f.billType.trimmed()},
            {QStringLiteral("sSpCode"), f.spCode.trimmed()},
            {QStringLiteral("sCusCode"), f.cusCode.trimmed()}};
}

void OpenPriceQuery(db::Query &q, const QString &where, const PriceQueryParams &params, const QDate &from,
                    const QDate &to)
{
    q.close();
    // Cutting the old text at its WHERE lets the same query object run again with a new condition
    // instead of piling conditions up. q must already hold the select part, and where must begin
    // with a space. The values are bound afterwards, as their placeholders belong to the new text.
    q.setSql(GetSQLBeforeWhere(q.sql()) + where + kPriceQueryPeriod);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
    q.setParam("dt1", from);
    // BETWEEN includes both limits, and a from later than to finds nothing.
    q.setParam("dt2", to);
    q.open();
}

} // namespace masterdata
