// The postings of advances (RS advance receipts, RF advance payments, YSYFMONEY) and of daily
// income and expense (SZ, SZBILL): what their audit and un-audit write to the partner's advance
// balance and to the settlement account.
//
//   advance receipt  ZLCUSTOM.YSMONEY + amount, account + amount
//   advance payment  ZLCUSTOM.YFMONEY + amount, account - amount
//   daily income     account + amount ("日常收入")
//   daily expense    account - amount (any other kind)
// Un-audit takes exactly the same back; nothing keeps a balance from going negative. Each account
// movement is also written to the finance ledger (FINMOVE) and taken out again at un-audit. The
// stored bill's own amount, partner and account are posted (an editor's screen is never read).
// The partner row is locked before the account row, as every finance posting locks them.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/BillKinds.h"

#include <QString>

namespace db {
class Connection;
}

namespace finance {

// Posts the stored advance (kind RS or RF) or daily income or expense (SZ) of that code: audit
// (true) or un-audit, in the caller's transaction (joined, or its own when none is active). A
// partner or account that does not exist fails the posting (bills::AuditRefusal naming it).
void PostMoneyBill(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool audit);

} // namespace finance
