// A stand-alone set whose structure is upgraded when it is entered comes through the program
// being killed at any moment of the upgrade: inside each structure step, while the set is copied,
// and right after the upgraded copy took the set's name. Each kill leaves the set as it was or
// upgraded, and the next start and entry finish the upgrade with the set's rows intact, a set
// reached through a link as well (its entry ends the backup mode a killed copy left). A set
// that needs no structure change is entered without a copy; one that is refused stays as it was.
// The upgrade asks for the room it takes, and a disk that fills on the way leaves the set as it
// was, said in words of disk space. The chain run in place, as a server runs it, comes through
// the engine dying inside a step, and again while the next entry clears what that left: the entry
// after finishes it, and the set takes further structure changes.
#include "db/TemplateBuilder.h"
#include "support/DmCase.h"
#include "core/SysSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/SetUpgradeCopy.h"
#include "shell/SetVersion.h"
#include "shell/Unit_MultiDB.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <iostream>
#include <optional>
#include <sys/stat.h>

namespace {

const QString kSet = QStringLiteral("门店");

db::ConnectParams embedded(const QString &file)
{
    db::ConnectParams p;
    p.database = file;
    return p;
}

// A goods, a supplier and an audited purchase receipt of two lines: columns every released
// structure has.
const QStringList kRows = {
    QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, SPINPRICE) VALUES ('G7', '平垫圈', '包', 3.5)"),
    QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YFMONEY) VALUES ('S7', '乙厂', TRUE, 35)"),
    QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, CKNAME, BILLMAN, BILLQTY, "
                   "BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH) VALUES ('JH.7', 'JH', DATE '2025-04-02', 'S7', "
                   "'乙厂', '甲仓', '李四', 10, 35, 0, 35, 0, TRUE)"),
    QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) "
                   "VALUES ('JH.7', 1, 'G7', '平垫圈', 4, 3.5, 14)"),
    QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) "
                   "VALUES ('JH.7', 2, 'G7', '平垫圈', 6, 3.5, 21)"),
};

// Those rows as the set holds them.
QStringList rowsOf(db::Connection &c)
{
    QStringList rows;
    for (const char *sql : {"SELECT SPCODE || SPNAME || SPDW || SPINPRICE FROM ZLSPINFO",
                            "SELECT CUSCODE || CUSNAME || YFMONEY FROM ZLCUSTOM",
                            "SELECT BILLCODE || BILLTYPE || DDATE || CUSCODE || BILLMONEY || ISSH FROM BUSBILL",
                            "SELECT BILLCODE || SH || SPCODE || SPQTY || SPMONEY FROM BUSBILL_2 ORDER BY SH"}) {
        db::Query q(c, QString::fromLatin1(sql));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            rows << q.value(r, 0).asString();
    }
    return rows;
}

