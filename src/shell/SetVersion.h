// The structure version of an account set: which tables and columns it has, as one number.
//
// Every set made from the template carries its version in the one-row table ZLDBVERSION
// (VERSIONNO); the template is built with the version this program is built for
// (BuiltSetVersion). Sets made before the version was recorded have no such table (or, after an
// interrupted first upgrade, the table without its row): they are version 1, the structure of
// that time. Whether such a set really is one is seen from its tables and columns: it must hold
// every table and column of the template, like every set before it is used.
//
// Before a set is used (entered in the account-set manager, or restored from a backup) it is
// brought up to date: a newer version is refused naming both versions; an older one is upgraded
// by the chain of steps in SetVersion.cpp, one per version, after clearing what a step the engine
// died in left behind, so a chain stopped at any moment is finished; then its tables and columns
// are compared with the template's, and a set that lacks any, or has a required column this
// program would never fill, is refused naming them.
//
// An update is data as well as structure: after the chain the set is given every module of the
// template's rights tree it lacks, and every operator but the administrator a row for each, not
// granted, so a window, button or report that an update adds stays shut to a restricted
// operator until the administrator grants it; and the ready print templates of every print kind
// it has no template of, so a kind an update adds can print (SyncRightsTree).
//
// Workstations that enter an updated set at once take turns: every piece of that work (the
// chain, the rights tree and templates, the journal) is done in the set's one turn (SetTurn),
// taken only when there is work; the one holding it works, the others wait for it and, once it is
// theirs, read again what is due and find it done. A set that needs nothing takes no turn and is
// not written to.
#pragma once

#include "core/OperatorError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
struct ConnectParams;
}

