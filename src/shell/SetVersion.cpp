#include "shell/SetVersion.h"

#include "core/Unit_Process.h"
#include "core/rules/MovementJournal.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <map>

namespace shell {

// ---- The chain of upgrade steps -----------------------------------------------------------------
//
// One step per version after 1, in order: the step with `to` = N turns a set of version N - 1
// into version N. To change the structure of the account sets:
//   1. change the scripts in db/ so that a new template has the new structure, and raise the
//      version in db/90_structure_version.sql to the next number;
//   2. append the step of that number here: under `structure` the statements that change a set of
//      the previous version into the new structure (CREATE TABLE, ALTER TABLE ... ADD, CREATE
//      INDEX, ...), under `data` those that fill what they made (for example an INSERT ... SELECT
//      into a new table), if any;
//   3. run tests/db: they check that the chain and the template agree on the version, and that a
//      set of version 1 upgraded through the chain has exactly the template's tables and columns.
// A step never changes once released: sets out there may be at any version.
namespace {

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
        QString text = d;
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        out << QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM %1 WHERE %2 = '%3')) THEN "
                              "EXECUTE STATEMENT '%4'; END")
                   .arg(table ? QStringLiteral("RDB$RELATIONS") : QStringLiteral("RDB$INDICES"),
                        table ? QStringLiteral("RDB$RELATION_NAME") : QStringLiteral("RDB$INDEX_NAME"),
                        m.captured(2), text);
    }
    return out;
}

} // namespace

const std::vector<SetUpgradeStep> &SetUpgradeSteps()
{
    static const std::vector<SetUpgradeStep> steps = {
        // {2, {QStringLiteral("CREATE TABLE ..."), QStringLiteral("CREATE INDEX ...")},
        //     {QStringLiteral("INSERT INTO ... SELECT ...")}},
        // 2: the movement journal and its key tables. Its procedures and triggers, and its rows,
        // come after the chain (EnsureSetJournal): they follow the kind table of the program.
        {2, createMissing(journal::JournalTableDdl()), {}},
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

void runStep(db::Connection &set, const SetUpgradeStep &step)
{
    {
        db::Transaction t(set);
        for (const QString &sql : step.structure)
            set.execute(sql);
        if (step.data.isEmpty())
            setVersion(set, step.to, 0);
        else
            setVersion(set, step.to - 1, step.to);
        t.commit();
    }
    if (!step.data.isEmpty())
        runData(set, step);
}

void upgrade(db::Connection &set, VersionRow r, const std::vector<SetUpgradeStep> &steps, int built)
{
    int current = r.version;
    try {
        // A set of version 1 gets its version row first, each part committed on its own: a table
        // without its row still reads as version 1.
        if (!r.table)
            set.execute(kCreateVersionTable);
        if (!r.row)
            set.execute(QStringLiteral("INSERT INTO ZLDBVERSION (ID, VERSIONNO) VALUES (1, 1)"));
    } catch (const db::Error &e) {
        throw stepFailed(set, current + 1, e.message());
    }
    if (r.pending) {
        const SetUpgradeStep *step = stepTo(steps, r.pending);
        if (!step)
            throw SetVersionError(QStringLiteral("本软件没有升级到数据结构版本 %1 的步骤。").arg(r.pending));
        try {
            runData(set, *step);
        } catch (const db::Error &e) {
            throw stepFailed(set, step->to, e.message());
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
            throw stepFailed(set, step->to, e.message());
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
    // The template's tables and columns; the version table is not compared, sets of version 1
    // lack it by right.
    QSet<QString> wanted;
    QSet<QString> wantedTables;
    for (const QString &tc : TemplateColumns()) {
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
    if (!unknownRequired.isEmpty())
        parts << QStringLiteral("含有本软件不认识的必填列 %1（可能来自更新版本的软件）").arg(nameList(unknownRequired));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("账套的数据结构与本软件不符：%1。").arg(parts.join(QStringLiteral("；")));
}

int BringSetUpToDate(db::Connection &set, const std::vector<SetUpgradeStep> &steps, int built)
{
    VersionRow r;
    try {
        r = readVersionRow(set);
    } catch (const db::Error &e) {
        throw SetVersionError(QStringLiteral("无法读取账套的数据结构版本：%1").arg(e.message()));
    }
    const int found = r.version;
    if (r.version > built || r.pending > built)
        throw SetVersionError(QStringLiteral("账套的数据结构版本为 %1，本软件只能使用版本 %2 及以前的账套，请先升级本软件。")
                                  .arg(qMax(r.version, r.pending))
                                  .arg(built));
    if (r.version < 1 || (r.pending && r.pending != r.version + 1))
        throw SetVersionError(QStringLiteral("账套的数据结构版本记录无效（版本 %1）。").arg(r.version));
    // A set of the built version is not written to, also when it has no version row yet.
    if (r.version < built || r.pending)
        upgrade(set, r, steps, built);
    QString faults;
    try {
        faults = StructureFaults(set);
    } catch (const db::Error &e) {
        throw SetVersionError(QStringLiteral("无法读取账套的数据结构：%1").arg(e.message()));
    }
    if (!faults.isEmpty())
        throw SetVersionError(faults);
    return found;
}

bool EnsureSetJournal(db::Connection &set)
{
    try {
        if (journal::JournalIsCurrent(set))
            return false;
        // Rebuilding reads every bill line: a set of some years takes a while.
        ProgressWindow progress(QStringLiteral("正在重建单据流水，请稍候..."));
        return journal::EnsureJournal(set, [&progress](const QString &step) { progress.setText(step); });
    } catch (const db::Error &e) {
        throw SetVersionError(QStringLiteral("账套的单据流水重建失败：%1").arg(e.message()));
    }
}

int BringSetUpToDate(db::Connection &set)
{
    const int found = BringSetUpToDate(set, SetUpgradeSteps(), BuiltSetVersion());
    EnsureSetJournal(set);
    return found;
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

} // namespace shell
