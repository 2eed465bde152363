// A draft of any kind of the kind table, built from its row alone, for the tests that audit every
// kind in turn.
#pragma once

#include "support/rules/Values.h"

#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"

#include <QDate>

namespace lztest {

// Dated today by 李四: the kind's warehouses (甲仓, then 乙仓), the partner, an amount of 25, the
// account B1 (现金) for the finance bills, the head product G0 (1 × 5) where the kind posts one,
// and, for a kind that moves stock or when `withLines`, two lines of G1 and G2 (2 and 3) at price
// 5, the lines' own warehouses 甲仓.
inline bills::BillDocument KindDraft(const bills::BillKind &k, const QString &partnerCode,
                                     const QString &partnerName, bool withLines = false)
{
    bills::BillDocument d;
    d.kind = k.id;
    d.setHead(QStringLiteral("DDATE"), QDate::currentDate());
    d.setHead(QStringLiteral("BILLMAN"), QStringLiteral("李四"));
    const char *warehouses[] = {"甲仓", "乙仓"};
    for (int i = 0; i < k.warehouseColumns.size(); ++i)
        d.setHead(k.warehouseColumns[i], QString::fromUtf8(warehouses[i]));
    if (!k.partnerCodeColumn.isEmpty()) {
        d.setHead(k.partnerCodeColumn, partnerCode);
        d.setHead(k.partnerNameColumn, partnerName);
    }
    if (!k.moneyColumn.isEmpty() && !k.hasHeadStep)
        d.setHead(k.moneyColumn, D("25"));
    if (k.headTable == QLatin1String("SKFKBILL") || k.headTable == QLatin1String("YSYFMONEY") ||
        k.headTable == QLatin1String("SZBILL")) {
        d.setHead(QStringLiteral("BANKCODE"), QStringLiteral("B1"));
        d.setHead(QStringLiteral("BANKNAME"), QStringLiteral("现金"));
    }
    if (k.hasHeadStep) {
        d.setHead(QStringLiteral("SPCODE"), QStringLiteral("G0"));
        d.setHead(QStringLiteral("SPQTY"), D("1"));
        d.setHead(QStringLiteral("SPPRICE"), D("5"));
        d.setHead(QStringLiteral("SPMONEY"), D("5"));
    }
    if (k.movesStock() || withLines) {
        int sh = 0;
        for (const char *qty : {"2", "3"}) {
            bills::BillLine l;
            l.sh = ++sh;
            l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G%1").arg(sh)},
                        {QStringLiteral("SPNAME"), QStringLiteral("商品%1").arg(sh)},
                        {QStringLiteral("SPQTY"), D(qty)}};
            for (const bills::PostingStep &s : k.lineSteps) {
                if (s.priceColumn)
                    bills::SetColumnValue(l.values, QString::fromLatin1(s.priceColumn), D("5"));
                if (s.moneyColumn)
                    bills::SetColumnValue(l.values, QString::fromLatin1(s.moneyColumn), D(qty) * D("5"));
                if (s.warehouseFromLine)
                    bills::SetColumnValue(l.values, QString::fromLatin1(s.warehouseColumn), QStringLiteral("甲仓"));
            }
            d.lines.push_back(l);
        }
    }
    return d;
}

} // namespace lztest
