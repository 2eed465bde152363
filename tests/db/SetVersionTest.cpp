// The structure version of the account sets: the template and the program's chain of upgrade
// steps agree, sets of version 1 (made before the version was recorded) are used as they are,
// upgrades are made all or not at all and an interrupted one is finished by the next, and sets of
// a newer or a damaged structure are refused naming what is wrong, and a set of every structure
// released so far comes out of the upgrade with the template's structure and its rows. What an
// update brings besides the structure (rights rows, a print kind's ready templates) reaches a set
// all or nothing, and workstations that enter an updated set together all enter.
#include "TemplateBuilder.h"
#include "support/OperatorText.h"
#include "support/RecordingHosts.h"
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include "core/Unit_Process.h"
#include "core/rules/MovementJournal.h"
#include "core/rules/PrintKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/SetVersion.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using shell::SetUpgradeStep;

// A progress host for workstations on threads of their own: counts the windows that told their
// operator they wait for another workstation.
class ThreadProgress : public ProgressHost
{
public:
    ThreadProgress() : m_previous(setProgressHost(this)) {}
    ~ThreadProgress() override { setProgressHost(m_previous); }
    int begin(const QString &text, bool) override
    {
        note(text);
        return ++m_ids;
    }
    void setText(int, const QString &text) override { note(text); }
    void end(int) override {}
    int waited() const { return m_waited; }
    QString lastWait() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastWait;
    }

private:
    void note(const QString &text)
    {
        if (!text.startsWith(QStringLiteral("其他工作站正在更新该账套")))
            return;
        ++m_waited;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_lastWait = text;
    }
    ProgressHost *m_previous;
    std::atomic<int> m_ids{0};
    std::atomic<int> m_waited{0};
    mutable std::mutex m_mutex;
    QString m_lastWait;
};

// What an update left in a set that workstations then enter together.
enum class Left {
    EarlierJournal,   // a journal of an earlier release: its recorded hash and code another's
    Structure2,       // the released structure 2 (no journal yet, no rights tree)
    Structure1,       // the released structure 1 made before the version was recorded
};
struct Together
{
    Left left;
    int stations;
    int rounds;
};
// Eight and sixteen at a time, a few rounds each.
const Together kTogether[] = {{Left::EarlierJournal, 8, 3}, {Left::EarlierJournal, 16, 2},
                              {Left::Structure2, 8, 3},      {Left::Structure2, 16, 2},
                              {Left::Structure1, 8, 2}};
std::string togetherTrace(const Together &c)
{
    const char *left = c.left == Left::EarlierJournal ? "an earlier journal"
                       : c.left == Left::Structure2   ? "structure 2"
                                                      : "structure 1 without its version table";
    return std::to_string(c.stations) + " workstations, " + left;
}

