/*
 * Posts one stored bill, or takes its posting back, inside one transaction. The head is read
 * first, and its kind and, for SZ, its stored type settle which way the money goes and which
 * ledger move stands for it. That direction is always worked out as for an audit; un-audit flips
 * the sign only where the balances are moved. Each refusal is thrown ahead of the commit at the
 * end, so a posting is committed whole or not at all.
 */
#include "finance/rules/MoneyPosting.h"

#include "core/rules/AuditFrame.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/Ledgers.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace finance {

namespace {

using bills::AuditRefusal;
using db::Decimal4;

// Adds delta to a balance column of the row with that key, reading it locked and writing the exact
// sum; false when there is no such row.
bool moveBalance(db::Connection &conn, const QString &table, const QString &keyColumn, const QString &column,
                 const QString &key, Decimal4 delta)
{
    // Table and column names cannot be bound as parameters, so they are spliced in from the
    // literals the calls below pass; the key, which comes from stored data, is bound.
    db::Query read(conn, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K WITH LOCK").arg(column, table, keyColumn));
    read.setParam("K", key);
    read.open();
    if (read.recordCount() == 0)
        return false;
    const Decimal4 now = read.value(0, 0).asDecimal() + delta;  // NULL counts as 0
    read.close();
    conn.execute(QStringLiteral("UPDATE %1 SET %2 = :V WHERE %3 = :K").arg(table, column, keyColumn),
                 {{QStringLiteral("V"), now}, {QStringLiteral("K"), key}});
    return true;
}

} // namespace

void PostMoneyBill(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool audit)
{
    using I = bills::BillKindId;
    if (kind != I::RS && kind != I::RF && kind != I::SZ)
        throw std::invalid_argument("PostMoneyBill: not an advance or daily income or expense");
    const bills::BillKind &k = bills::KindOf(kind);
    const QString code = billCode.trimmed();
    const QString step = audit ? QStringLiteral("审核") : QStringLiteral("去审");
    db::Transaction tr(conn);

    const bool advance = kind != I::SZ;
    // Both queries return the same five columns in the same order, with '' standing in for the
    // partner or type a table does not supply, so the reads below serve either.
    db::Query head(conn, advance ? QStringLiteral("SELECT COALESCE(TRIM(CUSCODE), ''), COALESCE(TRIM(BANKCODE), ''), "
                                                  "COALESCE(BILLMONEY, 0), DDATE, '' FROM YSYFMONEY "
                                                  "WHERE BILLCODE = :C AND BILLTYPE = :BT")
                                 : QStringLiteral("SELECT '', COALESCE(TRIM(BANKCODE), ''), COALESCE(BILLMONEY, 0), DDATE, "
                                                  "COALESCE(TRIM(SZTYPE), '') FROM SZBILL WHERE BILLCODE = :C"));
    // Only the YSYFMONEY query has a :BT to fill; for SZBILL an empty value is handed over
    // instead.
    OpenStoredHead(head, code, advance ? k.billType : db::Value());
    const QString partner = head.value(0, 0).asString();
    const QString bank = head.value(0, 1).asString();
    const Decimal4 amount = head.value(0, 2).asDecimal();
    const QDate day = head.value(0, 3).asDate();
    const QString szType = head.value(0, 4).asString();
    head.close();

    // Money into the account: an advance receipt or a daily income; out: the rest.
    const bool moneyIn = kind == I::RS || (kind == I::SZ && szType == kIncome);
    // For a daily expense of 80 this is -80: audit moves the account by -80, un-audit by +80.
    const Decimal4 accountChange = moneyIn ? amount : -amount;
    MoveKind mk = MoveKind::Expense;
    if (kind == I::RS)
        mk = MoveKind::AdvanceReceipt;
    else if (kind == I::RF)
        mk = MoveKind::AdvancePayment;
    else if (moneyIn)
        mk = MoveKind::Income;

    if (advance) {
        const QString column = kind == I::RS ? QStringLiteral("YSMONEY") : QStringLiteral("YFMONEY");
        // The partner's balance moves by the plain amount, not by accountChange: auditing an
        // advance payment of 200 adds 200 to YFMONEY while the account loses 200.
        if (!moveBalance(conn, QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), column, partner,
                         audit ? amount : -amount))
            throw AuditRefusal(QStringLiteral("往来单位【%1】不存在，不能%2。").arg(partner, step));
    }
    // For an advance the partner's row has already been written here, so a missing account must
    // throw rather than return, or the commit would keep half a posting.
    if (!moveBalance(conn, QStringLiteral("ZLBANK"), QStringLiteral("BANKCODE"), QStringLiteral("BANKMONEY"), bank,
                     audit ? accountChange : -accountChange))
        throw AuditRefusal(QStringLiteral("结算帐户【%1】不存在，不能%2。").arg(bank, step));
    // The move is recorded with the signed change and removed by kind and code alone, so un-audit
    // has to arrive at the same mk as the audit did.
    if (audit)
        RecordMove(conn, mk, code, day, bank, accountChange);
    else
        ForgetMove(conn, mk, code);
    tr.commit();
}

} // namespace finance
