// The receivables, payables and cash subsystem with the main window and the bill-kind registries:
// its tab windows (the lists of receipts, payments, opening balances, advances and daily income and
// expense; the outstanding reports; the account journal), and the editors and dialogs of its kinds.
// Its part in the audit of every kind is its rules' hook table (finance/rules/FinanceAudit.h).
#pragma once

void RegisterFinance();
