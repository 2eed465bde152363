// The statements of the finance reports, over the narrow finance ledgers (Ledgers.h) where they
// total many bills.
//
// Outstanding receivables / payables: per partner code, for a period, the audited sales deliveries
// (purchase receipts) less the sales returns (purchase returns) plus the opening receivables
// (payables) that are not settled yet: bill amount, discount, amount due, settled and outstanding.
// The amounts are totalled per partner number on the narrow ledger, then joined to the partner's
// code and current name: a renamed partner is one row with its current name; a partner record that
// is gone shows the name its first bill carried. A NULL amount counts as 0.
//
// Account journal: per settlement account, its balance at the start of the period (opening
// balance plus every audited movement dated before the period, from the narrow ledger), then every
// audited movement of the period: daily income and expense, receipts and payments through an
// account, advance receipts and payments; income positive, expense negative. Summed, the rows of
// an account give its balance at the end of the period.
//
// This file links no Qt Widgets.
#pragma once

#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace finance {

// The outstanding report of receivables (true) or payables for the report frame: the whole
// statement with the condition (" AND ..." over the partner's current name C.CUSNAME) put where it
// applies, and its fixed parameters; the period is bound as dBegin, dEnd.
QString OutstandingSelect(bool receivable, const QString &condition);
std::vector<std::pair<QString, db::Value>> OutstandingParams(bool receivable);
// The column that the partner filter compares (the partner's current name).
inline const QString kOutstandingPartnerColumn = QStringLiteral("C.CUSNAME");
// The result's columns, in order, and those that are amounts.
QStringList OutstandingColumns();
QStringList OutstandingMoneyColumns();

// The account journal of the period for every account, or for one account code.
struct Statement
{
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
};
Statement JournalStatement(const QDate &begin, const QDate &end, const QString &bankCode = QString());
inline const QString kJournalAmount = QStringLiteral("收支金额");
inline const QString kJournalOpening = QStringLiteral("期初金额");

} // namespace finance
