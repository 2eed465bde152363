/*
 * Checks a transfer's warehouses and quantities, both for lines handed in by a caller and for a
 * bill already stored. CheckTransfer does the comparing and returns the first fault without
 * throwing. CheckStoredTransfer reads the head, then the lines, passes them to CheckTransfer and
 * turns a fault into an exception that stops its caller.
 */
#include "inventory/rules/TransferRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <stdexcept>

namespace inventory {

std::optional<TransferFault> CheckTransfer(const QString &outCk, const QString &inCk,
                                           const std::vector<TransferLineQty> &lines)
{
    // Two blank names also count as the same warehouse, so CheckStoredTransfer tests for blanks
    // first to give them their own messages.
    if (outCk.trimmed() == inCk.trimmed()) {
        TransferFault f;
        f.kind = TransferFault::Kind::SameWarehouse;
        f.message = QStringLiteral("调出与调入仓库不能相同");
        return f;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const TransferLineQty &l = lines[i];
        if (!l.qty.isNegative())
            continue;
        TransferFault f;
        f.kind = TransferFault::Kind::NegativeQty;
        // The index and the line number can differ: a second entry with SH 5 gives line = 1 while
        // the message says 第5行.
        f.line = int(i);
        f.message = QStringLiteral("第%1行商品【%2】的调货数量不能为负数。").arg(l.sh).arg(l.spCode.trimmed());
        return f;
    }
    return std::nullopt;
}

void CheckStoredTransfer(db::Connection &conn, const QString &billCode)
{
    const QString code = billCode.trimmed();
    // Always throws, so the code after a call runs only when that check passed. The full stop is
    // added only where missing, since the negative-quantity message already ends with one.
    auto refuse = [&code](QString why) {
        if (!why.endsWith(QStringLiteral("。")))
            why += QStringLiteral("。");
        throw std::runtime_error(QStringLiteral("调货单【%1】不能审核：%2").arg(code, why).toStdString());
    };

    db::Query head(conn, QStringLiteral("SELECT OUTCK, INCK FROM DBBILL WHERE BILLCODE=:C"));
    head.setParam(QStringLiteral("C"), code);
    head.open();
    if (head.recordCount() == 0)
        return;
    const QString outCk = head.value(0, 0).asString().trimmed();
    const QString inCk = head.value(0, 1).asString().trimmed();
    head.close();
    // Posting to a warehouse without a name would make stock rows no window can reach.
    if (outCk.isEmpty())
        refuse(QStringLiteral("没有调出仓库"));
    if (inCk.isEmpty())
        refuse(QStringLiteral("没有调入仓库"));

    // The order by SH makes the reported fault the one with the lowest line number.
    db::Query q(conn, QStringLiteral("SELECT SH, SPCODE, SPQTY FROM DBBILL_2 WHERE BILLCODE=:C ORDER BY SH"));
    q.setFetchMode(db::FetchMode::All);
    q.setParam(QStringLiteral("C"), code);
    q.open();
    std::vector<TransferLineQty> lines;
    lines.reserve(size_t(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r)
        lines.push_back({q.value(r, 0).asInt32(), q.value(r, 1).asString().trimmed(), q.value(r, 2).asDecimal()});
    q.close();

    if (const auto fault = CheckTransfer(outCk, inCk, lines))
        refuse(fault->message);
}

} // namespace inventory