namespace shell {

// A set that this program cannot use, with the operator's message.
class SetVersionError : public OperatorError
{
public:
    using OperatorError::OperatorError;
};

// One upgrade step: turns a set of version `to` - 1 into version `to`.
struct SetUpgradeStep
{
    int to = 0;
    // Changes of tables, columns, indices, ...: run and committed in one transaction, together
    // with the version mark, so they are made all or not at all.
    QStringList structure;
    // Statements that fill what `structure` made. Firebird lets a transaction use a table or
    // column only once the transaction that made it has committed, so these run in a second
    // transaction, which also sets the version; until it has committed the set records the step
    // as pending and the next upgrade runs them again.
    QStringList data;
};

// A step's statement that adds a column (`type`: its type, default and NOT NULL as in db/) only
// where the set lacks it: the sets that tests make of older versions from this program's
// template have it already, as does a set whose version row was lost, and a plain ALTER TABLE ...
// ADD would fail on them. Names are the program's own identifiers.
QString AddColumnIfMissing(const QString &table, const QString &column, const QString &type);

// The program's chain of upgrade steps, in order of version.
const std::vector<SetUpgradeStep> &SetUpgradeSteps();

// The version this program is built for: 1 plus the number of steps of its chain.
int BuiltSetVersion();

// Every "TABLE.COLUMN" of the template this program was built with (generated from the
// template at build time).
QStringList TemplateColumns();
// Every sequence (generator) of the template, by name; identity columns' own are not listed
// (generated like TemplateColumns).
QStringList TemplateSequences();

// One module of the rights tree (a row of ZLFUNMODULE).
struct RightsModule
{
    int mainKey = 0;
    int upKey = 0;
    QString enName;   // the menu item's or control's name, the rights key
    QString chName;   // the caption the rights dialog shows
    int ifForm = 0;
};
// The rows of the template's ZLFUNMODULE (generated like TemplateColumns).
const std::vector<RightsModule> &TemplateRightsTree();

// One ready print template (a row of REPORTS).
struct ReadyTemplate
{
    int kind = 0;      // the print kind's ordinal (REPORTS.TYPE)
    QString name;      // REPORTNAME
    bool visible = true;
    int orderNo = 0;
    QByteArray bytes;  // REPORTOBJ
};
// The template's ready print templates (generated like TemplateColumns).
const std::vector<ReadyTemplate> &TemplateReports();

// The set's one turn for the work an entry does to it: held from construction to destruction by
// an attachment of its own (a second connection to the set), whose transaction reserves the
// company table (ZLCOMPANY) for protected write and writes nothing. Another workstation's
// reservation of it fails at once while one holds it: it then shows "其他工作站正在更新该账套，请稍候..."
// and tries again, each try waiting up to the lock time-out, as long as the holder keeps it; after
// SetTurnWaitLimit it gives up with the operator's message (SetVersionError). The reservation ends
// with the holder's transaction, or with its connection should its program die. The table is
// there in every set since version 1 and no piece of the work writes it (readers never wait for
// a reservation), so the turn holds across the DDL and the commits of the work, and a set that has
// no version table yet takes it the same way. Taking it again on a connection that holds it is
// free: the outer holder keeps it.
class SetTurn
{
public:
    explicit SetTurn(db::Connection &set);
    ~SetTurn();

private:
    struct Held;
    std::unique_ptr<Held> d;   // not copied: one holder per turn
};

// How long a workstation waits for the set's turn before it gives up, in milliseconds (a quarter
// of an hour: longer than the work takes on any set a shop has). Returns the previous bound; for
// tests.
int SetTurnWaitLimit(int milliseconds);

// The set's version: VERSIONNO, or 1 when it has no version row. Throws db::Error.
int ReadSetVersion(db::Connection &set);

// What keeps the set from being used with this program's template structure, as a sentence
// for the operator, or empty: tables and columns of the template it lacks, and required columns
// (NOT NULL without a default) of the template's tables that the template does not have.
QString StructureFaults(db::Connection &set);
// The same against the given template columns and sequences; a sequence the set lacks is a fault
// like a missing table.
QString StructureFaults(db::Connection &set, const QStringList &columns, const QStringList &sequences);

// Brings the set on `set` (open) to version `built` with `steps` (see the header comment); throws
// SetVersionError with the operator's message when the set cannot be used. Returns the version
// the set had. The chain runs in the set's turn, from the version read again once the turn is
// this one's. The defaults are the program's own chain and version.
int BringSetUpToDate(db::Connection &set, const std::vector<SetUpgradeStep> &steps,
                     int built);
// The program's chain, then the template's rights tree and ready print templates
// (SyncRightsTree) and the movement journal (EnsureSetJournal), all in one turn of the set when
// any of them has work; a set that needs nothing takes no turn.
int BringSetUpToDate(db::Connection &set);

// Gives the set every module of `tree` whose MAINKEY it lacks, every operator except the
// administrator a row, not granted (CANPOP 0), for every module of the set's tree he has none
// for, and the templates of `reports` of every print kind the set has no template of (hidden ones
// count), but none whose name a template of the set has. Rows the set has are never changed: what
// the administrator granted or refused, and a template a shop edited, stays. All in one
// transaction, in the set's turn and read again once it is this one's; nothing is written and no
// turn taken when nothing is lacking.
// Returns the number of rows written. Throws SetVersionError with the operator's message when it
// fails.
int SyncRightsTree(db::Connection &set, const std::vector<RightsModule> &tree,
                   const std::vector<ReadyTemplate> &reports = {});

// Gives a set of this program's version the journal procedures and triggers of this program and,
// when they were missing or another program's, rebuilds its journal from the bills under a
// progress window (see core/rules/MovementJournal.h), in the set's turn and only when the journal
// is still not current once the turn is this one's. Returns whether it did; throws
// SetVersionError with the operator's message when it fails.
bool EnsureSetJournal(db::Connection &set);

// Has the engine never sweep the set by itself (its sweep interval 0), unless it already does not:
// on a set whose writer was killed, a sweep after the set had been entered and read has been seen
// to drop committed rows. Garbage is still collected as rows are read. BringSetUpToDate does it
// at every entry, in the set's turn; a set whose owner this operator is not is left as it is.
void KeepFromAutomaticSweeps(db::Connection &set);

// The same for the set that `params` names: opens it, brings it up to date and closes it.
// Throws db::Error when it cannot be opened.
void BringSetUpToDate(const db::ConnectParams &params);

// For tests that stop an upgrade part way (a worker that kills itself): called after each
// structure statement of a step has run, before the step commits, with the step's version and the
// statement's number (from 1). What the chain clears of a killed step before its first step
// reports as step 0 (see SetVersion.cpp). Empty: none.
using UpgradeStatementHook = std::function<void(int to, int statement)>;
void SetUpgradeStatementHook(UpgradeStatementHook hook);

} // namespace shell
