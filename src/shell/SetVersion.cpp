#include "shell/SetVersion.h"

#include "core/Unit_Process.h"
#include "core/rules/MovementJournal.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace shell {

// ---- The chain of upgrade steps -----------------------------------------------------------------
//
// One step per version after 1, in order: the step with `to` = N turns a set of version N - 1
// into version N. To change the structure of the account sets:
//   1. change the scripts in db/ so that a new template has the new structure, and raise the
//      version in db/90_structure_version.sql to the next number;
//   2. append the step of that number here: under `structure` the statements that change a set of
//      the previous version into the new structure (CREATE TABLE, CREATE INDEX, CREATE SEQUENCE,
//      a column of a table the set has as AddColumnIfMissing, ...), under `data` those that fill
//      what they made (for example an INSERT ... SELECT into a new table), if any. Tests make sets
//      of older versions from this program's template by dropping what later versions made: a
//      column added only where it is missing passes them as it is; a table, index or sequence
//      made outright joins their lists (kVersion1 in tests/shell/backup/OtherVersionTest.cpp and
//      the drops of FinanceReportsTest.ASetMadeBeforeTheLedgersGetsThemFilledFromItsBills in
//      tests/finance/reports), or those tests fail on it;
//   3. keep the new structure as a fixture: copy the schema scripts of db/ (not the seed rows),
//      db/90_structure_version.sql and the build's generated db/80_journal.sql into
//      tests/db/fixtures/structure-v<N>/, with the restricted operator of the previous fixture,
//      never to be changed again (record their checksums in tests/db/SetVersionTest.cpp);
//   4. run tests/db: they check that the chain and the template agree on the version, and that a
//      set of every released structure (the fixtures), upgraded through the chain, has exactly the
//      template's tables, columns, sequences, indexes, triggers and procedures and rights tree,
//      and keeps its rows; then tests/shell/upgrade (the new step killed at any moment),
//      OtherVersionTest and FinanceReportsTest.
// A step never changes once released: sets out there may be at any version. The chain runs in
// the set's turn, which reserves ZLCOMPANY (SetTurn): a step that changes that table or writes its
// rows needs the turn moved to another table first.
// Sets that lived through a killed step may hold empty tables ZLNUMBERFILL_<n>: the chain makes
// them before its steps, on the table numbers such a step left taken, and keeps them on purpose
// (see "What a killed step left behind" below); they are no clutter, and no step or clean-up
// drops them.
// Rows of the rights tree (db/72_seed_funmodule.sql) and the ready print templates (db/reports)
// need no step: every set gets the template's after the chain (SyncRightsTree), whatever its
// version.
namespace {

// `ddl`, run only when `lookup` (a query of the engine's tables) finds nothing.
QString ifMissing(const QString &lookup, const QString &ddl)
{
    QString text = ddl;
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (%1)) THEN EXECUTE STATEMENT '%2'; END").arg(lookup, text);
}

// CREATE TABLE / CREATE INDEX statements that make only what the set lacks: a set whose version
// row was lost reads as an older version though it holds these already.
QStringList createMissing(const QStringList &ddl)
{
    static const QRegularExpression object(QStringLiteral("^CREATE (TABLE|INDEX) (\\w+)"));
    QStringList out;
    for (const QString &d : ddl) {
        const QRegularExpressionMatch m = object.match(d);
        if (!m.hasMatch()) {
            out << d;
            continue;
        }
        const bool table = m.captured(1) == QLatin1String("TABLE");
        out << ifMissing(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = '%3'")
                             .arg(table ? QStringLiteral("RDB$RELATIONS") : QStringLiteral("RDB$INDICES"),
                                  table ? QStringLiteral("RDB$RELATION_NAME") : QStringLiteral("RDB$INDEX_NAME"),
                                  m.captured(2)),
                         d);
    }
    return out;
}

} // namespace

QString AddColumnIfMissing(const QString &table, const QString &column, const QString &type)
{
    return ifMissing(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' AND "
                                    "RDB$FIELD_NAME = '%2'")
                         .arg(table, column),
                     QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type));
}

