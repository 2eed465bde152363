// The receivables, payables and cash subsystem with the main window and the bill-kind registries:
// its tab windows (the lists of receipts, payments, opening balances, advances and daily income and
// expense; the outstanding reports; the account journal), the editors and dialogs of its kinds, and
// its hooks in the audit of every kind (the settlement and balance postings, the ledgers of the
// finance reports, the guards of settled bills).
#pragma once

// Registers the auditors of the finance kinds: call it after the state-only auditors of the core.
void RegisterFinance();