ino_t inodeOf(const QString &file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

class UpgradeKill : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(true);
        DBType = kDBTypeLocal;
        ASSERT_TRUE(built.isValid());
        db::Connection catalogue;
        catalogue.open(embedded(app->dataDir() + shell::kCatalogueFile));
        catalogue.execute(QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD) VALUES (:n, CURRENT_DATE, '847')"),
                          {{QStringLiteral("n"), db::Value(kSet)}});
        catalogue.close();
    }
    void TearDown() override { endEnv(); }

    QString setFile() const { return app->dataDir() + kSet + shell::kSetFileSuffix; }

    // The set as a release of structure `version` made it (tests/db/fixtures; version 1 also
    // without the version table, as sets made before it was recorded are), with kRows, in place
    // of the set. Returns its rows.
    QStringList placeReleasedSet(int version, bool recorded = true, const QStringList &more = {})
    {
        // This program's own structure is its template's.
        const QString file = version == shell::BuiltSetVersion()
                                 ? app->dataDir() + shell::kTemplateFile
                                 : built.filePath(QStringLiteral("structure-v%1.FDB").arg(version));
        if (!QFile::exists(file)) {
            const QDir fixture(lztest::sourceDir() + QStringLiteral("tests/db/fixtures/structure-v%1").arg(version));
            QStringList args{file};
            for (const QString &f : fixture.entryList({QStringLiteral("[0-9][0-9]_*.sql")}, QDir::Files, QDir::Name))
                args << fixture.filePath(f);
            QString err;
            EXPECT_EQ(dbtest::runBuilder(args, &err), 0) << err.toStdString();
        }
        QFile::remove(setFile());
        EXPECT_TRUE(QFile::copy(file, setFile()));
        QFile::setPermissions(setFile(), QFile::ReadOwner | QFile::WriteOwner);
        db::Connection c;
        c.open(embedded(setFile()));
        if (!recorded)
            c.execute(QStringLiteral("DROP TABLE ZLDBVERSION"));
        for (const QString &sql : kRows + more)
            c.execute(sql);
        const QStringList rows = rowsOf(c);
        EXPECT_GE(rows.size(), 5);
        c.close();
        return rows;
    }

    // Runs the program entering the set with `point` (see the worker): what it printed, or
    // nothing when it was killed; false when it did not end.
    bool runWorker(const QString &point, std::optional<QString> *said)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(LZ_BUILD_DIR "/tests/lz_upgrade_worker"), {app->path(), setFile(), point});
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the worker did not end";
            return false;
        }
        *said = p.exitStatus() == QProcess::NormalExit ? std::optional<QString>(QString::fromUtf8(p.readAll()).trimmed())
                                                       : std::nullopt;
        return true;
    }

    // Runs the program entering the set, to be killed at `point` (see the worker); false when
    // it did not end or, unless `mayFinish`, ended without being killed.
    bool killedAt(const QString &point, bool mayFinish = false)
    {
        std::optional<QString> said;
        if (!runWorker(point, &said))
            return false;
        if (said && !mayFinish) {
            ADD_FAILURE() << "the kill point was never reached; the worker said: " << said->toStdString();
            return false;
        }
        return true;
    }

    // The set as a file in another folder, named in the data directory by a link; returns the
    // file.
    QString linkFromElsewhere()
    {
        const QString target = elsewhere.filePath(kSet + shell::kSetFileSuffix);
        QFile::remove(target);
        EXPECT_TRUE(QFile::rename(setFile(), target));
        EXPECT_TRUE(QFile::link(target, setFile()));
        return target;
    }

    // The set's version and its number of tables.
    std::pair<int, int64_t> versionNow()
    {
        db::Connection c;
        c.open(embedded(setFile()));
        const std::pair<int, int64_t> v{shell::ReadSetVersion(c),
                                        c.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")).asInt()};
        c.close();
        return v;
    }

    // The next start of the program and its entry through the account-set manager; the
    // messages it showed when it refused.
    QString enter()
    {
        TfrmSelectDB manager;   // the start: what a killed program left behind goes
        manager.DBGridEh1->selectRow(0);
        msgs->clear();
        manager.btnLoginClick();
        return manager.CanLogin() ? QString() : msgs->texts().join(QLatin1Char('|'));
    }

    // The set entered after a kill is whole, of this program's structure and holds its rows;
    // nothing is left beside it.
    void expectEnteredWhole(const QStringList &rows, bool fromVersion1)
    {
        const QString refused = enter();
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        expectWhole(rows, fromVersion1);
    }

    // The same for the next entry of a set upgraded in place, as a server's are.
    void expectEnteredWholeInPlace(const QStringList &rows, bool fromVersion1)
    {
        QString refused;
        try {
            shell::BringSetUpToDate(embedded(setFile()));
        } catch (const OperatorError &e) {
            refused = e.message();
        } catch (const db::Error &e) {
            refused = e.operatorText();
        }
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        expectWhole(rows, fromVersion1);
    }

    void expectWhole(const QStringList &rows, bool fromVersion1)
    {
        {
            db::Connection c;
            c.open(embedded(setFile()));
            EXPECT_EQ(shell::ReadSetVersion(c), shell::BuiltSetVersion());
            EXPECT_EQ(shell::StructureFaults(c).toStdString(), "");
            EXPECT_EQ(rowsOf(c), rows);
            EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'JH.7'")).asInt(), 2);
            // The data step of the finance ledgers, from the sets that had none.
            EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM FINDUE WHERE BILLCODE = 'JH.7' AND KIND = 4 "
                                              "AND YSMONEY = 35")).asInt(),
                      fromVersion1 ? 1 : 0);
            // What the stranded sets could no longer do: a further structure change, a table with a
            // key among it.
            EXPECT_NO_THROW(c.execute(QStringLiteral("CREATE INDEX IX_LZ_PROBE ON ZLSPINFO (SPNAME)")));
            EXPECT_NO_THROW(c.execute(QStringLiteral("DROP INDEX IX_LZ_PROBE")));
            EXPECT_NO_THROW(c.execute(QStringLiteral("CREATE TABLE LZ_PROBE (ID INTEGER NOT NULL, "
                                                     "CONSTRAINT PK_LZ_PROBE PRIMARY KEY (ID))")));
            EXPECT_NO_THROW(c.execute(QStringLiteral("DROP TABLE LZ_PROBE")));
            c.close();
        }
        EXPECT_NO_THROW(shell::ValidateDatabaseFile(setFile()));
        QStringList left = QDir(app->dataDir()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList wanted{kSet + shell::kSetFileSuffix, shell::kCatalogueFile, shell::kTemplateFile};
        wanted.sort();
        EXPECT_EQ(left, wanted) << left.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(app->path() + QStringLiteral(".lzscratch")));
    }

    QTemporaryDir built;   // the released structures, built once per test
    QTemporaryDir elsewhere;   // where a link in the data directory points
};