const std::vector<SetUpgradeStep> &SetUpgradeSteps()
{
    static const std::vector<SetUpgradeStep> steps = {
        // {2, {QStringLiteral("CREATE TABLE ..."), QStringLiteral("CREATE INDEX ...")},
        //     {QStringLiteral("INSERT INTO ... SELECT ...")}},
        // 2: the narrow finance ledgers (partners by number, amounts due, account movements) filled
        // from the bills, and the date indices of advances and daily income and expense.
        {2,
         {QStringLiteral("CREATE TABLE FINPARTY (ID INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL, "
                         "CUSCODE VARCHAR(1000) NOT NULL, CUSNAME VARCHAR(1000), "
                         "CONSTRAINT PK_FINPARTY PRIMARY KEY (ID))"),
          QStringLiteral("CREATE INDEX IX_FINPARTY_CUSCODE ON FINPARTY (CUSCODE)"),
          QStringLiteral("CREATE TABLE FINDUE (BILLCODE VARCHAR(1000) NOT NULL, KIND SMALLINT NOT NULL, DDATE DATE, "
                         "PARTYID INTEGER NOT NULL, BILLMONEY NUMERIC(18,4), YHMONEY NUMERIC(18,4), "
                         "YSMONEY NUMERIC(18,4), GETEDMONEY NUMERIC(18,4), "
                         "CONSTRAINT PK_FINDUE PRIMARY KEY (BILLCODE, KIND))"),
          QStringLiteral("CREATE INDEX IX_FINDUE_DDATE ON FINDUE (DDATE)"),
          QStringLiteral("CREATE TABLE FINMOVE (BILLCODE VARCHAR(500) NOT NULL, KIND SMALLINT NOT NULL, DDATE DATE, "
                         "BANKCODE VARCHAR(500), AMOUNT NUMERIC(18,4), CONSTRAINT PK_FINMOVE PRIMARY KEY (BILLCODE, KIND))"),
          QStringLiteral("CREATE INDEX IX_FINMOVE_BANK ON FINMOVE (BANKCODE, DDATE)"),
          QStringLiteral("CREATE INDEX IX_YSYFMONEY_DDATE ON YSYFMONEY (DDATE)"),
          QStringLiteral("CREATE INDEX IX_SZBILL_DDATE ON SZBILL (DDATE)")},
         {QStringLiteral("INSERT INTO FINPARTY (CUSCODE, CUSNAME) SELECT T.CUSCODE, MAX(T.CUSNAME) FROM ("
                         "SELECT COALESCE(TRIM(CUSCODE), '') AS CUSCODE, TRIM(CUSNAME) AS CUSNAME FROM BUSBILL "
                         "WHERE ISSH IS TRUE AND TRIM(BILLTYPE) IN ('XS', 'XT', 'JH', 'TH') "
                         "UNION ALL SELECT COALESCE(TRIM(CUSCODE), ''), TRIM(CUSNAME) FROM INITMONEY "
                         "WHERE BILLTYPE IN (1, 2)) T GROUP BY T.CUSCODE"),
          QStringLiteral("INSERT INTO FINDUE (BILLCODE, KIND, DDATE, PARTYID, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY) "
                         "SELECT B.BILLCODE, DECODE(TRIM(B.BILLTYPE), 'XS', 1, 'XT', 2, 'JH', 4, 5), B.DDATE, "
                         "(SELECT MIN(P.ID) FROM FINPARTY P WHERE P.CUSCODE = COALESCE(TRIM(B.CUSCODE), '')), "
                         "B.BILLMONEY, B.YHMONEY, B.YSMONEY, B.GETEDMONEY FROM BUSBILL B "
                         "WHERE B.ISSH IS TRUE AND TRIM(B.BILLTYPE) IN ('XS', 'XT', 'JH', 'TH')"),
          QStringLiteral("INSERT INTO FINDUE (BILLCODE, KIND, DDATE, PARTYID, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY) "
                         "SELECT I.BILLCODE, IIF(I.BILLTYPE = 1, 3, 6), I.DDATE, "
                         "(SELECT MIN(P.ID) FROM FINPARTY P WHERE P.CUSCODE = COALESCE(TRIM(I.CUSCODE), '')), "
                         "I.BILLMONEY, 0, I.BILLMONEY, I.GETEDMONEY FROM INITMONEY I WHERE I.BILLTYPE IN (1, 2)"),
          QStringLiteral("INSERT INTO FINMOVE (BILLCODE, KIND, DDATE, BANKCODE, AMOUNT) "
                         "SELECT BILLCODE, IIF(TRIM(SZTYPE) = '日常收入', 1, 2), DDATE, TRIM(BANKCODE), "
                         "IIF(TRIM(SZTYPE) = '日常收入', 1, -1) * COALESCE(BILLMONEY, 0) FROM SZBILL WHERE ISSH IS TRUE "
                         "UNION ALL SELECT BILLCODE, IIF(BILLTYPE = 1, 3, 4), DDATE, TRIM(BANKCODE), "
                         "IIF(BILLTYPE = 1, 1, -1) * COALESCE(BILLMONEY, 0) FROM SKFKBILL "
                         "WHERE ISSH IS TRUE AND YSYF IS NOT TRUE AND BILLTYPE IN (1, 2) "
                         "UNION ALL SELECT BILLCODE, IIF(BILLTYPE = 1, 5, 6), DDATE, TRIM(BANKCODE), "
                         "IIF(BILLTYPE = 1, 1, -1) * COALESCE(BILLMONEY, 0) FROM YSYFMONEY "
                         "WHERE ISSH IS TRUE AND BILLTYPE IN (1, 2)")}},
        // 3: the movement journal and its key tables. Its procedures and triggers, and its rows,
        // come after the chain (EnsureSetJournal): they follow the kind table of the program.
        {3, createMissing(journal::JournalTableDdl()), {}},
    };
    return steps;
}