class SetVersion : public ::testing::Test
{
protected:
    // A copy of the template, changed by `sql` (each statement committed on its own), open.
    db::Connection &set(const QStringList &sql = {})
    {
        open(env.makeAccountSet(QStringLiteral("V%1").arg(++m_sets)));
        for (const QString &s : sql)
            m_conn->execute(s);
        return *m_conn;
    }
    db::Connection &open(const QString &file)
    {
        db::ConnectParams p;
        p.database = file;
        m_conn = std::make_unique<db::Connection>();
        m_conn->open(p);
        return *m_conn;
    }
    // A new set file as the released scripts of `version` made it (tests/db/fixtures/
    // structure-v<version>), built the way the template is, by the template builder; empty, with
    // the failure recorded, when it cannot be made.
    QString releasedSet(int version)
    {
        if (!m_released.count(version)) {
            const QDir fixture(QStringLiteral(LZ_SOURCE_DIR "/tests/db/fixtures/structure-v%1").arg(version));
            if (!fixture.exists()) {
                ADD_FAILURE() << "no fixture of the released structure " << fixture.path().toStdString()
                              << " (see the chain's comment in src/shell/SetVersion.cpp)";
                return {};
            }
            QStringList args{env.path() + QStringLiteral("structure-v%1.FDB").arg(version)};
            for (const QString &f : fixture.entryList({QStringLiteral("[0-9][0-9]_*.sql")}, QDir::Files, QDir::Name))
                args << fixture.filePath(f);
            QString err;
            if (dbtest::runBuilder(args, &err) != 0) {
                ADD_FAILURE() << err.toStdString();
                return {};
            }
            m_released[version] = args.first();
        }
        const QString file = env.dataDir() + QStringLiteral("R%1.FDB").arg(++m_sets);
        if (!QFile::copy(m_released[version], file)) {
            ADD_FAILURE() << "cannot copy " << m_released[version].toStdString();
            return {};
        }
        return file;
    }
    int64_t count(const QString &sql) { return m_conn->scalar(sql).asInt(); }
    bool hasTable(const QString &table)
    {
        return m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
                              {{QStringLiteral("t"), db::Value(table)}}).asInt() > 0;
    }
    // VERSIONNO and PENDINGNO (0 for none).
    std::pair<int, int> versionRow()
    {
        db::Query q(*m_conn, QStringLiteral("SELECT VERSIONNO, COALESCE(PENDINGNO, 0) AS P FROM ZLDBVERSION"));
        q.open();
        q.first();
        EXPECT_EQ(q.recordCount(), 1);
        return {q.field(QStringLiteral("VERSIONNO")).asInt32(), q.field(QStringLiteral("P")).asInt32()};
    }
    // The rows of the set's ZLFUNMODULE as "MAINKEY UPKEY NAME CAPTION IFFORM", by MAINKEY.
    static QStringList treeRows(db::Connection &c)
    {
        db::Query q(c, QStringLiteral("SELECT MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM "
                                            "FROM ZLFUNMODULE ORDER BY MAINKEY"));
        q.open();
        QStringList rows;
        for (int r = 0; r < q.recordCount(); ++r)
            rows << QStringLiteral("%1 %2 %3 %4 %5").arg(q.value(r, 0).asInt()).arg(q.value(r, 1).asInt())
                        .arg(q.value(r, 2).asString(), q.value(r, 3).asString()).arg(q.value(r, 4).asInt());
        return rows;
    }
    // The set's print templates as "TYPE NAME VISIBLE ORDERNO <digest of REPORTOBJ>", by type,
    // order and name.
    static QString reportRow(int kind, const QString &name, bool visible, int orderNo, const QByteArray &bytes)
    {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(kind).arg(name).arg(visible ? 1 : 0).arg(orderNo).arg(
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
    // (As text, one row a line, so that a failure shows the names.)
    static std::string reportRows(db::Connection &c, const QString &where = QString())
    {
        db::Query q(c, QStringLiteral("SELECT TYPE, TRIM(REPORTNAME), ISVISIBLE, ORDERNO, REPORTOBJ FROM REPORTS %1 "
                                      "ORDER BY TYPE, ORDERNO, REPORTNAME").arg(where));
        q.open();
        QStringList rows;
        for (int r = 0; r < q.recordCount(); ++r)
            rows << reportRow(q.value(r, 0).asInt32(), q.value(r, 1).asString(), q.value(r, 2).asBool(),
                              q.value(r, 3).asInt32(), q.value(r, 4).asBytes());
        return rows.join(QLatin1Char('\n')).toStdString();
    }
    // The program's ready templates that `which` takes, as reportRows gives the set's.
    static std::string readyRows(const std::function<bool(const shell::ReadyTemplate &)> &which)
    {
        QStringList rows;
        for (const shell::ReadyTemplate &r : shell::TemplateReports())
            if (which(r))
                rows << reportRow(r.kind, r.name, r.visible, r.orderNo, r.bytes);
        return rows.join(QLatin1Char('\n')).toStdString();
    }
    // The operator's CANPOP by MAINKEY.
    static std::map<int, int> rightsOf(db::Connection &c, const QString &code)
    {
        db::Query q(c, QStringLiteral("SELECT MAINKEY, CANPOP FROM ZLUSERMODULE WHERE USERCODE = :c"));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        std::map<int, int> rights;
        for (int r = 0; r < q.recordCount(); ++r)
            rights[q.value(r, 0).asInt32()] = q.value(r, 1).asInt32();
        return rights;
    }
    static std::string refusal(db::Connection &c, const std::vector<SetUpgradeStep> &steps, int built)
    {
        try {
            shell::BringSetUpToDate(c, steps, built);
        } catch (const shell::SetVersionError &e) {
            return e.message().toStdString();
        }
        return "(not refused)";
    }

    // Workstations entering the set of `p` at once after an update, round after round: before
    // each round the set loses what an update brings (every command and control of the rights
    // tree with the operators' rows for them, and the templates of two print kinds), then three
    // connections of their own enter it together. What went wrong, one line each.
    QStringList enterTogether(const db::ConnectParams &p, int rounds)
    {
        constexpr int kStations = 3;
        db::Connection office;
        office.open(p);
        for (const char *code : {"clerk", "clerk2"})
            office.execute(QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES (:c, :c, 1)"),
                           {{QStringLiteral("c"), db::Value(code)}});
        const QString lost = QStringLiteral("WHERE TYPE IN (%1, %2)").arg(int(btSXCH)).arg(int(btBarCodeBySn));
        const QStringList tree = treeRows(office);
        const std::string templates = reportRows(office, lost);
        ThreadProgress progress;
        std::vector<std::unique_ptr<db::Connection>> stations;
        for (int i = 0; i < kStations; ++i) {
            stations.push_back(std::make_unique<db::Connection>());
            stations.back()->open(p);
        }
        QStringList problems;
        for (int round = 1; round <= rounds && problems.isEmpty(); ++round) {
            office.execute(QStringLiteral("DELETE FROM ZLFUNMODULE WHERE UPKEY <> 0"));
            office.execute(QStringLiteral("DELETE FROM ZLUSERMODULE WHERE MAINKEY NOT IN (SELECT MAINKEY FROM ZLFUNMODULE)"));
            office.execute(QStringLiteral("DELETE FROM REPORTS ") + lost);
            std::atomic<int> started{0};
            std::atomic<bool> go{false};
            std::vector<QString> refused(kStations);
            std::vector<std::thread> threads;
            for (int i = 0; i < kStations; ++i)
                threads.emplace_back([&, i] {
                    ++started;
                    while (!go)
                        std::this_thread::yield();
                    try {
                        shell::BringSetUpToDate(*stations[size_t(i)]);
                    } catch (const shell::SetVersionError &e) {
                        refused[size_t(i)] = e.message();
                    } catch (const std::exception &e) {
                        refused[size_t(i)] = QString::fromUtf8(e.what());
                    }
                });
            while (started < kStations)
                std::this_thread::yield();
            go = true;
            for (std::thread &t : threads)
                t.join();
            for (int i = 0; i < kStations; ++i)
                if (!refused[size_t(i)].isEmpty())
                    problems << QStringLiteral("round %1, workstation %2 refused: %3").arg(round).arg(i + 1).arg(refused[size_t(i)]);
            if (treeRows(office) != tree)
                problems << QStringLiteral("round %1: the rights tree is not the template's").arg(round);
            for (const char *code : {"clerk", "clerk2"})
                if (rightsOf(office, QString::fromLatin1(code)).size() != size_t(tree.size()))
                    problems << QStringLiteral("round %1: %2 has not one row per module").arg(round).arg(code);
            if (reportRows(office, lost) != templates)
                problems << QStringLiteral("round %1: the ready templates are not back once").arg(round);
        }
        // They met: some waited for another's turn.
        if (progress.waited() == 0)
            problems << QStringLiteral("the workstations never waited for each other");
        return problems;
    }

    // Where a round's set lies and how a workstation reaches it: `file` is the set to enter (a
    // template's copy when empty).
    using Serve = std::function<db::ConnectParams(const QString &name, const QString &file)>;

    // Workstations entering together a set that an update changed, round after round: each round
    // a new set, which `stations` threads, each with a connection of its own, enter at one moment.
    // Afterwards the set must be whole: the built version, this program's journal with the bill's
    // rows, the template's rights tree with one row per module for the restricted operator, and
    // the ready templates. What went wrong, one line each; *waited counts the workstations that
    // told their operator they wait for another.
    QStringList enterChangedTogether(const Together &c, const Serve &serve, int *waited)
    {
        const QStringList wantedTree = treeRows(*m_conn);
        const QStringList wantedCode = journalCode(*m_conn);
        const std::string wantedTemplates = readyRows([](const shell::ReadyTemplate &) { return true; });
        ThreadProgress progress;
        QStringList problems;
        for (int round = 1; round <= c.rounds && problems.isEmpty(); ++round) {
            const QString name = QStringLiteral("TOGETHER%1").arg(++m_sets);
            const db::ConnectParams p = serve(name, c.left == Left::Structure2   ? releasedSet(2)
                                                    : c.left == Left::Structure1 ? releasedSet(1)
                                                                                 : QString());
            {
                db::Connection office;
                office.open(p);
                makeUpdated(office, c.left);
            }
            std::vector<std::unique_ptr<db::Connection>> stations;
            for (int i = 0; i < c.stations; ++i)
                stations.push_back(std::make_unique<db::Connection>());
            std::atomic<int> started{0};
            std::atomic<bool> go{false};
            std::atomic<int> done{0};
            std::vector<QString> refused(size_t(c.stations));
            std::vector<std::thread> threads;
            for (int i = 0; i < c.stations; ++i)
                threads.emplace_back([&, i] {
                    db::Connection &station = *stations[size_t(i)];
                    ++started;
                    while (!go)
                        std::this_thread::yield();
                    try {
                        station.open(p);
                        shell::BringSetUpToDate(station);
                    } catch (const shell::SetVersionError &e) {
                        refused[size_t(i)] = e.message();
                    } catch (const std::exception &e) {
                        refused[size_t(i)] = QString::fromUtf8(e.what());
                    }
                    ++done;
                });
            while (started < c.stations)
                std::this_thread::yield();
            go = true;
            // A hang guard only: a station still at work after minutes is stopped, so that the
            // test reports it instead of hanging.
            for (int s = 0; s < 600 && done < c.stations; ++s)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (done < c.stations) {
                problems << QStringLiteral("round %1: %2 workstations still at work after 5 minutes")
                                .arg(round)
                                .arg(c.stations - done);
                for (auto &station : stations)
                    station->cancelOperation();
            }
            for (std::thread &t : threads)
                t.join();
            stations.clear();
            for (int i = 0; i < c.stations; ++i)
                if (!refused[size_t(i)].isEmpty())
                    problems << QStringLiteral("round %1, workstation %2 refused: %3").arg(round).arg(i + 1).arg(refused[size_t(i)]);

            db::Connection office;
            office.open(p);
            if (shell::ReadSetVersion(office) != shell::BuiltSetVersion() ||
                office.scalar(QStringLiteral("SELECT COALESCE(PENDINGNO, 0) FROM ZLDBVERSION")).asInt() != 0)
                problems << QStringLiteral("round %1: the set is not of the built version").arg(round);
            if (const QString faults = shell::StructureFaults(office); !faults.isEmpty())
                problems << QStringLiteral("round %1: %2").arg(round).arg(faults);
            if (!journal::JournalIsCurrent(office) || journalCode(office) != wantedCode)
                problems << QStringLiteral("round %1: the journal is not this program's").arg(round);
            else if (office.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'RK.1' AND QTY = 2.5"))
                         .asInt() != 1)
                problems << QStringLiteral("round %1: the journal lacks the bill's row").arg(round);
            if (treeRows(office) != wantedTree)
                problems << QStringLiteral("round %1: the rights tree is not the template's").arg(round);
            if (rightsOf(office, QStringLiteral("clerk")).size() != size_t(wantedTree.size()))
                problems << QStringLiteral("round %1: the clerk has not one row per module").arg(round);
            if (reportRows(office) != wantedTemplates)
                problems << QStringLiteral("round %1: the ready templates are not there once").arg(round);
        }
        *waited += progress.waited();
        return problems;
    }
    // Gives the set on `office` what `left` stands for, with a stock receipt stored before.
    static void makeUpdated(db::Connection &office, Left left)
    {
        if (left == Left::Structure1)
            office.execute(QStringLiteral("DROP TABLE ZLDBVERSION"));
        if (left == Left::EarlierJournal) {
            office.execute(QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('clerk', '王五', 1)"));
            office.execute(QStringLiteral("DELETE FROM ZLFUNMODULE WHERE UPKEY <> 0"));
            office.execute(QStringLiteral("DELETE FROM REPORTS WHERE TYPE IN (%1, %2)").arg(int(btSXCH)).arg(int(btBarCodeBySn)));
        }
        office.execute("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, BILLMAN, ISSH) "
                       "VALUES ('RK.1', 'RK', DATE '2025-03-01', '甲仓', '张三', TRUE)");
        office.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY) VALUES ('RK.1', 1, 'G1', 2.5, 10)");
        if (left != Left::EarlierJournal)
            return;
        // The earlier release's journal: its own hash, rows this one writes otherwise, and code of
        // its own: a procedure and a function this one does not have, called from a trigger.
        office.execute(QStringLiteral("UPDATE MOVEJOURNAL SET QTY = 0"));
        office.execute(QStringLiteral("UPDATE MOVEJOURNALDEF SET DEFHASH = 'an earlier release'"));
        office.execute(QStringLiteral(
            "CREATE PROCEDURE MJP_OLDKIND (C VARCHAR(1000)) RETURNS (ID INTEGER) AS "
            "BEGIN EXECUTE PROCEDURE MJK_SP(:C) RETURNING_VALUES :ID; END"));
        office.execute(QStringLiteral(
            "CREATE FUNCTION MJF_OLDKIND (C VARCHAR(1000)) RETURNS INTEGER AS DECLARE ID INTEGER; "
            "BEGIN EXECUTE PROCEDURE MJP_OLDKIND(:C) RETURNING_VALUES :ID; RETURN ID; END"));
        office.execute(QStringLiteral(
            "CREATE TRIGGER MJ_OLDKIND_AI FOR RKBILL_2 ACTIVE AFTER INSERT POSITION 32001 AS DECLARE ID INTEGER; "
            "BEGIN ID = MJF_OLDKIND(NEW.SPCODE); END"));
    }
    // The journal's triggers, functions and procedures by name.
    static QStringList journalCode(db::Connection &c)
    {
        db::Query q(c, QStringLiteral(
                           "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH 'MJ' "
                           "UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME STARTING WITH 'MJ' "
                           "UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME STARTING WITH 'MJ'"));
        q.open();
        QStringList names;
        for (int r = 0; r < q.recordCount(); ++r)
            names << q.value(r, 0).asString();
        names.sort();
        return names;
    }

    lztest::TempAppDir env;
    std::unique_ptr<db::Connection> m_conn;
    int m_sets = 0;
    std::map<int, QString> m_released;   // version: its set as the released scripts make it
};

// A set as the program made it before the version was recorded.
const QStringList kVersion1 = {QStringLiteral("DROP TABLE ZLDBVERSION")};
// A set that records version 1, for the test chain below.
const QStringList kAtVersion1 = {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = 1")};

// The chain of a program one version ahead, for the upgrade itself: a new table filled from an
// existing one, and a required column with a default.
const std::vector<SetUpgradeStep> kToVersion2 = {
    {2,
     {QStringLiteral("CREATE TABLE LZ_NEWT (CODE VARCHAR(200) NOT NULL, CONSTRAINT PK_LZ_NEWT PRIMARY KEY (CODE))"),
      QStringLiteral("CREATE INDEX IX_LZ_NEWT ON LZ_NEWT (CODE)"),
      QStringLiteral("ALTER TABLE ZLSPINFO ADD LZ_NEWC INTEGER DEFAULT 0 NOT NULL")},
     {QStringLiteral("INSERT INTO LZ_NEWT (CODE) SELECT USERCODE FROM ZLUSERINFO")}},
};

} // namespace

TEST_F(SetVersion, TheTemplateTheChainAndTheProgramAgree)
{
    db::Connection &t = set();
    EXPECT_EQ(versionRow(), std::make_pair(shell::BuiltSetVersion(), 0));
    EXPECT_EQ(shell::ReadSetVersion(t), shell::BuiltSetVersion());
    const auto &steps = shell::SetUpgradeSteps();
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].to, int(i) + 2);
    // The program's list of the template's columns is the template's.
    QSet<QString> actual;
    db::Query q(t, QStringLiteral("SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf "
                                  "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                                  "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL"));
    q.open();
    for (int r = 0; r < q.recordCount(); ++r)
        actual.insert(q.value(r, 0).asString());
    const QStringList listed = shell::TemplateColumns();
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), actual);
    // So are its sequences and its rights tree.
    QSet<QString> sequences;
    db::Query g(t, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    g.open();
    for (int r = 0; r < g.recordCount(); ++r)
        sequences.insert(g.value(r, 0).asString());
    const QStringList listedSequences = shell::TemplateSequences();
    EXPECT_EQ(QSet<QString>(listedSequences.begin(), listedSequences.end()), sequences);
    QStringList tree;
    for (const shell::RightsModule &m : shell::TemplateRightsTree())
        tree << QStringLiteral("%1 %2 %3 %4 %5").arg(m.mainKey).arg(m.upKey).arg(m.enName, m.chName).arg(m.ifForm);
    EXPECT_EQ(tree, treeRows(t));
    EXPECT_GT(tree.size(), 100);
    // And its ready print templates, byte for byte.
    EXPECT_EQ(readyRows([](const shell::ReadyTemplate &) { return true; }), reportRows(t));
    EXPECT_GE(shell::TemplateReports().size(), size_t(BillTypeCount));

    EXPECT_TRUE(shell::StructureFaults(t).isEmpty()) << shell::StructureFaults(t).toStdString();
    EXPECT_EQ(shell::BringSetUpToDate(t), shell::BuiltSetVersion());
}

