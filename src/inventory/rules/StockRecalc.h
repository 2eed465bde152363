// The stock table rebuilt from the bills: the movement journal rebuilt from the bills
// (core/rules/MovementJournal.h), then the quantity of every stock row recomputed as the signed
// sum of the audited postings that move it; and the check that keeps a stock row some bill still
// refers to. Both follow the posting steps of the bill-kind table (core/rules/BillKinds.h), so a
// new kind of bill needs no change here.
#pragma once

#include "core/rules/BillKinds.h"
#include "core/rules/MovementJournal.h"

#include <QString>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace inventory {

// One way stock moves: a posting step of a kind, with the sign its audit gives the quantity.
struct StockMovement
{
    const bills::BillKind *kind = nullptr;
    bool fromHead = false;        // the head row is the goods (assembly, disassembly)
    bool warehouseFromLine = false;
    QString warehouseColumn;      // of the line when warehouseFromLine, else of the head
    int sign = 1;                 // +1: Receipt or IssueReversal at audit; -1: Issue or ReceiptReversal
};

// +1 for the rules that put stock in (Receipt, IssueReversal), -1 for those that take it out.
int StockSign(bills::StockRule rule);

// Every posting step of every stock-moving kind, in the order of the kind table (head step
// first within a kind).
std::vector<StockMovement> StockMovements();

// Rebuilds the journal from the bills (each line table read once, driven from its heads), then
// sets the SPQTY of every stock row whose warehouse and goods have journal keys to the signed sum
// of the audited postings of the journal (rows already right are not written, no row is created),
// and rows no audited bill moves to 0; all in one snapshot transaction, so the bills, the sums and the rows they are written to
// are of one moment; another workstation's posting committed meanwhile (or journal rows another
// recomputation inserted) makes it run again (a few times) instead of being overwritten, and then
// fails with a message saying nothing changed.
// Costs are not touched. When the rebuild wrote journal rows, the journal's statistics are
// refreshed after the commit (journal::RefreshJournalStatistics). Returns the number of stock rows
// whose quantity changed. Inside a transaction the caller holds, it joins it and is not retried
// (and the statistics are the caller's). `progress` hears the step being worked on.
int RecomputeStockQuantities(db::Connection &conn, const journal::JournalProgress &progress = {});

// Whether any bill line (audited or not) of any stock-moving kind, or the product head of an
// assembly or disassembly, names this goods in this warehouse. Warehouse and code are trimmed.
bool StockRowInUse(db::Connection &conn, const QString &ckName, const QString &spCode);

// A stock row some bill refers to was not deleted.
class StockRowInUseError : public std::runtime_error
{
public:
    StockRowInUseError();
    QString message() const;
};

// Deletes the stock row of the goods in the warehouse, in one transaction that checks
// StockRowInUse first (throws StockRowInUseError then). Returns false when there was no such row.
bool DeleteStockRow(db::Connection &conn, const QString &ckName, const QString &spCode);

} // namespace inventory