// Whether the database file's header says it is in backup mode (ALTER DATABASE BEGIN BACKUP).
bool inBackupMode(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64);
    return head.size() == 64 && ((quint8(head[42]) | (quint8(head[43]) << 8)) & 0x0C00) != 0;
}

// Rows enough that a copy takes a while: 32 MB.
const QStringList kBulk = {
    QStringLiteral("CREATE TABLE LZ_BULK (ID INTEGER, S VARCHAR(4000) CHARACTER SET OCTETS)"),
    QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 8192) DO BEGIN "
                   "INSERT INTO LZ_BULK (ID, S) VALUES (:I, RPAD(GEN_UUID(), 4000, GEN_UUID())); I = I + 1; END END")};

// Audited sales of `heads` bills of `lines` lines each, over 5,000 goods and 3,000 customers,
// their codes as the program makes them: rows that the upgrade's journal and ledgers are
// rebuilt from.
QStringList salesBills(int heads, int lines)
{
    return {QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE C VARCHAR(50); BEGIN "
                           "WHILE (I < %1) DO BEGIN C = 'XS.20250402-' || LPAD(I, 5, '0'); "
                           "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, CKNAME, BILLMAN, BILLQTY, "
                           "BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH) VALUES (:C, 'XS', DATE '2025-04-02', "
                           "'C' || MOD(:I, 3000), '客户' || MOD(:I, 3000), '甲仓', '李四', 10, 35, 0, 35, 0, TRUE); J = 1; "
                           "WHILE (J <= %2) DO BEGIN INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, "
                           "SPMONEY) VALUES (:C, :J, 'G' || MOD(:I * 7 + :J, 5000), '平垫圈', 4, 3.5, 14); J = J + 1; END "
                           "I = I + 1; END END")
                .arg(heads)
                .arg(lines)};
}

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }
QString wholeMegabytes(qint64 bytes) { return QString::number(bytes >> 20); }

std::string stepName(const ::testing::TestParamInfo<int> &info) { return "To" + std::to_string(info.param); }

// Each structure step, on the set of the released structure it upgrades.
class UpgradeKillPerStep : public UpgradeKill, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(UpgradeKillPerStep, KilledInsideTheStepTheSetIsAsItWasOrUpgradedAndTheNextEntryFinishes)
{
    const shell::SetUpgradeStep &step = shell::SetUpgradeSteps().at(size_t(GetParam() - 2));
    const int version = step.to - 1;
    // Version 1 as it is out there: most of those sets never recorded a version.
    const bool recorded = version > 1;
    const int last = int(step.structure.size());
    // After the first and the last statement, and at moments spread over the step's commit,
    // where the engine does the work its statements asked for (and, the later ones, over what
    // follows it).
    QStringList points{QStringLiteral("%1.1").arg(step.to), QStringLiteral("%1.%2").arg(step.to).arg(last)};
    for (int ms : {2, 5, 10, 20, 40, 80})
        points << QStringLiteral("%1.%2@%3").arg(step.to).arg(last).arg(ms * 1000);
    for (const QString &point : std::as_const(points)) {
        SCOPED_TRACE(point.toStdString());
        const QStringList rows = placeReleasedSet(version, recorded);
        const ino_t file = inodeOf(setFile());
        const auto before = versionNow();
        const bool timed = point.contains(QLatin1Char('@'));
        // A kill timed to land late may come after the whole upgrade.
        ASSERT_TRUE(killedAt(point, timed));
        const auto after = versionNow();
        if (after.first == shell::BuiltSetVersion() && timed) {
            EXPECT_NE(inodeOf(setFile()), file);
        } else {
            // As it was: the same file, version and tables.
            EXPECT_EQ(inodeOf(setFile()), file);
            EXPECT_EQ(after, before);
        }
        expectEnteredWhole(rows, version < 2);
    }
}