TEST_F(SetVersion, ASetOfVersion1IsUsedAsItIsAndUpgradedThroughTheChain)
{
    // Without the version table a set is version 1, the structure of its time; nothing is written
    // to it while no upgrade is due.
    db::Connection &v1 = set(kVersion1);
    EXPECT_EQ(shell::ReadSetVersion(v1), 1);
    if (shell::BuiltSetVersion() == 1) {
        EXPECT_EQ(shell::BringSetUpToDate(v1), 1);
        EXPECT_FALSE(hasTable(QStringLiteral("ZLDBVERSION")));
    }

    // A program one version ahead upgrades it: version row, structure and data.
    EXPECT_EQ(shell::BringSetUpToDate(v1, kToVersion2, 2), 1);
    EXPECT_EQ(versionRow(), std::make_pair(2, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LZ_NEWT WHERE CODE = 'admin'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE LZ_NEWC IS NULL")), 0);
    // Done once: the next open finds it up to date.
    EXPECT_EQ(shell::BringSetUpToDate(v1, kToVersion2, 2), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LZ_NEWT")), 1);

    // A version table without its row (a first upgrade stopped right after making it) is
    // version 1 as well.
    db::Connection &half = set({QStringLiteral("DELETE FROM ZLDBVERSION")});
    EXPECT_EQ(shell::ReadSetVersion(half), 1);
    EXPECT_EQ(shell::BringSetUpToDate(half, kToVersion2, 2), 1);
    EXPECT_EQ(versionRow(), std::make_pair(2, 0));
}

TEST_F(SetVersion, ASetMadeBeforeTheJournalGetsItBuiltFromItsBillsWhenOpened)
{
    // A set of version 2 as it was released (finance ledgers, no journal, no journal triggers); a
    // receipt and a transfer stored then.
    const QString file = releasedSet(2);
    ASSERT_FALSE(file.isEmpty());
    db::Connection &old = open(file);
    ASSERT_EQ(versionRow(), std::make_pair(2, 0));
    old.execute("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, BILLMAN, ISSH) "
                "VALUES ('RK.1', 'RK', DATE '2025-03-01', '甲仓', '张三', TRUE)");
    old.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY) VALUES ('RK.1', 1, 'G1', 2.5, 10)");
    old.execute("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, ISSH) VALUES ('DB.1', DATE '2025-03-02', '甲仓', '乙仓', FALSE)");
    old.execute("INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('DB.1', 1, 'G1', 1)");
    EXPECT_FALSE(hasTable(QStringLiteral("MOVEJOURNAL")));

    lztest::RecordingProgressHost progress;
    EXPECT_EQ(shell::BringSetUpToDate(old), 2);
    EXPECT_EQ(versionRow(), std::make_pair(shell::BuiltSetVersion(), 0));
    EXPECT_TRUE(shell::StructureFaults(old).isEmpty());
    // Built under a progress window, one row per posting: the receipt's, the transfer's two.
    EXPECT_EQ(progress.begun(), 1);
    EXPECT_EQ(progress.open(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'RK.1' AND ISSH AND POSTSIGN = 1 AND QTY = 2.5"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'DB.1' AND NOT ISSH"), 2);
    // From now on the triggers keep it.
    old.execute("UPDATE RKBILL_2 SET SPQTY = 4 WHERE BILLCODE = 'RK.1'");
    EXPECT_EQ(count("SELECT QTY FROM MOVEJOURNAL WHERE BILLCODE = 'RK.1'"), 4);
    // Opened again: nothing to do.
    EXPECT_EQ(shell::BringSetUpToDate(old), shell::BuiltSetVersion());
    EXPECT_EQ(progress.begun(), 1);
}

TEST_F(SetVersion, AFailedStepChangesNothingOrIsFinishedByTheNextUpgrade)
{
    // The structure statements of a step are made all or not at all.
    std::vector<SetUpgradeStep> badStructure = kToVersion2;
    badStructure[0].structure << QStringLiteral("ALTER TABLE ZLSPINFO ADD LZ_BAD NOSUCHTYPE");
    db::Connection &a = set(kAtVersion1);
    const std::string failed = refusal(a, badStructure, 2);
    EXPECT_NE(failed.find("从版本 1 升级到版本 2 失败：数据库操作失败"), std::string::npos) << failed;
    EXPECT_EQ(versionRow(), std::make_pair(1, 0));
    EXPECT_FALSE(hasTable(QStringLiteral("LZ_NEWT")));

    // Its data statements fail: the structure is made and recorded as pending, the version stays.
    std::vector<SetUpgradeStep> badData = kToVersion2;
    badData[0].data = {QStringLiteral("INSERT INTO LZ_NEWT (CODE) SELECT NOSUCHCOLUMN FROM ZLUSERINFO")};
    db::Connection &b = set(kAtVersion1);
    EXPECT_NE(refusal(b, badData, 2).find("从版本 1 升级到版本 2 失败"), std::string::npos);
    EXPECT_EQ(versionRow(), std::make_pair(1, 2));
    EXPECT_TRUE(hasTable(QStringLiteral("LZ_NEWT")));
    EXPECT_EQ(shell::ReadSetVersion(b), 1);
    // The next upgrade runs only what is left.
    EXPECT_EQ(shell::BringSetUpToDate(b, kToVersion2, 2), 1);
    EXPECT_EQ(versionRow(), std::make_pair(2, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LZ_NEWT")), 1);
}

TEST_F(SetVersion, AColumnStepAddsTheColumnOnlyWhereTheSetLacksIt)
{
    // The next version adds a column. A set of the version before lacks it; one made of an older
    // version from a template that has it (as tests make them), or one that lost its version row,
    // holds it already, with its values.
    const int next = shell::BuiltSetVersion() + 1;
    std::vector<SetUpgradeStep> steps = shell::SetUpgradeSteps();
    steps.push_back({next,
                     {shell::AddColumnIfMissing(QStringLiteral("ZLSPINFO"), QStringLiteral("LZ_NEWC"),
                                                QStringLiteral("INTEGER DEFAULT 7 NOT NULL"))},
                     {}});
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "holds it" : "lacks it");
        db::Connection &s = set(holds ? QStringList{QStringLiteral("ALTER TABLE ZLSPINFO ADD LZ_NEWC INTEGER DEFAULT 7 NOT NULL"),
                                                    QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, LZ_NEWC) VALUES ('G1', 3)")}
                                      : QStringList{QStringLiteral("INSERT INTO ZLSPINFO (SPCODE) VALUES ('G1')")});
        EXPECT_EQ(refusal(s, steps, next), "(not refused)");
        EXPECT_EQ(versionRow(), std::make_pair(next, 0));
        EXPECT_EQ(count(QStringLiteral("SELECT LZ_NEWC FROM ZLSPINFO WHERE SPCODE = 'G1'")), holds ? 3 : 7);
    }
}

TEST_F(SetVersion, ASetThatLostItsVersionRowIsRefusedUntouched)
{
    // A set of this version whose version row was deleted, or its whole version table: it reads
    // as version 1, but holds what later versions made, so no upgrade step may run on it.
    struct Case
    {
        const char *what;
        QStringList change;
        const char *named;
        bool table;   // the version table is still there
    };
    const Case cases[] = {
        {"row deleted", {QStringLiteral("DELETE FROM ZLDBVERSION")}, "表 ZLDBVERSION 中没有版本记录", true},
        {"table dropped", kVersion1, "缺少表 ZLDBVERSION", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Connection &s = set(c.change);
        const int tables = int(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")));
        const std::string why = refusal(s, shell::SetUpgradeSteps(), shell::BuiltSetVersion());
        EXPECT_EQ(why.rfind("账套的数据结构版本记录已丢失：", 0), 0u) << why;
        for (const char *part : {c.named, "版本 1 以后才有的表", "FINDUE、FINMOVE、FINPARTY", "账套未作任何修改"})
            EXPECT_NE(why.find(part), std::string::npos) << why;
        // Chinese throughout: none of the engine's English.
        EXPECT_EQ(why.find("unsuccessful"), std::string::npos) << why;
        EXPECT_EQ(why.find("violation"), std::string::npos) << why;
        // Untouched: no version row or table made, nothing created.
        EXPECT_EQ(hasTable(QStringLiteral("ZLDBVERSION")), c.table);
        if (c.table)
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZLDBVERSION")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")), tables);
        // The program's own entry refuses it the same way.
        EXPECT_THROW(shell::BringSetUpToDate(s), shell::SetVersionError);
        EXPECT_EQ(hasTable(QStringLiteral("ZLDBVERSION")), c.table);
    }
}

TEST_F(SetVersion, SetsThisProgramCannotUseAreRefusedNamingWhy)
{
    const int built = shell::BuiltSetVersion();
    const QString next = QString::number(built + 1);
    struct Case
    {
        const char *what;
        QStringList change;
        std::vector<std::string> named;   // parts of the message
    };
    const Case cases[] = {
        {"a newer version",
         {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = ") + next,
          QStringLiteral("ALTER TABLE ZLSPINFO ADD SPNEW INTEGER NOT NULL")},
         {"版本为 " + next.toStdString(), "版本 " + std::to_string(built)}},
        {"in the middle of an upgrade to a newer version",
         {QStringLiteral("UPDATE ZLDBVERSION SET PENDINGNO = ") + next},
         {"版本为 " + next.toStdString()}},
        {"a newer template that did not record its version",
         kVersion1 + QStringList{QStringLiteral("ALTER TABLE ZLSPINFO ADD SPNEW INTEGER NOT NULL")},
         {"必填列 ZLSPINFO.SPNEW"}},
        {"an older template without a column",
         kVersion1 + QStringList{QStringLiteral("ALTER TABLE ZLSPINFO DROP SPLOW")},
         {"缺少列 ZLSPINFO.SPLOW"}},
        {"an older template without a table",
         kVersion1 + QStringList{QStringLiteral("DROP TABLE ZLEMPLOYEE")},
         {"缺少表 ZLEMPLOYEE"}},
        {"a version row that makes no sense",
         {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = 0")},
         {"版本记录无效"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Connection &s = set(c.change);
        const std::string why = refusal(s, shell::SetUpgradeSteps(), built);
        for (const std::string &part : c.named)
            EXPECT_NE(why.find(part), std::string::npos) << why;
    }
    // Required columns the program fills itself are no fault: a default, an identity, a value
    // computed by the database.
    db::Connection &fine = set({QStringLiteral("ALTER TABLE ZLSPINFO ADD X1 INTEGER DEFAULT 0 NOT NULL"),
                                QStringLiteral("ALTER TABLE ZLSPINFO ADD X2 INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL"),
                                QStringLiteral("ALTER TABLE ZLSPINFO ADD X3 COMPUTED BY (1)"),
                                QStringLiteral("CREATE TABLE OTHER_T (A INTEGER NOT NULL)")});
    EXPECT_EQ(refusal(fine, shell::SetUpgradeSteps(), built), "(not refused)");
}

// ---- The structures already released ------------------------------------------------------------
//
// tests/db/fixtures/structure-vN holds the scripts that made the template of version N when it
// was released: the schema scripts of db/ of that time, without the seed rows, and from version 3
// on the journal script the build generated. They never change: sets of each are out there. Each
// is built the way the template is, given a few rows, opened through the program's own upgrade,
// and must then have the template's structure and still hold its rows.
namespace {

// One element of the structure: its kind and name ("column ZLSPINFO.SPCODE") and what it is.
using Structure = std::map<QString, QString>;

// A column's or parameter's type from the RDB$FIELDS columns selected by kTypeColumns.
const char *const kTypeColumns =
    "f.RDB$FIELD_TYPE AS FT, COALESCE(f.RDB$FIELD_SUB_TYPE, 0) AS FS, "
    "COALESCE(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) AS FL, COALESCE(f.RDB$FIELD_PRECISION, 0) AS FP, "
    "COALESCE(f.RDB$FIELD_SCALE, 0) AS FC, COALESCE(f.RDB$CHARACTER_SET_ID, -1) AS CS";

QString typeOf(const db::Query &q, int r)
{
    const int type = q.value(r, "FT").asInt32(), sub = q.value(r, "FS").asInt32();
    const int len = q.value(r, "FL").asInt32(), cs = q.value(r, "CS").asInt32();
    QString t;
    switch (type) {
    case 7: case 8: case 16:
        if (sub == 1 || sub == 2)
            return QStringLiteral("%1(%2,%3)").arg(sub == 1 ? "NUMERIC" : "DECIMAL")
                .arg(q.value(r, "FP").asInt32()).arg(-q.value(r, "FC").asInt32());
        return type == 7 ? "SMALLINT" : type == 8 ? "INTEGER" : "BIGINT";
    case 10: return "FLOAT";
    case 27: return "DOUBLE PRECISION";
    case 12: return "DATE";
    case 13: return "TIME";
    case 35: return "TIMESTAMP";
    case 23: return "BOOLEAN";
    case 14: t = QStringLiteral("CHAR(%1)").arg(len); break;
    case 37: t = QStringLiteral("VARCHAR(%1)").arg(len); break;
    case 261: t = QStringLiteral("BLOB SUB_TYPE %1").arg(sub); break;
    default: return QStringLiteral("type %1.%2").arg(type).arg(sub);
    }
    return cs >= 0 ? t + QStringLiteral(" CHARSET %1").arg(cs) : t;
}

QString text(const db::Value &v) { return v.isNull() ? QString() : v.asString().trimmed(); }

// PSQL source: the same text gives the same short mark.
QString sourceMark(const db::Value &v)
{
    return QStringLiteral("source %1").arg(QString::fromLatin1(
        QCryptographicHash::hash(text(v).toUtf8(), QCryptographicHash::Md5).toHex().left(8)));
}

// The tables, columns with their types, indexes, triggers, procedures, sequences and functions of a set, read
// from the system tables. Names the engine made up (RDB$...) are replaced by what they stand for.
Structure structureOf(db::Connection &c)
{
    Structure s;
    {
        db::Query q(c, QStringLiteral(
            "SELECT TRIM(rf.RDB$RELATION_NAME) AS T, TRIM(rf.RDB$FIELD_NAME) AS C, r.RDB$VIEW_BLR IS NOT NULL AS V, "
            "COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) AS NN, COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) AS DF, "
            "f.RDB$COMPUTED_SOURCE AS CP, rf.RDB$IDENTITY_TYPE AS ID, %1 "
            "FROM RDB$RELATION_FIELDS rf JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
            "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(QLatin1String(kTypeColumns)));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString table = q.value(r, "T").asString();
            s[QStringLiteral("table ") + table] = q.value(r, "V").asBool() ? "view" : "table";
            QString what = typeOf(q, r);
            if (q.value(r, "NN").asInt32() == 1)
                what += " NOT NULL";
            if (!q.value(r, "DF").isNull())
                what += ' ' + text(q.value(r, "DF"));
            if (!q.value(r, "CP").isNull())
                what += " COMPUTED " + text(q.value(r, "CP"));
            if (!q.value(r, "ID").isNull())
                what += " IDENTITY";
            s[QStringLiteral("column %1.%2").arg(table, q.value(r, "C").asString())] = what;
        }
    }
    {
        std::map<QString, QStringList> segments;
        db::Query seg(c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) AS I, TRIM(RDB$FIELD_NAME) AS F FROM RDB$INDEX_SEGMENTS "
                                        "ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION"));
        seg.open();
        for (int r = 0; r < seg.recordCount(); ++r)
            segments[seg.value(r, "I").asString()] << seg.value(r, "F").asString();
        db::Query q(c, QStringLiteral(
            "SELECT TRIM(i.RDB$INDEX_NAME) AS I, TRIM(i.RDB$RELATION_NAME) AS T, COALESCE(i.RDB$UNIQUE_FLAG, 0) AS U, "
            "COALESCE(i.RDB$INDEX_TYPE, 0) AS D, COALESCE(i.RDB$INDEX_INACTIVE, 0) AS A, i.RDB$EXPRESSION_SOURCE AS E, "
            "TRIM(i.RDB$FOREIGN_KEY) AS FK, TRIM(k.RDB$RELATION_NAME) AS FT FROM RDB$INDICES i "
            "LEFT JOIN RDB$INDICES k ON k.RDB$INDEX_NAME = i.RDB$FOREIGN_KEY WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString name = q.value(r, "I").asString();
            QString what = QStringLiteral("on %1 (%2)").arg(q.value(r, "T").asString(),
                                                            segments[name].join(QStringLiteral(", ")));
            if (!q.value(r, "E").isNull())
                what += " COMPUTED BY " + text(q.value(r, "E"));
            if (q.value(r, "U").asInt32() == 1)
                what += " UNIQUE";
            if (q.value(r, "D").asInt32() == 1)
                what += " DESCENDING";
            if (q.value(r, "A").asInt32() == 1)
                what += " INACTIVE";
            if (!q.value(r, "FK").isNull())
                what += " REFERENCES " + q.value(r, "FT").asString();
            s[name.startsWith(QLatin1String("RDB$")) ? QStringLiteral("index ") + what : QStringLiteral("index ") + name] =
                what;
        }
    }
    {
        // Triggers of CHECK constraints are the engine's; the constraint's name stands for them.
        db::Query q(c, QStringLiteral(
            "SELECT TRIM(t.RDB$TRIGGER_NAME) AS N, TRIM(t.RDB$RELATION_NAME) AS T, t.RDB$TRIGGER_TYPE AS K, "
            "COALESCE(t.RDB$TRIGGER_SEQUENCE, 0) AS P, COALESCE(t.RDB$TRIGGER_INACTIVE, 0) AS A, t.RDB$TRIGGER_SOURCE AS S, "
            "(SELECT FIRST 1 TRIM(cc.RDB$CONSTRAINT_NAME) FROM RDB$CHECK_CONSTRAINTS cc "
            " WHERE cc.RDB$TRIGGER_NAME = t.RDB$TRIGGER_NAME) AS CK "
            "FROM RDB$TRIGGERS t WHERE COALESCE(t.RDB$SYSTEM_FLAG, 0) IN (0, 3)"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString what = QStringLiteral("on %1 type %2 position %3%4, %5")
                                     .arg(q.value(r, "T").asString())
                                     .arg(q.value(r, "K").asInt())
                                     .arg(q.value(r, "P").asInt32())
                                     .arg(q.value(r, "A").asInt32() == 1 ? " inactive" : "")
                                     .arg(sourceMark(q.value(r, "S")));
            const QString name = q.value(r, "CK").isNull()
                                     ? QStringLiteral("trigger ") + q.value(r, "N").asString()
                                     : QStringLiteral("check %1 type %2").arg(q.value(r, "CK").asString())
                                           .arg(q.value(r, "K").asInt());
            s[name] = what;
        }
    }
    {
        std::map<QString, QStringList> params;
        db::Query p(c, QStringLiteral(
            "SELECT TRIM(pp.RDB$PROCEDURE_NAME) AS N, pp.RDB$PARAMETER_TYPE AS D, TRIM(pp.RDB$PARAMETER_NAME) AS P, %1 "
            "FROM RDB$PROCEDURE_PARAMETERS pp JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = pp.RDB$FIELD_SOURCE "
            "WHERE pp.RDB$PACKAGE_NAME IS NULL AND COALESCE(pp.RDB$SYSTEM_FLAG, 0) = 0 "
            "ORDER BY 1, 2, pp.RDB$PARAMETER_NUMBER")
            .arg(QLatin1String(kTypeColumns)));
        p.open();
        for (int r = 0; r < p.recordCount(); ++r)
            params[p.value(r, "N").asString()] << QStringLiteral("%1%2 %3").arg(
                p.value(r, "D").asInt32() == 1 ? "out " : "", p.value(r, "P").asString(), typeOf(p, r));
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) AS N, RDB$PROCEDURE_SOURCE AS S FROM RDB$PROCEDURES "
                                      "WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString name = q.value(r, "N").asString();
            s[QStringLiteral("procedure ") + name] =
                QStringLiteral("(%1) %2").arg(params[name].join(QStringLiteral(", ")), sourceMark(q.value(r, "S")));
        }
    }
    {
        // Sequences, by name; identity columns' own (system flag 6) go with their columns.
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) AS N, COALESCE(RDB$GENERATOR_INCREMENT, 1) AS I "
                                      "FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            s[QStringLiteral("sequence ") + q.value(r, "N").asString()] =
                QStringLiteral("increment %1").arg(q.value(r, "I").asInt());
    }
    {
        std::map<QString, QStringList> args;
        db::Query a(c, QStringLiteral(
            "SELECT TRIM(fa.RDB$FUNCTION_NAME) AS N, COALESCE(TRIM(fa.RDB$ARGUMENT_NAME), 'returns') AS P, %1 "
            "FROM RDB$FUNCTION_ARGUMENTS fa JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = fa.RDB$FIELD_SOURCE "
            "WHERE fa.RDB$PACKAGE_NAME IS NULL AND COALESCE(fa.RDB$SYSTEM_FLAG, 0) = 0 "
            "ORDER BY 1, fa.RDB$ARGUMENT_POSITION")
            .arg(QLatin1String(kTypeColumns)));
        a.open();
        for (int r = 0; r < a.recordCount(); ++r)
            args[a.value(r, "N").asString()] << a.value(r, "P").asString() + ' ' + typeOf(a, r);
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$FUNCTION_NAME) AS N, RDB$FUNCTION_SOURCE AS S FROM RDB$FUNCTIONS "
                                      "WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString name = q.value(r, "N").asString();
            s[QStringLiteral("function ") + name] =
                QStringLiteral("(%1) %2").arg(args[name].join(QStringLiteral(", ")), sourceMark(q.value(r, "S")));
        }
    }
    return s;
}

// What `set` has otherwise than `wanted`, one line per element, by name.
QStringList structureDifferences(const Structure &wanted, const Structure &set)
{
    QStringList out;
    for (const auto &[name, what] : wanted) {
        const auto it = set.find(name);
        if (it == set.end())
            out << QStringLiteral("missing %1: %2").arg(name, what);
        else if (it->second != what)
            out << QStringLiteral("%1 differs: template %2, set %3").arg(name, what, it->second);
    }
    for (const auto &[name, what] : set)
        if (!wanted.count(name))
            out << QStringLiteral("not in the template %1: %2").arg(name, what);
    return out;
}

// The rows of `table` as text, sorted, with the values of `columns` (all of them when empty).
QStringList rowsOf(db::Connection &c, const QString &table, QStringList *columns)
{
    db::Query q(c, QStringLiteral("SELECT * FROM ") + table);
    q.open();
    if (columns->isEmpty())
        *columns = q.fieldNames();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList values;
        for (const QString &col : std::as_const(*columns)) {
            const db::Value v = q.value(r, col);
            values << col + '=' + (v.isNull() ? QStringLiteral("null") : v.asString());
        }
        rows << values.join(QStringLiteral(", "));
    }
    rows.sort();
    return rows;
}

