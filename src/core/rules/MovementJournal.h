// The movement journal: one narrow row per posting of every goods bill line that reports read,
// kept by the database itself in the same transaction as the change it describes.
//
// A row holds the bill's reference (code, kind, line number SH, posting step), its date and
// audit state, the sign its audit posts with (+1 into stock, -1 out of it, 0 for orders), integer
// keys of the warehouse, goods, partner and handler (and the department), and the line's
// quantity, amount (SPMONEY), cost (SPINMONEY) and, for orders, the delivered quantity, all
// exact NUMERIC(18,4) as the bill holds them (NULL stays NULL). No wide text: a report groups
// over these narrow rows and joins names after grouping.
//
// Which kinds, tables, columns and signs: the kind table (core/rules/BillKinds.h). Every kind
// that moves stock is in the journal with one row per posting step (a transfer line has two, an
// assembly's product is a row of its own with SH 0), and the orders with one row per line. A new
// kind of bill is a row of the kind table; the journal follows.
//
// The journal is written by triggers on the head and line tables, generated here from the kind
// table: a save, an edit-save, a delete, an audit and an un-audit (and any other writer of a bill
// table) change the journal in the same transaction, without a round trip of their own. The keys
// live in small tables of their own (MOVEKEYSP goods codes, MOVEKEYCK warehouses, MOVEKEYCUS
// partners by code or, without a code, by name, MOVEKEYMAN handlers), trimmed; a row of a key
// table is created the first time a bill names it (a new bill's save makes its keys just before,
// committed on their own: MakeKeys, bills::RunNewBillSave). A rename of a code renames the key row first
// (the key tables head the rename lists of master data), so no journal row changes; renaming onto
// a code that has a key of its own already merges the two.
//
// The definition (tables, procedures, triggers) has a hash; a set whose recorded hash differs
// (made before the journal, or by a program with other kinds) gets the triggers of this program
// and its journal rebuilt from the bills (EnsureJournal). The recomputation of stock quantities
// rebuilds it too (RebuildJournal).
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace journal {

// One kind of journal row: a posting step of a kind, or an order's line.
struct JournalPosting
{
    const bills::BillKind *kind = nullptr;
    int journalKind = 0;          // MOVEJOURNAL.KIND
    int step = 1;                 // MOVEJOURNAL.STEP: 0 the head's product, 1.. the line steps
    bool fromHead = false;        // the head row is the goods (assembly, disassembly)
    bool warehouseFromLine = false;
    QString warehouseColumn;      // of the line when warehouseFromLine, else of the head
    int sign = 0;                 // +1 into stock at audit, -1 out of it, 0 moves nothing
};

// MOVEJOURNAL.KIND of a kind; 0 for a kind the journal does not hold.
int JournalKind(bills::BillKindId kind);
// Every journal posting, in the order of the kind table (a kind's head step first).
const std::vector<JournalPosting> &JournalPostings();
// The posting of a kind and step; throws std::logic_error when there is none.
const JournalPosting &JournalPostingOf(bills::BillKindId kind, int step);

// The tables and indices of the journal and its keys (CREATE TABLE, CREATE INDEX): the
// structure an older set gets by its upgrade step.
QStringList JournalTableDdl();
// The procedures and triggers that keep the journal (CREATE OR ALTER ...), generated from the
// kind table.
QStringList JournalCodeDdl();
// A hash of everything above.
QString JournalDefinitionHash();
// The template's script: the code, "SET TERM"-separated, and the row recording its hash (the
// tables come with the template's schema scripts through JournalTableDdl as well).
QString JournalScript();

// What a rebuild reports while it runs: the text of its step.
using JournalProgress = std::function<void(const QString &step)>;

// Rebuilds the journal from the bills, one pass over each line table driven from its heads, keys
// created where missing: the bills' rows are compared with the journal's and only rows that
// differ, are missing or are left over are written (a journal the triggers kept is only read).
// Returns whether it wrote any row. Runs in the caller's transaction (joined), or in its own that
// commits and is followed, when rows were written, by RefreshJournalStatistics; a caller that
// holds the transaction refreshes them after its own commit.
bool RebuildJournal(db::Connection &conn, const JournalProgress &progress = {});

// Refreshes the statistics of the journal's indices (made on empty tables) so that plans joining
// it see its size; in a transaction of its own, so call it outside any. The system rows it writes
// are the same for every workstation: while another holds them, the refresh is given up without
// an error (the statistics are a hint).
void RefreshJournalStatistics(db::Connection &conn);

// Whether the set holds this program's journal definition (its recorded hash is this program's).
bool JournalIsCurrent(db::Connection &conn);

// Brings the set's journal to this program's definition: when the recorded hash differs, the
// procedures and triggers are (re)made, then the journal is rebuilt and the hash recorded, each
// in a transaction of its own, and the statistics refreshed when the rebuild wrote rows. Returns
// whether anything was done. Needs the journal's tables. Two attachments must never run it at
// once on one set (they would drop and make each other's code): the entry runs it in the set's
// turn, one workstation at a time.
bool EnsureJournal(db::Connection &conn, const JournalProgress &progress = {});

// The texts of the key rows one bill's journal rows name, as its head and lines hold them (the
// key procedures trim them): goods codes, warehouses, partners (code, name) and handlers, each
// once.
struct BillKeys
{
    QStringList goods, warehouses, handlers;
    std::vector<std::pair<QString, QString>> partners;

    bool isEmpty() const;
};

// A column's value in a bill's head or in one of its lines (null when it has none).
using ValueOf = std::function<db::Value(const QString &column)>;
// The keys of a bill of that kind with that head and those lines; none for a kind the journal
// does not hold.
BillKeys KeysOfBill(bills::BillKindId kind, const ValueOf &head, const std::vector<ValueOf> &lines);
// Makes the key rows of `keys` that are missing, in the caller's transaction (or a statement's
// own), in one statement per few hundred keys; an insert that meets a key another transaction is
// making waits for it as the transaction says. Key rows are a dictionary: one that no journal row
// names yet changes no report.
void MakeKeys(db::Connection &conn, const BillKeys &keys);

} // namespace journal
