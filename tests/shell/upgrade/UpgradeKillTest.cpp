// A stand-alone set whose structure is upgraded when it is entered comes through the program
// being killed at any moment of the upgrade: inside each structure step, while the set is copied,
// and right after the upgraded copy took the set's name. Each kill leaves the set as it was or
// upgraded, and the next start and entry finish the upgrade with the set's rows intact. A set
// that needs no structure change is entered without a copy; one that is refused stays as it was.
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
        EXPECT_EQ(rows.size(), 5);
        c.close();
        return rows;
    }

    // Runs the program entering the set, to be killed at `point` (see the worker); false when
    // it did not end or, unless `mayFinish`, ended without being killed.
    bool killedAt(const QString &point, bool mayFinish = false)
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
        if (p.exitStatus() == QProcess::NormalExit && !mayFinish) {
            ADD_FAILURE() << "the kill point was never reached; the worker said: " << p.readAll().toStdString();
            return false;
        }
        return true;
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
            // What the stranded sets could no longer do.
            EXPECT_NO_THROW(c.execute(QStringLiteral("CREATE INDEX IX_LZ_PROBE ON ZLSPINFO (SPNAME)")));
            EXPECT_NO_THROW(c.execute(QStringLiteral("DROP INDEX IX_LZ_PROBE")));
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
};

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

INSTANTIATE_TEST_SUITE_P(Released, UpgradeKillPerStep, ::testing::Range(2, shell::BuiltSetVersion() + 1),
                         [](const ::testing::TestParamInfo<int> &info) { return "To" + std::to_string(info.param); });

TEST_F(UpgradeKill, KilledWhileTheCopyIsMadeOrPutInPlaceTheSetIsAsItWasOrUpgraded)
{
    // Rows enough that the copy takes a while.
    const QStringList grow = {
        QStringLiteral("CREATE TABLE LZ_BULK (ID INTEGER, S VARCHAR(4000) CHARACTER SET OCTETS)"),
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 8192) DO BEGIN "
                       "INSERT INTO LZ_BULK (ID, S) VALUES (:I, RPAD(GEN_UUID(), 4000, GEN_UUID())); I = I + 1; END END")};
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
        // Left so by a backup the program did not live to end: the copy cannot be taken.
        {"an old version that cannot be copied", shell::BuiltSetVersion() - 1,
         {QStringLiteral("ALTER DATABASE BEGIN BACKUP")}, false, "复制一份账套，但复制失败。账套未作任何修改。"},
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