// A goods, a partner and an approved sales delivery with two lines, in SQL valid for a set of
// each version from the key on, up to the next key: a version that changes these tables adds its
// own rows here.
const std::map<int, QStringList> kRows = {
    {1,
     {QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, SPINPRICE, SPOUTPRICE, SPSTATE) "
                     "VALUES ('G1', '六角螺栓', '个', 1.5, 2.25, TRUE)"),
      QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY) VALUES ('C1', '甲公司', TRUE, 22.5)"),
      QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, CKNAME, BILLMAN, BILLQTY, "
                     "BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH) VALUES ('XS.1', 'XS', DATE '2025-03-01', 'C1', "
                     "'甲公司', '甲仓', '张三', 10, 22.5, 0, 22.5, 10, TRUE)"),
      QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, SPMONEY) "
                     "VALUES ('XS.1', 1, 'G1', '六角螺栓', '个', 6, 2.25, 13.5)"),
      QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, SPMONEY) "
                     "VALUES ('XS.1', 2, 'G1', '六角螺栓', '个', 4, 2.25, 9)")}},
};

struct Released
{
    int version;
    bool recorded;   // the version table was made (false: a set of before it was recorded)
};

} // namespace

TEST_F(SetVersion, EveryReleasedStructureIsBroughtToTheTemplatesKeepingItsRows)
{
    // Every version this program upgrades from, and the sets of version 1 that record none.
    std::vector<Released> released;
    for (int v = 1; v <= shell::BuiltSetVersion(); ++v) {
        released.push_back({v, true});
        if (v == 1)
            released.push_back({v, false});
    }
    const Structure wanted = structureOf(set());
    ASSERT_GT(wanted.size(), 100u);
    const QStringList wantedTree = treeRows(*m_conn);
    lztest::RecordingProgressHost progress;

    for (const Released &c : released) {
        SCOPED_TRACE(QStringLiteral("version %1%2").arg(c.version).arg(c.recorded ? "" : " not recorded").toStdString());
        // Built as the template is, by the template builder, from the scripts of that release.
        const QString file = releasedSet(c.version);
        ASSERT_FALSE(file.isEmpty());

        db::ConnectParams p;
        p.database = file;
        db::Connection s;
        s.open(p);
        if (!c.recorded)
            s.execute(QStringLiteral("DROP TABLE ZLDBVERSION"));
        const QStringList &rows = std::prev(kRows.upper_bound(c.version))->second;
        for (const QString &sql : rows)
            s.execute(sql);
        std::map<QString, std::pair<QStringList, QStringList>> before;   // table: its columns, its rows
        static const QRegularExpression insert(QStringLiteral("^INSERT INTO (\\w+)"));
        for (const QString &sql : rows) {
            const QString table = insert.match(sql).captured(1);
            if (!before.count(table)) {
                QStringList columns;
                const QStringList kept = rowsOf(s, table, &columns);
                before[table] = {columns, kept};
            }
        }
        ASSERT_EQ(shell::ReadSetVersion(s), c.version);
        const std::map<int, int> clerkBefore = rightsOf(s, QStringLiteral("clerk"));
        ASSERT_FALSE(clerkBefore.empty()) << "the fixture's restricted operator";

        // Opened as the program opens a set.
        try {
            EXPECT_EQ(shell::BringSetUpToDate(s), c.version);
        } catch (const shell::SetVersionError &e) {
            ADD_FAILURE() << "refused: " << e.message().toStdString();
        }
        EXPECT_EQ(shell::ReadSetVersion(s), shell::BuiltSetVersion());
        EXPECT_EQ(shell::StructureFaults(s).toStdString(), "");
        const QStringList differences = structureDifferences(wanted, structureOf(s));
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();

        for (auto &[table, kept] : before) {
            SCOPED_TRACE(table.toStdString());
            EXPECT_EQ(rowsOf(s, table, &kept.first), kept.second);
        }
        // The template's rights tree; the restricted operator keeps what he was given and gets
        // every module that came with the update not granted; the administrator gets no rows.
        EXPECT_EQ(treeRows(s), wantedTree);
        const std::map<int, int> clerk = rightsOf(s, QStringLiteral("clerk"));
        EXPECT_EQ(clerk.size(), size_t(wantedTree.size()));
        for (const shell::RightsModule &m : shell::TemplateRightsTree()) {
            const auto had = clerkBefore.find(m.mainKey);
            const auto has = clerk.find(m.mainKey);
            ASSERT_NE(has, clerk.end()) << m.mainKey;
            EXPECT_EQ(has->second, had == clerkBefore.end() ? 0 : had->second) << m.mainKey;
        }
        EXPECT_TRUE(rightsOf(s, QStringLiteral("admin")).empty());
        // The fixtures keep no print templates: every kind gets its ready ones.
        EXPECT_EQ(reportRows(s), readyRows([](const shell::ReadyTemplate &) { return true; }));
        // What the upgrade made from them: the bill's lines in the journal and, where the chain
        // made the finance ledgers, its amount due.
        EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'XS.1' AND ISSH AND POSTSIGN = -1").asInt(), 2);
        if (c.version < 2) {
            EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM FINDUE WHERE BILLCODE = 'XS.1' AND KIND = 1 AND YSMONEY = 22.5")
                          .asInt(),
                      1);
        }
        s.close();
    }
}