// The chain run in place, as a server runs it for a workstation (here by the engine in the
// worker's process, which dies with it), killed inside each step and at moments spread over the
// step's commit, where the engine makes the tables and indices the statements asked for, and
// over what follows it; the next entry, in place as well, finishes it.
class UpgradeKillInPlace : public UpgradeKill, public ::testing::WithParamInterface<int>
{
};

// Numbers of tables that a killed step took and no table has: what stranded such sets before.
int64_t deadTableNumbers(const QString &file)
{
    db::Connection c;
    c.open(embedded(file));
    const int64_t n = c.scalar(QStringLiteral("SELECT COUNT(DISTINCT p.RDB$RELATION_ID) FROM RDB$PAGES p WHERE NOT "
                                              "EXISTS (SELECT 1 FROM RDB$RELATIONS r WHERE r.RDB$RELATION_ID = "
                                              "p.RDB$RELATION_ID)"))
                          .asInt();
    c.close();
    return n;
}

TEST_P(UpgradeKillInPlace, KilledAnywhereInAStepRunInPlaceTheNextEntryFinishesIt)
{
    const shell::SetUpgradeStep &step = shell::SetUpgradeSteps().at(size_t(GetParam() - 2));
    const int version = step.to - 1;
    const bool recorded = version > 1;
    const int last = int(step.structure.size());
    QStringList points{QStringLiteral("inplace:%1.%2").arg(step.to).arg(last)};
    for (int ms : {5, 15, 30, 45, 65, 90})
        points << QStringLiteral("inplace:%1.%2@%3").arg(step.to).arg(last).arg(ms * 1000);
    int stranding = 0;
    for (const QString &point : std::as_const(points)) {
        SCOPED_TRACE(point.toStdString());
        const QStringList rows = placeReleasedSet(version, recorded);
        ASSERT_TRUE(killedAt(point, point.contains(QLatin1Char('@'))));
        stranding += deadTableNumbers(setFile()) > 0;
        expectEnteredWholeInPlace(rows, version < 2);
    }
    std::cout << "kills that left numbers of tables that never came to be: " << stranding << " of "
              << points.size() << '\n';
}

INSTANTIATE_TEST_SUITE_P(Released, UpgradeKillInPlace, ::testing::Range(2, shell::BuiltSetVersion() + 1), stepName);

TEST_F(UpgradeKill, KilledAgainWhileAKilledStepsNumbersAreClearedTheNextEntryFinishes)
{
    // A kill in the first step's commit, then one in the clearing of what it left (step 0 to the
    // worker: the fillers made), before and at moments spread over its commit.
    const shell::SetUpgradeStep &step = shell::SetUpgradeSteps().front();
    const QString first = QStringLiteral("inplace:%1.%2@%3").arg(step.to).arg(step.structure.size());
    const std::pair<int, const char *> kills[] = {
        {30, "0.1"}, {45, "0.1@5000"}, {60, "0.1@15000"}, {80, "0.1@30000"}, {45, "0.1@45000"}};
    int cleared = 0;
    for (const auto &[ms, second] : kills) {
        SCOPED_TRACE(second);
        const QStringList rows = placeReleasedSet(step.to - 1, false);
        ASSERT_TRUE(killedAt(first.arg(ms * 1000), true));
        // Reached only when the first kill left such numbers.
        cleared += deadTableNumbers(setFile()) > 0;
        ASSERT_TRUE(killedAt(QStringLiteral("inplace:") + QString::fromLatin1(second), true));
        expectEnteredWholeInPlace(rows, true);
        EXPECT_EQ(deadTableNumbers(setFile()), 0);
    }
    std::cout << "clearings killed: " << cleared << " of " << std::size(kills) << '\n';
}

INSTANTIATE_TEST_SUITE_P(Released, UpgradeKillPerStep, ::testing::Range(2, shell::BuiltSetVersion() + 1), stepName);

