// Bills as a small business has them, for the benchmarks that need many: a few hundred suppliers,
// a handful of clerks and warehouses, codes and entry times unique to each bill. Also the peak
// memory of the process.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <QTime>
#include <cstring>

namespace benchbills {

inline const char *kBillInsert =
    "INSERT INTO %1 (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CUSPHONE, CUSADDR, CUSMAN, "
    "INOUTTYPE, BILLMONEY, BILLQTY, BILLNOTE, ISSH, ISPRINT, OPERMAN, INPUTDATE, LASTDATE, SHMAN, "
    "BILLTYPE, MYBILLCODE, CKNAME) VALUES (:BILLCODE, :DDATE, :BILLMAN, :CUSCODE, :CUSNAME, "
    ":CUSPHONE, :CUSADDR, :CUSMAN, :INOUTTYPE, :BILLMONEY, :BILLQTY, :BILLNOTE, :ISSH, :ISPRINT, "
    ":OPERMAN, :INPUTDATE, :LASTDATE, :SHMAN, 'RK', :MYBILLCODE, :CKNAME)";

// Bills as a small business has them: a few hundred suppliers, a handful of clerks and
// warehouses, codes and entry times unique to each bill.
inline void insertBills(db::Connection &conn, const QString &table, int first, int count)
{
    static const char *const clerks[] = {"张三", "李四", "王五", "赵六", "钱七"};
    static const char *const contacts[] = {"刘经理", "陈先生", "周女士", "吴主任", "郑工", "孙会计", "马师傅"};
    static const char *const stores[] = {"总仓", "一号仓库", "二号仓库"};
    const QDate base(2023, 1, 1);
    db::Transaction tr(conn);
    db::Query ins(conn, QString::fromLatin1(kBillInsert).arg(table));
    for (int i = first; i < first + count; ++i) {
        const int k = (i * 7919) % 500;  // the supplier
        const QDate day = base.addDays(i / 1500);
        const QString stamp = day.toString(QStringLiteral("yyyy-MM-dd ")) +
                              QTime(8, 0).addSecs((i * 37) % 36000).toString(QStringLiteral("hh:mm:ss"));
        const bool audited = i % 3 != 0;
        ins.setParam("BILLCODE", QStringLiteral("RK%1").arg(i, 10, 10, QLatin1Char('0')));
        ins.setParam("DDATE", day);
        ins.setParam("BILLMAN", QString::fromUtf8(clerks[i % 5]));
        ins.setParam("CUSCODE", QStringLiteral("GYS%1").arg(k, 4, 10, QLatin1Char('0')));
        ins.setParam("CUSNAME", QStringLiteral("杭州第%1贸易有限公司").arg(k));
        ins.setParam("CUSPHONE", QStringLiteral("0571-8%1").arg(k * 13, 7, 10, QLatin1Char('0')));
        ins.setParam("CUSADDR", QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(k + 1));
        ins.setParam("CUSMAN", QString::fromUtf8(contacts[k % 7]));
        ins.setParam("INOUTTYPE", QStringLiteral("采购入库"));
        ins.setParam("BILLMONEY", db::Decimal4::fromRaw(int64_t(i % 100000) * 1237));
        ins.setParam("BILLQTY", db::Decimal4::fromRaw(int64_t(i % 500 + 1) * 10000));
        ins.setParam("BILLNOTE", i % 10 == 0 ? db::Value(QStringLiteral("加急")) : db::Value());
        ins.setParam("ISSH", audited);
        ins.setParam("ISPRINT", i % 2 == 0);
        ins.setParam("OPERMAN", QStringLiteral("管理员"));
        ins.setParam("INPUTDATE", stamp);
        ins.setParam("LASTDATE", stamp);
        ins.setParam("SHMAN", audited ? db::Value(QStringLiteral("管理员")) : db::Value());
        ins.setParam("MYBILLCODE", db::Value());
        ins.setParam("CKNAME", QString::fromUtf8(stores[i % 3]));
        ins.exec();
    }
    tr.commit();
}

// The best and the median of a benchmark's rounds.
struct Stats
{
    double best, median;
};

inline Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// The machine's load average (1, 5 and 15 minutes) as /proc/loadavg gives it, printed beside
// every benchmark's figures: other work on the machine moves them.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// A field of /proc/self/status ("VmHWM:" is the peak resident memory).
inline QString statusField(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return QString::fromLatin1(line.mid(int(std::strlen(name)))).simplified();
    return {};
}

} // namespace benchbills