TEST_F(SetVersion, ASequenceOfTheTemplateThatASetLacksIsFound)
{
    // A sequence added to the scripts of db/ without an upgrade step: the template has it, a set
    // brought up to date through the chain does not. The program refuses such a set, and the
    // comparison of the released structures names it.
    db::Connection &plain = set();
    const Structure before = structureOf(plain);
    const QStringList withNew = shell::TemplateSequences() + QStringList{QStringLiteral("LZ_NEWSEQ")};
    const QString faults = shell::StructureFaults(plain, shell::TemplateColumns(), withNew);
    EXPECT_NE(faults.indexOf(QStringLiteral("缺少序列 LZ_NEWSEQ")), -1) << faults.toStdString();

    plain.execute(QStringLiteral("CREATE SEQUENCE LZ_NEWSEQ"));
    EXPECT_EQ(shell::StructureFaults(plain, shell::TemplateColumns(), withNew).toStdString(), "");
    EXPECT_EQ(structureDifferences(structureOf(plain), before),
              QStringList{QStringLiteral("missing sequence LZ_NEWSEQ: increment 1")});
}

TEST_F(SetVersion, AModuleAnUpdateAddsReachesTheSetShutToEveryRestrictedOperator)
{
    // A set in use: a clerk who may use the sales deliveries and all their buttons, whose row for
    // the audit button was never made, and the administrator.
    db::Connection &s = set(
        {QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('clerk', '王五', 1)"),
         QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP) "
                        "SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, "
                        "IIF(MAINKEY IN (4, 402) OR UPKEY = 402, 1, 0) FROM ZLFUNMODULE"),
         QStringLiteral("DELETE FROM ZLUSERMODULE WHERE USERCODE = 'clerk' AND MAINKEY = 40207")});
    const std::map<int, int> before = rightsOf(s, QStringLiteral("clerk"));

    // The update's tree: the template's and a new kind's list under 销售管理 with its audit
    // buttons and its line report.
    std::vector<shell::RightsModule> tree = shell::TemplateRightsTree();
    const std::vector<shell::RightsModule> added = {
        {499, 4, QStringLiteral("mmSXYP"), QStringLiteral("销售样品管理"), 1},
        {49901, 499, QStringLiteral("btnSh"), QStringLiteral("审核"), 0},
        {49902, 499, QStringLiteral("btnNoSh"), QStringLiteral("去审"), 0},
        {49990, 499, QStringLiteral("mmSXYPDetail"), QStringLiteral("销售样品明细表"), 0},
    };
    for (const shell::RightsModule &m : added) {
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE WHERE MAINKEY = %1").arg(m.mainKey)), 0);
        tree.push_back(m);
    }
    std::map<int, QString> byKey;   // the set's rows and the new ones, in the order treeRows gives
    const QStringList had = treeRows(s);
    for (const QString &row : had)
        byKey[row.section(QLatin1Char(' '), 0, 0).toInt()] = row;
    for (const shell::RightsModule &m : added)
        byKey[m.mainKey] = QStringLiteral("%1 %2 %3 %4 %5").arg(m.mainKey).arg(m.upKey).arg(m.enName, m.chName).arg(m.ifForm);
    QStringList wantedTree;
    for (const auto &[key, row] : byKey)
        wantedTree << row;

    // The new modules, the clerk's rows for them and for the audit button he lacked.
    EXPECT_EQ(shell::SyncRightsTree(s, tree), 4 + 4 + 1);
    EXPECT_EQ(treeRows(s), wantedTree);
    const std::map<int, int> after = rightsOf(s, QStringLiteral("clerk"));
    EXPECT_EQ(after.size(), size_t(wantedTree.size()));
    for (const auto &[key, canPop] : after) {
        const auto had = before.find(key);
        EXPECT_EQ(canPop, had == before.end() ? 0 : had->second) << key;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE = 'admin'")), 0);

    // Done once: what the administrator grants afterwards stays.
    s.execute(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk' AND MAINKEY = 499"));
    EXPECT_EQ(shell::SyncRightsTree(s, tree), 0);
    EXPECT_EQ(rightsOf(s, QStringLiteral("clerk"))[499], 1);
    // The program's own entry brings the template's tree and leaves the rest alone.
    EXPECT_EQ(shell::BringSetUpToDate(s), shell::BuiltSetVersion());
    EXPECT_EQ(treeRows(s), wantedTree);
}

TEST_F(SetVersion, APrintKindsReadyTemplatesReachASetThatHasNoneOfThatKind)
{
    // A set in use: the delivery kind's template and both label templates gone (as a kind that an
    // update adds is missing from every set); the receipt's template edited and renamed by the
    // shop; the sales return's only template hidden; the purchase return's deleted and its ready
    // template's name given to the purchase receipt's template.
    const QByteArray edited("<edited by the shop/>");
    db::Connection &s = set({QStringLiteral("DELETE FROM REPORTS WHERE TYPE IN (%1, %2)").arg(int(btSXCH)).arg(int(btBarCodeBySn)),
                             QStringLiteral("UPDATE REPORTS SET ISVISIBLE = FALSE WHERE TYPE = %1").arg(int(btSXTH)),
                             QStringLiteral("DELETE FROM REPORTS WHERE TYPE = %1").arg(int(btCKTH))});
    s.execute(QStringLiteral("UPDATE REPORTS SET REPORTNAME = :n, REPORTOBJ = :b WHERE TYPE = :t"),
              {{QStringLiteral("n"), db::Value(QStringLiteral("本店收款单"))},
               {QStringLiteral("b"), db::Value(edited)},
               {QStringLiteral("t"), db::Value(int(btSXSK))}});
    s.execute(QStringLiteral("UPDATE REPORTS SET REPORTNAME = :n WHERE TYPE = :t"),
              {{QStringLiteral("n"), db::Value(QStringLiteral("采购退货单"))}, {QStringLiteral("t"), db::Value(int(btCKJH))}});
    const QString lost = QStringLiteral("WHERE TYPE IN (%1, %2)").arg(int(btSXCH)).arg(int(btBarCodeBySn));
    const QString kept = QStringLiteral("WHERE TYPE NOT IN (%1, %2)").arg(int(btSXCH)).arg(int(btBarCodeBySn));
    const std::string keptBefore = reportRows(s, kept);
    const auto lostKinds = [](const shell::ReadyTemplate &r) { return r.kind == btSXCH || r.kind == btBarCodeBySn; };
    ASSERT_EQ(QString::fromStdString(readyRows(lostKinds)).count(QLatin1Char('\n')), 2);

    // Entered: the kinds without any template get their ready ones; the others keep theirs as
    // the shop left them, and a ready template whose name a template of the set has stays out.
    EXPECT_EQ(shell::BringSetUpToDate(s), shell::BuiltSetVersion());
    EXPECT_EQ(reportRows(s, lost), readyRows(lostKinds));
    EXPECT_EQ(reportRows(s, kept), keptBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE TYPE = %1").arg(int(btCKTH))), 0);
    db::Query q(s, QStringLiteral("SELECT TRIM(REPORTNAME), REPORTOBJ FROM REPORTS WHERE TYPE = %1").arg(int(btSXSK)));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(0, 0).asString().toStdString(), "本店收款单");
    EXPECT_EQ(q.value(0, 1).asBytes().toStdString(), edited.toStdString());

    // Done once; a kind whose templates are deleted later gets them back at the next entry.
    EXPECT_EQ(shell::SyncRightsTree(s, shell::TemplateRightsTree(), shell::TemplateReports()), 0);
    s.execute(QStringLiteral("DELETE FROM REPORTS WHERE TYPE = %1").arg(int(btSXCH)));
    EXPECT_EQ(shell::SyncRightsTree(s, shell::TemplateRightsTree(), shell::TemplateReports()), 1);
    EXPECT_EQ(reportRows(s, lost), readyRows(lostKinds));
}

TEST_F(SetVersion, WhatAnUpdateBringsIsWrittenAllOrNothing)
{
    // A set that lacks a window with its buttons, a restricted operator's rows and a kind's
    // template; the last of the update's templates cannot be stored (its name is longer than the
    // column).
    db::Connection &s = set({QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('clerk', '王五', 1)"),
                             QStringLiteral("DELETE FROM ZLFUNMODULE WHERE MAINKEY = 402 OR UPKEY = 402"),
                             QStringLiteral("DELETE FROM REPORTS WHERE TYPE = %1").arg(int(btSXCH))});
    std::vector<shell::ReadyTemplate> reports = shell::TemplateReports();
    reports.push_back({BillTypeCount, QString(600, QChar(0x957F)), true, 1, QByteArray("<new kind/>")});
    const std::string tree = treeRows(s).join(QLatin1Char('\n')).toStdString();
    const std::string templates = reportRows(s);

    std::string why = "(not refused)";
    try {
        shell::SyncRightsTree(s, shell::TemplateRightsTree(), reports);
    } catch (const shell::SetVersionError &e) {
        why = e.message().toStdString();
    }
    EXPECT_EQ(why.rfind("账套的权限目录和报表格式更新失败：", 0), 0u) << why;
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(QString::fromStdString(why))) << why;
    EXPECT_EQ(treeRows(s).join(QLatin1Char('\n')).toStdString(), tree);
    EXPECT_TRUE(rightsOf(s, QStringLiteral("clerk")).empty());
    EXPECT_EQ(reportRows(s), templates);

    // The program's own rows go in whole.
    EXPECT_GT(shell::SyncRightsTree(s, shell::TemplateRightsTree(), shell::TemplateReports()), 0);
    EXPECT_EQ(rightsOf(s, QStringLiteral("clerk")).size(), shell::TemplateRightsTree().size());
}