int BuiltSetVersion() { return 1 + int(SetUpgradeSteps().size()); }

namespace {

const QString kVersionTable = QStringLiteral("ZLDBVERSION");

// The table as db/90_structure_version.sql makes it; a set of version 1 gets it with its first
// upgrade.
const QString kCreateVersionTable = QStringLiteral(
    "CREATE TABLE ZLDBVERSION ("
    " ID SMALLINT DEFAULT 1 NOT NULL,"
    " VERSIONNO INTEGER NOT NULL,"
    " PENDINGNO INTEGER,"
    " CONSTRAINT PK_ZLDBVERSION PRIMARY KEY (ID),"
    " CONSTRAINT CK_ZLDBVERSION_ONE_ROW CHECK (ID = 1))");

struct VersionRow
{
    bool table = false;
    bool row = false;
    int version = 1;
    int pending = 0;   // 0: none
};

VersionRow readVersionRow(db::Connection &set)
{
    VersionRow r;
    r.table = set.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
                         {{QStringLiteral("t"), db::Value(kVersionTable)}})
                  .asInt() > 0;
    if (!r.table)
        return r;
    db::Query q(set, QStringLiteral("SELECT VERSIONNO, PENDINGNO FROM ZLDBVERSION WHERE ID = 1"));
    q.open();
    q.first();
    if (!q.eof()) {
        r.row = true;
        r.version = q.field(QStringLiteral("VERSIONNO")).asInt32();
        const db::Value pending = q.field(QStringLiteral("PENDINGNO"));
        r.pending = pending.isNull() ? 0 : pending.asInt32();
    }
    q.close();
    return r;
}

void setVersion(db::Connection &set, int version, int pending)
{
    set.execute(QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = :v, PENDINGNO = :p WHERE ID = 1"),
                {{QStringLiteral("v"), db::Value(version)},
                 {QStringLiteral("p"), pending ? db::Value(pending) : db::Value()}});
}

// Names for a message: at most ten, then how many more.
QString nameList(QStringList names)
{
    names.sort();
    const int all = int(names.size());
    if (all > 10) {
        names = names.mid(0, 10);
        return names.join(QStringLiteral("、")) + QStringLiteral(" 等 %1 项").arg(all);
    }
    return names.join(QStringLiteral("、"));
}

SetVersionError stepFailed(db::Connection &set, int to, const QString &why)
{
    QString message = QStringLiteral("账套的数据结构从版本 %1 升级到版本 %2 失败：%3").arg(to - 1).arg(to).arg(why);
    // What the set lacks is usually why.
    QString faults;
    try {
        faults = StructureFaults(set);
    } catch (const db::Error &) {
    }
    if (!faults.isEmpty())
        message += QLatin1Char('\n') + faults;
    return SetVersionError(message);
}

// Tables that the steps after `version` make outright, present in the set: a set that records no
// version (or none that was kept) yet has them is of a later version than it reads, and those
// steps would fail on it. Tables made only where missing (createMissing) do not count.
QStringList laterTables(db::Connection &set, const std::vector<SetUpgradeStep> &steps, int version)
{
    static const QRegularExpression created(QStringLiteral("^\\s*CREATE TABLE (\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const SetUpgradeStep &step : steps) {
        if (step.to <= version)
            continue;
        for (const QString &sql : step.structure)
            if (const QRegularExpressionMatch m = created.match(sql); m.hasMatch())
                tables << m.captured(1).toUpper();
    }
    QStringList present;
    for (const QString &t : std::as_const(tables))
        if (set.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
                       {{QStringLiteral("t"), db::Value(t)}})
                .asInt() > 0)
            present << t;
    return present;
}

const SetUpgradeStep *stepTo(const std::vector<SetUpgradeStep> &steps, int to)
{
    for (const SetUpgradeStep &s : steps)
        if (s.to == to)
            return &s;
    return nullptr;
}

void runData(db::Connection &set, const SetUpgradeStep &step)
{
    db::Transaction t(set);
    for (const QString &sql : step.data)
        set.execute(sql);
    setVersion(set, step.to, 0);
    t.commit();
}

void structureStatementRun(int to, int statement);

void runStep(db::Connection &set, const SetUpgradeStep &step)
{
    {
        db::Transaction t(set);
        int done = 0;
        for (const QString &sql : step.structure) {
            set.execute(sql);
            structureStatementRun(step.to, ++done);
        }
        if (step.data.isEmpty())
            setVersion(set, step.to, 0);
        else
            setVersion(set, step.to - 1, step.to);
        t.commit();
    }
    if (!step.data.isEmpty())
        runData(set, step);
}