TEST_F(UpgradeKill, KilledWhileTheCopyIsMadeOrPutInPlaceTheSetIsAsItWasOrUpgraded)
{
    const QStringList &grow = kBulk;
    const int old = shell::BuiltSetVersion() - 1;
    struct Point
    {
        const char *point;
        bool upgraded;   // the set under its name after the kill
    };
    for (const Point &pt : {Point{"copying", false}, Point{"copied", false}, Point{"upgraded", false},
                            Point{"replaced", true}}) {
        SCOPED_TRACE(pt.point);
        const QStringList rows = placeReleasedSet(old, true, grow);
        const auto before = versionNow();
        ASSERT_TRUE(killedAt(QString::fromLatin1(pt.point)));
        if (pt.point == std::string("copying"))
            std::cout << "killed while copying, the set in backup mode: "
                      << (QFile::exists(setFile() + QStringLiteral(".delta")) ? "yes" : "no") << '\n';
        const auto after = versionNow();
        EXPECT_EQ(after.first, pt.upgraded ? shell::BuiltSetVersion() : before.first);
        if (!pt.upgraded) {
            EXPECT_EQ(after.second, before.second);
        }
        expectEnteredWhole(rows, false);
    }
}

TEST_F(UpgradeKill, OnlyAStructureChangeIsMadeOnACopyAndARefusedSetStaysAsItWas)
{
    int copies = 0;
    shell::SetUpgradeCopyHook([&copies](shell::UpgradeCopyPoint p) { copies += p == shell::UpgradeCopyPoint::Copied; });
    struct Case
    {
        const char *what;
        int version;
        QStringList change;
        bool copied;
        const char *refusal;   // part of it; null: entered
    };
    const Case cases[] = {
        {"up to date", shell::BuiltSetVersion(), {}, false, nullptr},
        {"another program's journal", shell::BuiltSetVersion(),
         {QStringLiteral("UPDATE MOVEJOURNALDEF SET DEFHASH = 'other'")}, true, nullptr},
        {"an old version", shell::BuiltSetVersion() - 1, {}, true, nullptr},
        {"an old version without a column", 1, {QStringLiteral("ALTER TABLE ZLSPINFO DROP SPLOW")}, true,
         "缺少列 ZLSPINFO.SPLOW"},
        // Left so by a backup the program did not live to end: the entry ends it first.
        {"an old version left in backup mode", shell::BuiltSetVersion() - 1,
         {QStringLiteral("ALTER DATABASE BEGIN BACKUP")}, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        placeReleasedSet(c.version, true, c.change);
        const ino_t file = inodeOf(setFile());
        const auto before = versionNow();
        copies = 0;
        const QString refused = shell::CheckSetBeforeUse(embedded(setFile()));
        EXPECT_EQ(copies, c.copied ? 1 : 0);
        if (!c.refusal) {
            EXPECT_EQ(refused.toStdString(), "");
            EXPECT_EQ(inodeOf(setFile()) != file, c.copied);
            EXPECT_EQ(versionNow().first, shell::BuiltSetVersion());
            db::Connection s;
            s.open(embedded(setFile()));
            EXPECT_EQ(shell::SetStructureChangeDue(s), false);
            s.close();
            EXPECT_FALSE(inBackupMode(setFile()));
        } else {
            EXPECT_NE(refused.indexOf(QString::fromUtf8(c.refusal)), -1) << refused.toStdString();
            // Untouched: no step of the chain reached it.
            EXPECT_EQ(inodeOf(setFile()), file);
            EXPECT_EQ(versionNow(), before);
        }
        const QStringList hidden = QDir(app->dataDir()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(app->path() + QStringLiteral(".lzscratch")));
    }
    shell::SetUpgradeCopyHook({});
}


TEST_F(UpgradeKill, ASetReachedThroughALinkKilledWhileItIsCopiedIsEnteredWholeAndUpgradedNextTime)
{
    // The copy runs with the set in backup mode, and the copy lies beside the file the link
    // names: the kill points watch that folder.
    for (const char *point : {"copying", "copying:8388608"}) {   // its first bytes, 8 MB in
        SCOPED_TRACE(point);
        const QStringList rows = placeReleasedSet(shell::BuiltSetVersion() - 1, true, kBulk);
        const QString target = linkFromElsewhere();
        const auto before = versionNow();
        ASSERT_TRUE(killedAt(QString::fromLatin1(point)));
        ASSERT_TRUE(inBackupMode(target));
        EXPECT_EQ(versionNow(), before);
        expectEnteredWhole(rows, false);
        // The link still names the set where it lies, and nothing is left beside it.
        EXPECT_EQ(QFileInfo(setFile()).symLinkTarget(), target);
        EXPECT_FALSE(inBackupMode(target));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kSet + shell::kSetFileSuffix});
    }
}