TEST_F(SetVersion, WorkstationsEnteringAnUpdatedSetTogetherAllEnter)
{
    // Stand-alone: connections of one process.
    db::ConnectParams p;
    p.database = env.makeAccountSet(QStringLiteral("TOGETHER"));
    const QStringList problems = enterTogether(p, 30);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(SetVersion, WorkstationsEnteringAnUpdatedSetTogetherOverTheLanAllEnter)
{
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "no private Firebird server: " << why.toStdString();
    const QStringList problems = enterTogether(lztest::ServeAccountSet(*server, env, QStringLiteral("TOGETHER")), 30);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// Workstations started together after an update that changed the journal's code, or on a set of
// a released structure, eight and sixteen at a time: one at a time does the work, the others wait
// for it and find it done.
TEST_F(SetVersion, WorkstationsEnteringASetAnUpdateChangedTogetherAllEnter)
{
    // Stand-alone: connections of one process.
    set();
    int waited = 0;
    for (const Together &c : kTogether) {
        SCOPED_TRACE(togetherTrace(c));
        const QStringList problems = enterChangedTogether(c, [this](const QString &name, const QString &file) {
            db::ConnectParams p;
            p.database = file.isEmpty() ? env.makeAccountSet(name) : file;
            return p;
        }, &waited);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    // They met: some waited for another's turn.
    EXPECT_GT(waited, 0);
}

TEST_F(SetVersion, WorkstationsEnteringASetAnUpdateChangedTogetherOverTheLanAllEnter)
{
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "no private Firebird server: " << why.toStdString();
    set();
    int waited = 0;
    for (const Together &c : kTogether) {
        SCOPED_TRACE(togetherTrace(c));
        const QStringList problems = enterChangedTogether(c, [&](const QString &name, const QString &file) {
            db::ConnectParams p = lztest::ServeAccountSet(*server, env, name);
            if (!file.isEmpty() && !(QFile::remove(p.database) && QFile::copy(file, p.database) &&
                                     lztest::GiveToServer(p.database)))
                ADD_FAILURE() << "cannot serve " << file.toStdString();
            return p;
        }, &waited);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    EXPECT_GT(waited, 0);
}

TEST_F(SetVersion, AWaitForTheSetsTurnEndsAndASetThatNeedsNothingTakesNone)
{
    // A workstation holds the turn of a set whose journal is an earlier release's, and is stuck
    // at it (its connection keeps the turn as long as it lives).
    db::ConnectParams p;
    p.database = env.makeAccountSet(QStringLiteral("STUCK"));
    {
        db::Connection office;
        office.open(p);
        makeUpdated(office, Left::EarlierJournal);
    }
    const int limit = shell::SetTurnWaitLimit(2000);
    ThreadProgress progress;
    db::Connection holder, station;
    holder.open(p);
    station.open(p);
    std::optional<shell::SetTurn> stuck(std::in_place, holder);

    // Another entry waits, telling its operator why, and gives up with words he can act on.
    std::string why = "(not refused)";
    try {
        shell::BringSetUpToDate(station);
    } catch (const shell::SetVersionError &e) {
        why = e.message().toStdString();
    }
    EXPECT_EQ(why, "其他工作站正在更新该账套，等待多时仍未完成。本工作站没有修改该账套，请在那台工作站完成更新后再进入该账套。");
    EXPECT_EQ(progress.lastWait().toStdString(), "其他工作站正在更新该账套，请稍候...");
    EXPECT_FALSE(journal::JournalIsCurrent(station));

    // Once the holder is gone, the entry goes through.
    stuck.reset();
    EXPECT_NO_THROW(shell::BringSetUpToDate(station));
    EXPECT_TRUE(journal::JournalIsCurrent(station));

    // A set that needs nothing is entered while another holds its turn: it takes none.
    const int waits = progress.waited();
    stuck.emplace(holder);
    EXPECT_NO_THROW(shell::BringSetUpToDate(station));
    EXPECT_EQ(progress.waited(), waits);
    stuck.reset();
    shell::SetTurnWaitLimit(limit);
}

// ---- The released fixtures are as they were released --------------------------------------------
//
// A fixture is a copy of what sets out there were made from: once released it never changes, not
// even to "fix" it, or the chain would be checked against a structure no set has. A release adds a
// folder and its lines here; a checksum that no longer matches means a released fixture was
// edited, and the edit is to be undone, never the checksum changed.
namespace {

const std::map<QString, QString> kReleasedFixtures = {
    {"structure-v1/10_schema_core.sql", "e920d5487c5fc2b3870fca3821857b2c10edbf855f6661c8de8e0b36dc7a04b6"},
    {"structure-v1/20_schema_masterdata.sql", "ea6033d5612845fa842e1fb80e8021b5b9add68f4c5412498615d21ddb8a7f78"},
    {"structure-v1/30_schema_inventory.sql", "ba4a14ceb6251d393b25bead1e31f8fb309038e3ad2d8a04b51dc47b8284ad8d"},
    {"structure-v1/40_schema_trade.sql", "bd78b77cdc067d135ba058e4a456529407a6be7b15f0ee29d69439c5a6a7bad4"},
    {"structure-v1/50_schema_production.sql", "bebeba1930c8f3a9c7badda8fce3d427b365c91861519ef01fac74294e6b415e"},
    {"structure-v1/60_schema_finance.sql", "07e173518ae0d7037c8849463b6b305d9a20bace728b0324b17729d0c855c69d"},
    {"structure-v1/75_operators.sql", "6eb62508754533668f8c517fbed557268290f85d8aafe5550449b10fcbb33e00"},
    {"structure-v1/90_structure_version.sql", "5d29246c29cd69f4f6cda0fe8a43b94d860c76092d05b4015d8d5c18c847b440"},
    {"structure-v2/10_schema_core.sql", "e920d5487c5fc2b3870fca3821857b2c10edbf855f6661c8de8e0b36dc7a04b6"},
    {"structure-v2/20_schema_masterdata.sql", "ea6033d5612845fa842e1fb80e8021b5b9add68f4c5412498615d21ddb8a7f78"},
    {"structure-v2/30_schema_inventory.sql", "ba4a14ceb6251d393b25bead1e31f8fb309038e3ad2d8a04b51dc47b8284ad8d"},
    {"structure-v2/40_schema_trade.sql", "bd78b77cdc067d135ba058e4a456529407a6be7b15f0ee29d69439c5a6a7bad4"},
    {"structure-v2/50_schema_production.sql", "bebeba1930c8f3a9c7badda8fce3d427b365c91861519ef01fac74294e6b415e"},
    {"structure-v2/60_schema_finance.sql", "648fdc0aa3689ff559c17f22ca06eaeff3705daff60652833ab53964e87cd75d"},
    {"structure-v2/75_operators.sql", "6eb62508754533668f8c517fbed557268290f85d8aafe5550449b10fcbb33e00"},
    {"structure-v2/90_structure_version.sql", "311a9177d44a5778bb0c6912b988e487692fe1471e87c7f6114c4c764bdf80bf"},
    {"structure-v3/10_schema_core.sql", "e920d5487c5fc2b3870fca3821857b2c10edbf855f6661c8de8e0b36dc7a04b6"},
    {"structure-v3/20_schema_masterdata.sql", "ea6033d5612845fa842e1fb80e8021b5b9add68f4c5412498615d21ddb8a7f78"},
    {"structure-v3/30_schema_inventory.sql", "ba4a14ceb6251d393b25bead1e31f8fb309038e3ad2d8a04b51dc47b8284ad8d"},
    {"structure-v3/40_schema_trade.sql", "bd78b77cdc067d135ba058e4a456529407a6be7b15f0ee29d69439c5a6a7bad4"},
    {"structure-v3/50_schema_production.sql", "bebeba1930c8f3a9c7badda8fce3d427b365c91861519ef01fac74294e6b415e"},
    {"structure-v3/60_schema_finance.sql", "648fdc0aa3689ff559c17f22ca06eaeff3705daff60652833ab53964e87cd75d"},
    {"structure-v3/75_operators.sql", "6eb62508754533668f8c517fbed557268290f85d8aafe5550449b10fcbb33e00"},
    {"structure-v3/80_journal.sql", "9b152352f826381416207f13a71c82901ee5e6673192a8d982f198e9782b5359"},
    {"structure-v3/90_structure_version.sql", "774ff9a39020681256b82ef924b9a4637e1305397380d44fee922a0e71117d1c"},
};

} // namespace

TEST_F(SetVersion, TheReleasedFixturesNeverChange)
{
    const QDir root(QStringLiteral(LZ_SOURCE_DIR "/tests/db/fixtures"));
    std::map<QString, QString> found;
    for (const QString &dir : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString &f : QDir(root.filePath(dir)).entryList(QDir::Files, QDir::Name)) {
            QFile file(root.filePath(dir + QLatin1Char('/') + f));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
            found[dir + QLatin1Char('/') + f] =
                QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
    for (const auto &[file, sum] : kReleasedFixtures) {
        const auto it = found.find(file);
        if (it == found.end())
            ADD_FAILURE() << "released fixture " << file.toStdString() << " is missing";
        else
            EXPECT_EQ(it->second.toStdString(), sum.toStdString())
                << "released fixture " << file.toStdString() << " was changed";
    }
    // A new folder is a new release: its files are recorded above with it.
    for (const auto &[file, sum] : found)
        EXPECT_TRUE(kReleasedFixtures.count(file)) << file.toStdString() << " is not recorded as released";
}