// ---- What a killed step left behind
//
// The engine records the pages of a table it makes (RDB$PAGES) at once, outside any transaction,
// but takes the table's number (RDB$DATABASE.RDB$RELATION_ID) inside the transaction that makes
// it. When that transaction never commits (the engine killed while it commits, which is where it
// makes the tables, or a commit that fails), the records stay and the numbers are handed out
// again: the next table made under such a number has two sets of pages, and no key or index can
// be made on it ("cannot create index"). Every later attempt of the step fails so, adding records
// of its own, and validation finds nothing wrong. So before the chain makes anything, an empty
// filler table is made under each number still to be handed out that holds records of no table,
// and kept: no key or index is ever made on it. Dropping it again would be a commit that a kill
// can cut between the removal of a format row's index entry and of the row, which leaves a row
// that no later drop finds and validation counts as damage for good. A kill before the fillers
// commit leaves the numbers as they were, for the next entry.
//
// The rows of the structure such a transaction wrote go as the engine reads them, index entries
// first: one killed meanwhile leaves a row without them, which validation counts as damage until
// the row is read. So the structure's tables are read through first.

const QString kFillerTable = QStringLiteral("ZLNUMBERFILL");

// How many numbers, from the next one the engine hands out, reach the last that holds page
// records of no table; 0: none does.
int deadTableNumbersAhead(db::Connection &set)
{
    const db::Value ahead = set.scalar(QStringLiteral(
        "SELECT MAX(p.RDB$RELATION_ID) - MIN(d.RDB$RELATION_ID) + 1 FROM RDB$PAGES p CROSS JOIN RDB$DATABASE d "
        "WHERE p.RDB$RELATION_ID >= d.RDB$RELATION_ID AND NOT EXISTS "
        "(SELECT 1 FROM RDB$RELATIONS r WHERE r.RDB$RELATION_ID = p.RDB$RELATION_ID)"));
    return ahead.isNull() ? 0 : int(ahead.asInt());
}

QStringList relationNames(db::Connection &set, const QString &where)
{
    QStringList names;
    db::Query q(set, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE ") + where);
    q.open();
    for (q.first(); !q.eof(); q.next())
        names << q.field(0).asString();
    q.close();
    return names;
}

// Clears what a step that never committed left (see above). Reported to the statement hook as
// step 0, statement 1, once the fillers are made and before they commit.
void clearWhatAKilledStepLeft(db::Connection &set)
{
    {
        db::Transaction t(set);
        // The engine's own tables, stored ones only.
        const QStringList tables = relationNames(set, QStringLiteral("RDB$SYSTEM_FLAG = 1 AND RDB$RELATION_TYPE = 0"));
        for (const QString &table : tables)
            set.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        t.commit();
    }
    // Fillers kept from earlier clearings keep their names.
    const QStringList taken = relationNames(set, QStringLiteral("RDB$RELATION_NAME STARTING WITH '%1_'").arg(kFillerTable));
    int serial = 0;
    // A step makes a handful of tables; a few rounds of a few dozen reach any number a set has
    // been left with.
    for (int round = 0; round < 8; ++round) {
        const int ahead = std::min(deadTableNumbersAhead(set), 32);
        if (ahead <= 0)
            return;
        db::Transaction t(set);
        for (int i = 1; i <= ahead; ++i) {
            QString filler;
            do
                filler = QStringLiteral("%1_%2").arg(kFillerTable).arg(++serial);
            while (taken.contains(filler));
            set.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(filler));
        }
        structureStatementRun(0, 1);
        t.commit();
    }
}

void upgrade(db::Connection &set, VersionRow r, const std::vector<SetUpgradeStep> &steps, int built)
{
    int current = r.version;
    try {
        // Before anything is made: what a killed step left would fail it.
        clearWhatAKilledStepLeft(set);
        // A set of version 1 gets its version row first, each part committed on its own: a table
        // without its row still reads as version 1.
        if (!r.table)
            set.execute(kCreateVersionTable);
        if (!r.row)
            set.execute(QStringLiteral("INSERT INTO ZLDBVERSION (ID, VERSIONNO) VALUES (1, 1)"));
    } catch (const db::Error &e) {
        throw stepFailed(set, current + 1, e.operatorText());
    }
    if (r.pending) {
        const SetUpgradeStep *step = stepTo(steps, r.pending);
        if (!step)
            throw SetVersionError(QStringLiteral("本软件没有升级到数据结构版本 %1 的步骤。").arg(r.pending));
        try {
            runData(set, *step);
        } catch (const db::Error &e) {
            throw stepFailed(set, step->to, e.operatorText());
        }
        current = step->to;
    }
    while (current < built) {
        const SetUpgradeStep *step = stepTo(steps, current + 1);
        if (!step)
            throw SetVersionError(QStringLiteral("本软件没有升级到数据结构版本 %1 的步骤。").arg(current + 1));
        try {
            runStep(set, *step);
        } catch (const db::Error &e) {
            throw stepFailed(set, step->to, e.operatorText());
        }
        current = step->to;
    }
}

} // namespace