TEST_F(UpgradeKill, AMenuBackupOfALinkedSetKilledInItsCopyEndsAtTheNextEntry)
{
    // A set with no structure change due: its entry copies nothing, so without an end of the
    // backup mode its delta file would grow for good.
    const QStringList rows = placeReleasedSet(shell::BuiltSetVersion(), true, kBulk);
    const QString target = linkFromElsewhere();
    ASSERT_TRUE(killedAt(QStringLiteral("backup-copying")));
    ASSERT_TRUE(inBackupMode(target));
    const QString refused = enter();
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    EXPECT_FALSE(inBackupMode(target));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".delta")));
    db::Connection c;
    c.open(embedded(setFile()));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
    EXPECT_EQ(rowsOf(c), rows);
    c.close();
    EXPECT_NO_THROW(shell::ValidateDatabaseFile(setFile()));
    // The start removed the killed backup's copy.
    EXPECT_TRUE(QDir(app->path()).entryList({QStringLiteral(".lzcopy-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpgradeKill, TheUpgradeAsksForTheRoomItTakesBesideTheSetAndIsRefusedWithoutIt)
{
    // A set of the first structure with bills: the chain fills the ledgers, the journal is
    // built from every line. Reached through a link: the room is the target's disk's.
    const QStringList rows = placeReleasedSet(1, false, salesBills(10000, 5));
    linkFromElsewhere();
    db::Connection c;
    c.open(embedded(setFile()));
    const qint64 needed = shell::UpgradeRoomNeeded(c);
    c.close();
    QString asked;
    qint64 room = needed - 1;
    shell::SetFreeSpaceProbe([&](const QString &dir) {
        asked = dir;
        return room;
    });

    const ino_t file = inodeOf(setFile());
    const qint64 size = QFileInfo(setFile()).size();
    const auto before = versionNow();
    // The room needed is rounded up, the room there is down: the two never read alike, also a
    // byte or a few hundred kilobytes short.
    for (const qint64 shortBy : {qint64(1), qint64(300) << 10}) {
        room = needed - shortBy;
        const QString refused = shell::CheckSetBeforeUse(embedded(setFile()));
        EXPECT_EQ(asked, elsewhere.path());
        EXPECT_NE(refused.indexOf(QStringLiteral("磁盘需要约 %1 MB 可用空间，现在只有 %2 MB。账套未作任何修改。")
                                      .arg(megabytes(needed), wholeMegabytes(room))),
                  -1)
            << refused.toStdString();
        EXPECT_EQ(inodeOf(setFile()), file);
        EXPECT_EQ(versionNow(), before);
        EXPECT_TRUE(QDir(elsewhere.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // With that room it goes, and the upgraded set took no more (the set's own size would not
    // have been enough).
    room = needed;
    expectEnteredWhole(rows, true);
    EXPECT_LE(QFileInfo(setFile()).size(), needed);
    EXPECT_GT(QFileInfo(setFile()).size(), size);
    shell::SetFreeSpaceProbe({});
}

TEST_F(UpgradeKill, ADiskThatFillsDuringTheUpgradeIsSaidInWordsOfDiskSpaceAndTheSetIsAsItWas)
{
    // The last structure without the movement journal, whatever steps come later: its upgrade
    // builds the journal from every line, which takes more than the megabyte. (A later step may
    // add no more than a column, which would leave the disk room enough.)
    const int beforeTheJournal = 2;
    const QStringList rows = placeReleasedSet(beforeTheJournal, true, salesBills(4000, 5));
    const QString target = linkFromElsewhere();
    const ino_t file = inodeOf(target);
    const auto before = versionNow();
    // Room for the copy and a megabyte more: the disk fills while the engine writes the copy's
    // journal.
    std::optional<QString> said;
    ASSERT_TRUE(runWorker(QStringLiteral("room:%1").arg(1 << 20), &said));
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->indexOf(QStringLiteral("升级途中账套所在的磁盘空间已用完，升级没有完成，副本已删除。账套未作任何修改。")), -1)
        << said->toStdString();
    // Nothing of the engine's or the system's text.
    EXPECT_EQ(said->indexOf(QStringLiteral("详细信息")), -1) << said->toStdString();
    EXPECT_EQ(inodeOf(target), file);
    EXPECT_EQ(versionNow(), before);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kSet + shell::kSetFileSuffix});
    EXPECT_FALSE(QFile::exists(app->path() + QStringLiteral(".lzscratch")));
    // With room again the set is entered, upgraded.
    expectEnteredWhole(rows, false);
}