int ReadSetVersion(db::Connection &set)
{
    return readVersionRow(set).version;
}

QString StructureFaults(db::Connection &set)
{
    return StructureFaults(set, TemplateColumns(), TemplateSequences());
}

QString StructureFaults(db::Connection &set, const QStringList &columns, const QStringList &sequences)
{
    // The template's tables and columns; the version table is not compared, sets of version 1
    // lack it by right.
    QSet<QString> wanted;
    QSet<QString> wantedTables;
    for (const QString &tc : columns) {
        const QString table = tc.section(QLatin1Char('.'), 0, 0);
        if (table == kVersionTable)
            continue;
        wanted.insert(tc);
        wantedTables.insert(table);
    }

    QSet<QString> have;
    QSet<QString> haveTables;
    QStringList unknownRequired;
    db::Query q(set, QStringLiteral(
                         "SELECT TRIM(rf.RDB$RELATION_NAME) AS T, TRIM(rf.RDB$FIELD_NAME) AS C,"
                         " IIF(COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) = 1"
                         "     AND rf.RDB$DEFAULT_VALUE IS NULL AND f.RDB$DEFAULT_VALUE IS NULL"
                         "     AND f.RDB$COMPUTED_BLR IS NULL AND rf.RDB$IDENTITY_TYPE IS NULL, 1, 0) AS REQUIRED "
                         "FROM RDB$RELATION_FIELDS rf "
                         "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                         "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                         "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString table = q.field(QStringLiteral("T")).asString();
        const QString tc = table + QLatin1Char('.') + q.field(QStringLiteral("C")).asString();
        have.insert(tc);
        haveTables.insert(table);
        // A required column of a table the program writes, which the program knows nothing of,
        // would fail every insert the program makes.
        if (wantedTables.contains(table) && !wanted.contains(tc) && q.field(QStringLiteral("REQUIRED")).asInt() == 1)
            unknownRequired << tc;
    }
    q.close();

    // Sequences: one the program draws from must be there. Identity columns' own are the
    // engine's (system flag 6).
    QSet<QString> haveSequences;
    db::Query g(set, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    g.open();
    for (g.first(); !g.eof(); g.next())
        haveSequences.insert(g.field(0).asString());
    g.close();
    QStringList missingSequences;
    for (const QString &name : sequences)
        if (!haveSequences.contains(name))
            missingSequences << name;

    QStringList missingTables, missingColumns;
    for (const QString &table : std::as_const(wantedTables))
        if (!haveTables.contains(table))
            missingTables << table;
    for (const QString &tc : std::as_const(wanted))
        if (haveTables.contains(tc.section(QLatin1Char('.'), 0, 0)) && !have.contains(tc))
            missingColumns << tc;

    QStringList parts;
    if (!missingTables.isEmpty())
        parts << QStringLiteral("缺少表 %1").arg(nameList(missingTables));
    if (!missingColumns.isEmpty())
        parts << QStringLiteral("缺少列 %1").arg(nameList(missingColumns));
    if (!missingSequences.isEmpty())
        parts << QStringLiteral("缺少序列 %1").arg(nameList(missingSequences));
    if (!unknownRequired.isEmpty())
        parts << QStringLiteral("含有本软件不认识的必填列 %1（可能来自更新版本的软件）").arg(nameList(unknownRequired));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("账套的数据结构与本软件不符：%1。").arg(parts.join(QStringLiteral("；")));
}

namespace {

// The set's version row, checked: a set this program cannot use is refused (SetVersionError).
VersionRow checkedVersionRow(db::Connection &set, const std::vector<SetUpgradeStep> &steps, int built)
{
    VersionRow r;
    try {
        r = readVersionRow(set);
    } catch (const db::Error &e) {
        throw SetVersionError(QStringLiteral("无法读取账套的数据结构版本：%1").arg(e.operatorText()));
    }
    if (r.version > built || r.pending > built)
        throw SetVersionError(QStringLiteral("账套的数据结构版本为 %1，本软件只能使用版本 %2 及以前的账套，请先升级本软件。")
                                  .arg(qMax(r.version, r.pending))
                                  .arg(built));
    if (r.version < 1 || (r.pending && r.pending != r.version + 1))
        throw SetVersionError(QStringLiteral("账套的数据结构版本记录无效（版本 %1）。").arg(r.version));
    // Without a version row the set reads as version 1; one that holds tables later versions made
    // has lost its row. Upgrading it would run steps it has had already: it is refused untouched.
    if (!r.row && r.version < built) {
        QStringList later;
        QString faults;
        try {
            later = laterTables(set, steps, r.version);
            if (!later.isEmpty())
                faults = StructureFaults(set);
        } catch (const db::Error &e) {
            throw SetVersionError(QStringLiteral("无法读取账套的数据结构：%1").arg(e.operatorText()));
        }
        if (!later.isEmpty()) {
            QString message = QStringLiteral("账套的数据结构版本记录已丢失：%1，但账套已含有版本 %2 以后才有的表 %3，"
                                             "无法确定它的数据结构版本。账套未作任何修改，请从备份恢复该账套。")
                                  .arg(r.table ? QStringLiteral("表 %1 中没有版本记录").arg(kVersionTable)
                                               : QStringLiteral("缺少表 %1").arg(kVersionTable))
                                  .arg(r.version)
                                  .arg(nameList(later));
            if (!faults.isEmpty())
                message += QLatin1Char('\n') + faults;
            throw SetVersionError(message);
        }
    }
    return r;
}

// A set of the built version is not written to, also when it has no version row yet.
bool upgradeDue(const VersionRow &r, int built)
{
    return r.version < built || r.pending;
}

// The one way each piece of an entry's work meets the set's turn: what is due is read without
// the turn (`dueBefore`, or `due` itself), and a piece with nothing due takes no turn and writes
// nothing; otherwise the turn is taken and `due` read again, since the one that held the turn
// before may have done the work. Returns whether `work` ran.
bool inTurnWhenDue(db::Connection &set, bool dueBefore, const std::function<bool()> &due,
                   const std::function<void()> &work)
{
    if (!dueBefore)
        return false;
    const SetTurn turn(set);
    if (!due())
        return false;
    work();
    return true;
}

bool inTurnWhenDue(db::Connection &set, const std::function<bool()> &due, const std::function<void()> &work)
{
    return inTurnWhenDue(set, due(), due, work);
}

// Refuses a set that lacks what the template has.
void checkStructure(db::Connection &set)
{
    QString faults;
    try {
        faults = StructureFaults(set);
    } catch (const db::Error &e) {
        throw SetVersionError(QStringLiteral("无法读取账套的数据结构：%1").arg(e.operatorText()));
    }
    if (!faults.isEmpty())
        throw SetVersionError(faults);
}

// The chain from the version row `r` read before, in the set's turn when a step is due, then the
// check of the structure.
void bringStructure(db::Connection &set, VersionRow r, const std::vector<SetUpgradeStep> &steps, int built)
{
    inTurnWhenDue(
        set, upgradeDue(r, built),
        [&] {
            r = checkedVersionRow(set, steps, built);
            return upgradeDue(r, built);
        },
        [&] { upgrade(set, r, steps, built); });
    checkStructure(set);
}

} // namespace

int BringSetUpToDate(db::Connection &set, const std::vector<SetUpgradeStep> &steps, int built)
{
    const VersionRow r = checkedVersionRow(set, steps, built);
    bringStructure(set, r, steps, built);
    return r.version;
}

bool EnsureSetJournal(db::Connection &set)
{
    try {
        return inTurnWhenDue(set, [&] { return !journal::JournalIsCurrent(set); }, [&] {
            // Rebuilding reads every bill line: a set of some years takes a while.
            ProgressWindow progress(QStringLiteral("正在重建单据流水，请稍候..."));
            journal::EnsureJournal(set, [&progress](const QString &step) { progress.setText(step); });
        });
    } catch (const db::Error &e) {
        throw SetVersionError(QStringLiteral("账套的单据流水重建失败：%1").arg(e.operatorText()));
    }
}

namespace {

// The administrator is never restricted (core/Rights): he gets no rows.
const QString kLackingOperatorRows = QStringLiteral(
    "FROM ZLUSERINFO u CROSS JOIN ZLFUNMODULE f WHERE LOWER(TRIM(u.USERCODE)) <> 'admin' AND NOT EXISTS "
    "(SELECT 1 FROM ZLUSERMODULE m WHERE m.USERCODE = u.USERCODE AND m.MAINKEY = f.MAINKEY)");

// What a set lacks of the rows an update brings.
struct LackingRows
{
    std::vector<const RightsModule *> modules;
    bool operatorRows = false;
    std::vector<const ReadyTemplate *> reports;
    bool empty() const { return modules.empty() && !operatorRows && reports.empty(); }
};

LackingRows lackingRows(db::Connection &set, const std::vector<RightsModule> &tree,
                        const std::vector<ReadyTemplate> &reports)
{
    LackingRows lacking;
    QSet<int> have;
    {
        db::Query q(set, QStringLiteral("SELECT MAINKEY FROM ZLFUNMODULE"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            have.insert(q.field(0).asInt32());
        q.close();
    }
    for (const RightsModule &m : tree)
        if (!have.contains(m.mainKey))
            lacking.modules.push_back(&m);
    lacking.operatorRows = set.scalar(QStringLiteral("SELECT COUNT(*) ") + kLackingOperatorRows).asInt() > 0;
    if (reports.empty())
        return lacking;
    // A kind with any template, hidden or not, keeps what it has; a name in use stays its
    // template's.
    QSet<int> kinds;
    QSet<QString> names;
    {
        db::Query q(set, QStringLiteral("SELECT TYPE, TRIM(REPORTNAME) FROM REPORTS"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            if (!q.field(0).isNull())
                kinds.insert(q.field(0).asInt32());
            names.insert(q.field(1).asString());
        }
        q.close();
    }
    for (const ReadyTemplate &r : reports)
        if (!kinds.contains(r.kind) && !names.contains(r.name.trimmed()))
            lacking.reports.push_back(&r);
    return lacking;
}

int writeLacking(db::Connection &set, const LackingRows &lacking)
{
    int written = 0;
    for (const RightsModule *m : lacking.modules)
        written += int(set.execute(QStringLiteral("INSERT INTO ZLFUNMODULE (MAINKEY, UPKEY, MODULEENNAME, "
                                                  "MODULECHNAME, IFFORM) VALUES (:k, :u, :e, :c, :f)"),
                                   {{QStringLiteral("k"), db::Value(m->mainKey)},
                                    {QStringLiteral("u"), db::Value(m->upKey)},
                                    {QStringLiteral("e"), db::Value(m->enName)},
                                    {QStringLiteral("c"), db::Value(m->chName)},
                                    {QStringLiteral("f"), db::Value(m->ifForm)}}));
    written += int(set.execute(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, "
                                              "MODULECHNAME, IFFORM, CANPOP) SELECT u.USERCODE, f.MAINKEY, "
                                              "f.UPKEY, TRIM(f.MODULEENNAME), TRIM(f.MODULECHNAME), f.IFFORM, 0 ")
                               + kLackingOperatorRows));
    for (const ReadyTemplate *r : lacking.reports)
        written += int(set.execute(QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, TYPE) "
                                                  "VALUES (:n, :v, :o, :no, :t)"),
                                   {{QStringLiteral("n"), db::Value(r->name.trimmed())},
                                    {QStringLiteral("v"), db::Value(r->visible)},
                                    {QStringLiteral("o"), db::Value(r->bytes)},
                                    {QStringLiteral("no"), db::Value(r->orderNo)},
                                    {QStringLiteral("t"), db::Value(r->kind)}}));
    return written;
}

// Whether a set of the built version lacks rows of the template's or this program's journal,
// read without the set's turn. A set that cannot be read is left to the piece that reads it.
bool rowsOrJournalDue(db::Connection &set)
{
    try {
        return !lackingRows(set, TemplateRightsTree(), TemplateReports()).empty() ||
               !journal::JournalIsCurrent(set);
    } catch (const db::Error &) {
        return true;
    }
}

// ---- The set's turn -------------------------------------------------------------------------------

// The table the turn's holder reserves (see SetTurn). The administrator's company settings, its
// only writer, meet a held turn as they meet any other writer: as a conflict to try again.
const QString kTurnTable = QStringLiteral("ZLCOMPANY");

std::atomic<int> &turnWaitLimit()
{
    static std::atomic<int> ms{15 * 60 * 1000};
    return ms;
}

// The connections that hold their set's turn.
std::mutex turnsMutex;
std::set<const db::Connection *> &turnsHeld()
{
    static std::set<const db::Connection *> held;
    return held;
}

} // namespace

struct SetTurn::Held
{
    const db::Connection *set = nullptr;
    db::Connection lock;
    std::optional<db::Transaction> reservation;   // writes nothing
};

SetTurn::SetTurn(db::Connection &set)
{
    {
        const std::lock_guard<std::mutex> lock(turnsMutex);
        if (turnsHeld().count(&set))
            return;
    }
    auto held = std::make_unique<Held>();
    held->set = &set;
    const QString failed = QStringLiteral("账套需要更新，但无法开始更新：");
    // The first try does not wait: a workstation that meets a holder says so at once. Each try
    // after it waits up to a second, and the window repaints between tries.
    db::ConnectParams params = set.params();
    params.lockTimeoutSeconds = 1;
    QElapsedTimer waited;
    waited.start();
    std::optional<ProgressWindow> progress;
    const QString waiting = QStringLiteral("其他工作站正在更新该账套，请稍候...");
    try {
        held->lock.open(params);
        for (;;) {
            const bool wait = progress.has_value();
            QElapsedTimer tried;
            tried.start();
            try {
                held->reservation.emplace(held->lock,
                                          db::TransactionOptions{db::Isolation::ReadCommitted,
                                                                 wait ? db::LockWait::Timeout : db::LockWait::NoWait,
                                                                 {kTurnTable}});
                break;
            } catch (const db::Error &e) {
                if (!e.isConflict())
                    throw;
            }
            if (waited.elapsed() >= turnWaitLimit())
                throw SetVersionError(QStringLiteral("其他工作站正在更新该账套，等待多时仍未完成。"
                                                     "本工作站没有修改该账套，请在那台工作站完成更新后再进入该账套。"));
            if (wait)
                progress->setText(waiting);
            else
                progress.emplace(waiting);
            // A waiting try that came back at once is not repeated at once.
            if (wait && tried.elapsed() < 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    } catch (const db::Error &e) {
        // A set without the table is not one of this program's: say what it lacks.
        QString faults;
        try {
            if (set.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
                           {{QStringLiteral("t"), db::Value(kTurnTable)}})
                    .asInt() == 0)
                faults = StructureFaults(set);
        } catch (const db::Error &) {
        }
        throw SetVersionError(faults.isEmpty() ? failed + e.operatorText() : faults);
    }
    const std::lock_guard<std::mutex> lock(turnsMutex);
    turnsHeld().insert(&set);
    d = std::move(held);
}

SetTurn::~SetTurn()
{
    if (!d)
        return;
    {
        const std::lock_guard<std::mutex> lock(turnsMutex);
        turnsHeld().erase(d->set);
    }
    // It wrote nothing. Should the connection be gone, the engine has ended the transaction.
    d->reservation.reset();
    try {
        d->lock.close();
    } catch (const db::Error &) {
    }
}

int SetTurnWaitLimit(int milliseconds)
{
    return turnWaitLimit().exchange(milliseconds);
}

int SyncRightsTree(db::Connection &set, const std::vector<RightsModule> &tree,
                   const std::vector<ReadyTemplate> &reports)
{
    const QString failed = QStringLiteral("账套的权限目录和报表格式更新失败：");
    // Workstations started together after an update all find the same rows lacking: the one
    // holding the set's turn writes them, the others find nothing left once it is theirs. A
    // conflict is then only with a writer outside any entry (an administrator adding an
    // operator): it is tried again a few times.
    int written = 0;
    const auto write = [&] {
        constexpr int kAttempts = 5;
        for (int attempt = 1;; ++attempt) {
            try {
                db::Transaction t(set);
                const LackingRows lacking = lackingRows(set, tree, reports);
                if (!lacking.empty())
                    written = writeLacking(set, lacking);
                t.commit();
                return;
            } catch (const db::Error &e) {
                const bool busy = e.isConflict() || e.isDuplicateKey();
                if (busy && attempt < kAttempts)
                    continue;
                throw SetVersionError(failed + (busy ? QStringLiteral("其他工作站正在更新该账套，请稍后再进入。")
                                                     : e.operatorText()));
            }
        }
    };
    try {
        inTurnWhenDue(set, [&] { return !lackingRows(set, tree, reports).empty(); }, write);
    } catch (const db::Error &e) {
        throw SetVersionError(failed + e.operatorText());
    }
    return written;
}

void KeepFromAutomaticSweeps(db::Connection &set)
{
    // Due while the set is swept by itself and this operator may change that (its owner, SYSDBA);
    // a set on a server set up by hand under another owner works as before.
    const auto due = [&set] {
        return set.scalar(QStringLiteral("SELECT CASE WHEN MON$SWEEP_INTERVAL <> 0 AND (CURRENT_USER = 'SYSDBA' "
                                         "OR CURRENT_USER = TRIM(MON$OWNER)) THEN 1 ELSE 0 END FROM MON$DATABASE"))
                   .asInt() != 0;
    };
    try {
        inTurnWhenDue(set, due, [&set] { db::Connection::setSweepInterval(set.params(), 0); });
    } catch (const db::Error &) {
        // The header could not be written: the set works as before, and the next entry tries again.
    }
}

int BringSetUpToDate(db::Connection &set)
{
    KeepFromAutomaticSweeps(set);
    const std::vector<SetUpgradeStep> &steps = SetUpgradeSteps();
    const int built = BuiltSetVersion();
    // A set this program refuses is refused before any turn; one that needs nothing is only
    // checked, and nothing is written to it.
    const VersionRow r = checkedVersionRow(set, steps, built);
    // One turn for every piece.
    const bool worked = inTurnWhenDue(
        set, upgradeDue(r, built) || rowsOrJournalDue(set),
        [&] { return upgradeDue(checkedVersionRow(set, steps, built), built) || rowsOrJournalDue(set); },
        [&] {
            bringStructure(set, r, steps, built);
            // What an update adds to the rights tree and the print templates reaches the set
            // before anyone logs in to it.
            SyncRightsTree(set, TemplateRightsTree(), TemplateReports());
            EnsureSetJournal(set);
        });
    if (!worked)
        checkStructure(set);
    return r.version;
}

void BringSetUpToDate(const db::ConnectParams &params)
{
    db::Connection set;
    set.open(params);
    try {
        BringSetUpToDate(set);
    } catch (...) {
        set.close();
        throw;
    }
    set.close();
}

// ---- Test hook ------------------------------------------------------------------------------------

namespace {

UpgradeStatementHook &statementHook()
{
    static UpgradeStatementHook hook;
    return hook;
}

void structureStatementRun(int to, int statement)
{
    if (statementHook())
        statementHook()(to, statement);
}

} // namespace

void SetUpgradeStatementHook(UpgradeStatementHook hook)
{
    statementHook() = std::move(hook);
}

} // namespace shell
