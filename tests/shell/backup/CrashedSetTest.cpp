// A set whose writer was killed in the middle of a transaction, entered, backed up and restored
// through the program's own commands. What the dead transaction left (a record on its data page
// without its index entries, which the engine collects once the table is read; data pages their
// pointer page never took) is no damage: the backup the program calls successful is one its
// restore takes and holds every row of every table, and a plain copy of the crashed set restores
// too. What the engine's rebuild cures (an index pointing at a page never written) gets a backup
// of the rebuilt set; a set with damage no rebuild cures gets none, and the refusal names it.
#include "support/DmFixture.h"
#include "core/SysSet.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/Unit_MultiDB.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/CrashFiles.h"
#include "support/OperatorText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>


#include <csignal>
#include <iostream>
#include <map>

namespace {

const QString kOk = QStringLiteral("已成功备份当前账套。");
const QString kRestored = QStringLiteral("数据恢复成功，请重新启动本软件。");

// The kept set: its writer killed, 12,800 committed rows in CR_T (see fixtures/README.md).
const QString kKept = QStringLiteral(LZ_SOURCE_DIR "/tests/shell/backup/fixtures/set-after-a-killed-writer.fdb.gz");
constexpr int kKeptRows = 12800;
// The set left with index 2 of CR_T pointing at a page never written, 61,600 rows in CR_T.
const QString kIndexNowhere = QStringLiteral(LZ_SOURCE_DIR "/tests/shell/backup/fixtures/set-damaged-after-a-kill.fdb.gz");
constexpr int kIndexNowhereRows = 61600;

// Marks the transactions that the file's inventory still calls active (those of a killed writer)
// committed: their records, a record without its index entries among them, then count for good.
// That is real damage, which no collection removes.
void commitUnfinishedTransactions(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray db = f.readAll();
    auto u16 = [&db](int at) { return int(quint8(db[at]) | quint8(db[at + 1]) << 8); };
    auto u32 = [&db, &u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const int pageSize = u16(16);
    const quint32 last = u32(36);   // the header's last transaction
    qint64 tip = -1;   // the first transaction inventory page (type 3)
    for (qint64 at = 0; at < db.size() && tip < 0; at += pageSize)
        if (db[at] == 3)
            tip = at;
    ASSERT_GE(tip, 0);
    int marked = 0;
    for (quint32 t = 1; t <= last; ++t) {
        const qint64 at = tip + 20 + t / 4;
        const int shift = int(t % 4) * 2;
        if (((quint8(db[at]) >> shift) & 3) == 0) {
            db[at] = char(quint8(db[at]) | (3 << shift));
            ++marked;
        }
    }
    ASSERT_GT(marked, 0);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(db), db.size());
}

// Tears the `nth` data page of the table with relation id `relation` in `file`: its second half
// overwritten, as a write cut short by a power failure leaves it. Returns the page's number.
int tearDataPage(const QString &file, int relation, int nth)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return -1;
    QByteArray db = f.readAll();
    const int pageSize = quint8(db[16]) | quint8(db[17]) << 8;
    int seen = 0;
    for (qint64 page = 0; (page + 1) * pageSize <= db.size(); ++page) {
        const qint64 at = page * pageSize;
        // A data page: type 5, its relation at offset 20.
        if (db[at] != 5 || (quint8(db[at + 20]) | quint8(db[at + 21]) << 8) != relation || seen++ < nth)
            continue;
        for (qint64 k = at + pageSize / 2; k < at + pageSize; ++k)
            db[k] = char(k * 7);
        f.seek(0);
        f.write(db);
        return int(page);
    }
    return -1;
}

// The rows of every table of the open set, by name: what the program's own reading finds; and
// the sum of CR_T.N when that table has rows, which tells changes of its rows apart.
std::map<QString, qint64> rowsOfEveryTable(db::Connection &con)
{
    std::map<QString, qint64> rows;
    db::Query tables(con, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                         "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
    tables.open();
    for (int i = 0; i < tables.recordCount(); ++i) {
        const QString name = tables.value(i, 0).asString();
        rows[name] = con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).asInt();
    }
    if (rows.count(QStringLiteral("CR_T")))
        rows[QStringLiteral("SUM(CR_T.N)")] = con.scalar(QStringLiteral("SELECT COALESCE(SUM(N), 0) FROM CR_T")).asInt();
    return rows;
}

class CrashedSet : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        strAppPath = app->path();
        strUserCode = QStringLiteral("admin");
        DBType = kDBTypeLocal;
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(work.isValid());
        db::Connection catalogue;
        db::ConnectParams p;
        p.database = app->dataDir() + shell::kCatalogueFile;
        catalogue.open(p);
        catalogue.execute(QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD) VALUES ('TEST', CURRENT_DATE, '847')"));
        catalogue.close();
    }

    QString setFile() const { return app->dataDir() + QStringLiteral("TEST.FDB"); }
    QString dir() const { return out.path() + QLatin1Char('/'); }
    QStringList scratchLeft() const
    {
        return QDir(app->dataDir()).entryList({QStringLiteral(".lz*")}, QDir::Files | QDir::Hidden)
               + QDir(out.path()).entryList({QStringLiteral(".lz*")}, QDir::Files | QDir::Hidden);
    }

    // The start of the program and the entry of the set: the account-set manager (which removes
    // what a killed program left behind and checks the set before it is used), then the data
    // module opens the set. Empty, or what the operator was told instead.
    QString enter()
    {
        tdm->fdCon.close();
        TfrmSelectDB manager;
        manager.DBGridEh1->selectRow(0);
        msgs->clear();
        manager.btnLoginClick();
        if (!manager.CanLogin())
            return msgs->texts().join(QLatin1Char('|'));
        EXPECT_EQ(strDBName, QStringLiteral("TEST"));
        connect();
        return {};
    }

    // "备份当前账套" to dir() + name; what the program said.
    QString backup(const QString &name)
    {
        msgs->clear();
        shell::BackupCurrentSet([&] { return dir() + name; });
        return msgs->count() ? msgs->last().msg : QString();
    }
    // "恢复旧的账套" from `file`; what the program said last.
    QString restore(const QString &file)
    {
        msgs->clear();
        shell::RestoreCurrentSet([&] { return file; });
        return msgs->count() ? msgs->last().msg : QString();
    }

    // Runs the backup worker with `args` on the set and kills it once it has printed `markers`
    // markers and `ms` milliseconds more have passed (or when it waits for its end).
    void killWriter(const QStringList &args, int markers, int ms)
    {
        QProcess writer;
        writer.start(QStringLiteral(LZ_BUILD_DIR "/tests/lz_backup_worker"), args);
        ASSERT_TRUE(writer.waitForStarted(30000));
        int seen = 0;
        bool waiting = false;
        while (seen < markers && !waiting && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(60000);
            while (writer.canReadLine()) {
                const QByteArray line = writer.readLine().trimmed();
                waiting = waiting || line == "w";
                seen += line == "s" || line == "c";
            }
        }
        if (ms > 0 && !waiting)
            QThread::msleep(ulong(ms));
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(30000);
        ASSERT_TRUE(seen >= markers || waiting) << writer.readAllStandardError().toStdString();
    }

    QTemporaryDir out;
    QTemporaryDir work;
};

TEST_F(CrashedSet, TheKeptSetIsEnteredWorkedOnBackedUpAndRestored)
{
    lztest::Gunzip(kKept, setFile());
    ASSERT_GT(lztest::EngineErrors(setFile(), false), 0);   // what the dead transaction left shows
    ASSERT_EQ(enter(), QString());
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('KS1', '备份前的商品')"));
    ASSERT_EQ(backup(QStringLiteral("kept")), kOk);
    exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE = 'KS1'"));

    ASSERT_EQ(restore(dir() + QStringLiteral("kept.fbz")), kRestored) << msgs->texts().join('|').toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), kKeptRows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE = 'KS1'")).asInt(), 1);
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
    // The backup held the set with the dead transaction's leftovers collected: the restored set
    // passes the engine's check as it stands.
    tdm->fdCon.close();
    EXPECT_EQ(lztest::EngineErrors(setFile(), false), 0);
}

// A plain copy of the crashed set, and a backup of it as a program that did not check its copy
// wrote it, restore. The same file with the dead transaction marked committed holds a committed
// record without its index entries: the engine rebuilds it, that record and its index entries
// included, and it restores. A data page of CR_T torn in two is damage no rebuild cures: its
// restore is refused naming the table, and as the open set it gets no backup, the refusal naming
// it too, never a step of the check.
TEST_F(CrashedSet, PlainCopiesRestoreMissingIndexEntriesAreRebuiltAndATornPageIsNamed)
{
    const QString plain = dir() + QStringLiteral("crashed.fdb");
    lztest::Gunzip(kKept, plain);
    const QString older = dir() + QStringLiteral("crashed.fbz");
    shell::CompressBackupFile(plain, older);
    const QString unindexed = dir() + QStringLiteral("unindexed.fdb");
    lztest::Gunzip(kKept, unindexed);
    commitUnfinishedTransactions(unindexed);
    ASSERT_GT(lztest::EngineErrors(unindexed, true), 0);   // no sweep removes it
    const QString torn = dir() + QStringLiteral("torn.fdb");
    lztest::Gunzip(kKept, torn);
    ASSERT_GT(tearDataPage(torn, 178, 10), 0);   // 178: CR_T

    connect();
    for (const QString &source : {plain, older}) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_EQ(restore(source), kRestored) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), kKeptRows);
        exec(QStringLiteral("DELETE FROM CR_T"));   // the set is told apart from the next backup
    }

    // The record of the transaction now committed counts, and the rebuilt indices find it.
    ASSERT_EQ(restore(unindexed), kRestored) << msgs->texts().join('|').toStdString();
    const qint64 rows = scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt();
    EXPECT_GT(rows, kKeptRows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T WHERE ID >= 0")).asInt(), rows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T WHERE N >= -2147483648")).asInt(),
              scalar(QStringLiteral("SELECT COUNT(N) FROM CR_T")).asInt());
    exec(QStringLiteral("DELETE FROM CR_T"));

    const QString refused = restore(torn);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("恢复失败。数据库文件已损坏或不完整：表 CR_T 有 "))) << refused.toStdString();
    EXPECT_TRUE(refused.section(QStringLiteral("\n"), 0, 0).endsWith(QStringLiteral("请选择另一个备份文件。")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("清理"))) << refused.toStdString();
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(refused)) << refused.toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), 0);

    // The torn file as the set: entered (nothing reads the table), its backup is refused naming
    // the table, and no backup file is left.
    tdm->fdCon.close();
    ASSERT_TRUE(QFile::remove(setFile()));
    ASSERT_TRUE(QFile::copy(torn, setFile()));
    ASSERT_EQ(enter(), QString());
    const QString said = backup(QStringLiteral("of-torn"));
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(said.startsWith(QStringLiteral("数据备份失败：账套的数据库文件已损坏或不完整：表 CR_T 有 "))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("清理"))) << said.toStdString();
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(said)) << said.toStdString();
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("of-torn.fbz")));
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("of-torn.FDB")));
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
    EXPECT_TRUE(tdm->fdCon.isOpen());
}

// The kept set whose index 2 of CR_T points at a page never written (fixtures/README.md): it is
// entered and its table read, but a search through that index fails. Its backup is made of the
// copy the engine rebuilt, every row kept, and the restore of that backup gives the set back with
// every row and its indices whole.
TEST_F(CrashedSet, ASetWhoseIndexPointsAtAPageNeverWrittenIsBackedUpRebuilt)
{
    lztest::Gunzip(kIndexNowhere, setFile());
    ASSERT_EQ(enter(), QString());
    const QString byIndex = QStringLiteral("SELECT COUNT(*) FROM CR_T WHERE N >= 0");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), kIndexNowhereRows);
    EXPECT_THROW(scalar(byIndex), db::Error);

    ASSERT_EQ(backup(QStringLiteral("rebuilt")), kOk) << msgs->texts().join('|').toStdString();
    EXPECT_TRUE(progress->texts().contains(QStringLiteral("正在备份账套数据：由数据库引擎重建副本，请稍后...")))
        << progress->texts().join('|').toStdString();
    ASSERT_EQ(restore(dir() + QStringLiteral("rebuilt.fbz")), kRestored) << msgs->texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), kIndexNowhereRows);
    EXPECT_EQ(scalar(byIndex).asInt(), kIndexNowhereRows);
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
    tdm->fdCon.close();
    EXPECT_EQ(lztest::EngineErrors(setFile(), false), 0);
}

// A writer in a process of its own (adding, changing and removing rows and reading them, which
// lets the engine collect the old versions) is killed at varied moments; each crashed set is
// entered, backed up and restored through the program's commands. Every backup is made, and
// restores to the rows the crashed set holds.
TEST_F(CrashedSet, SetsWhoseWriterWasKilledAreBackedUpAndRestored)
{
    connect();
    exec(QStringLiteral("CREATE TABLE KW_T (ID BIGINT NOT NULL, A VARCHAR(40), B INTEGER, S VARCHAR(300))"));
    exec(QStringLiteral("CREATE INDEX KW_A ON KW_T (A)"));
    exec(QStringLiteral("CREATE INDEX KW_B ON KW_T (B)"));
    exec(QStringLiteral("CREATE SEQUENCE KW_G"));
    const QString crashed = work.path() + QStringLiteral("/crashed.FDB");
    auto rowsIn = [](const QString &file) {
        db::Connection c;
        db::ConnectParams p;
        p.database = file;
        c.open(p);
        const qint64 n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM KW_T")).asInt();
        c.close();
        return n;
    };

    // Killed once so many statements have ended (a cycle is two statements adding rows, one
    // changing, one removing and one reading them): while rows are added, and, more often, while
    // the changes and removals are written or the engine collects what they left.
    const int kMoments[] = {7, 1, 12, 7, 11, 17, 7, 4, 12, 8, 7, 12};
    const int kKills = int(std::size(kMoments));
    int leftovers = 0;   // kills after which the engine's validation counted what the writer left
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE(i);
        tdm->fdCon.close();
        killWriter({QStringLiteral("write"), setFile()}, kMoments[i], 0);

        // A copy of the crashed set as it was left, for what is compared below.
        QFile::remove(crashed);
        ASSERT_TRUE(QFile::copy(setFile(), crashed));
        if (lztest::EngineErrors(crashed, false) != 0)
            ++leftovers;
        ASSERT_EQ(enter(), QString());
        const QString name = QStringLiteral("kill%1").arg(i);
        ASSERT_EQ(backup(name), kOk);
        ASSERT_EQ(restore(dir() + name + QStringLiteral(".fbz")), kRestored) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KW_T")).asInt(), rowsIn(crashed));
        EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
        QFile::remove(dir() + name + QStringLiteral(".fbz"));
    }
    std::cout << leftovers << " of " << kKills << " crashed sets held what validation counts\n";
}

// A writer that grows a table past its first pointer page and then changes committed rows (every
// 7th changed, every 5th removed, rows added) in a transaction it never commits, killed again and
// again at varied moments, as a shop's program is: after each kill the set is entered, the table
// read, the set backed up at once and that backup restored, through the program's own commands,
// and the writer goes on with the restored set. No backup is refused, and every backup the program
// calls successful restores to the rows of every table that the set held.
TEST_F(CrashedSet, AWriterOfCommittedRowsKilledAgainAndAgain)
{
    connect();
    exec(QStringLiteral("CREATE TABLE CR_T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                        "S VARCHAR(600), N INTEGER)"));
    exec(QStringLiteral("CREATE INDEX CR_T_N ON CR_T (N)"));
    // Rows enough for more than one pointer page's worth of data pages.
    const QString rows = QStringLiteral("90000");

    // The writer's markers to wait for before the kill, and milliseconds more: "c" after each
    // commit while the table grows, "s" after each statement of the changes that never commit.
    struct Moment { int markers; int ms; };
    const Moment kMoments[] = {{3, 0},  {6, 30},  {9, 0},   {12, 80}, {15, 10}, {30, 0},  {1, 0},  {2, 40},
                               {5, 0},  {9, 15},  {14, 0},  {21, 60}, {3, 5},   {1, 90},  {7, 0},  {11, 25},
                               {19, 0}, {22, 0},  {4, 120}, {2, 0},   {16, 45}, {8, 0},   {13, 0}, {20, 70}};
    const int kills = qEnvironmentVariableIsSet("LZ_BACKUP_KILLS") ? qEnvironmentVariableIntValue("LZ_BACKUP_KILLS")
                                                                     : int(std::size(kMoments));
    int rebuilt = 0, again = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE(i);
        const Moment &m = kMoments[i % std::size(kMoments)];
        tdm->fdCon.close();
        killWriter({QStringLiteral("change"), setFile(), rows}, m.markers, m.ms);
        ASSERT_EQ(enter(), QString());
        const std::map<QString, qint64> held = rowsOfEveryTable(tdm->fdCon);   // the table read after entry
        ASSERT_GT(held.at(QStringLiteral("CR_T")), 0);

        const qsizetype shown = progress->texts().size();
        const QString name = QStringLiteral("kill%1").arg(i);
        ASSERT_EQ(backup(name), kOk);
        const QStringList steps = progress->texts().mid(shown);
        rebuilt += steps.contains(QStringLiteral("正在备份账套数据：由数据库引擎重建副本，请稍后..."));
        again += steps.count(QStringLiteral("正在备份账套数据：复制账套文件，请稍后...")) > 2;   // twice a copy
        ASSERT_EQ(restore(dir() + name + QStringLiteral(".fbz")), kRestored) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(rowsOfEveryTable(tdm->fdCon), held);
        QFile::remove(dir() + name + QStringLiteral(".fbz"));
    }
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P JOIN RDB$RELATIONS R "
                                    "ON R.RDB$RELATION_ID = P.RDB$RELATION_ID "
                                    "WHERE R.RDB$RELATION_NAME = 'CR_T' AND P.RDB$PAGE_TYPE = 4")).asInt(), 1);
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
    std::cout << kills << " kills: the copy was rebuilt " << rebuilt << " times, taken again " << again << " times\n";
}

// A set whose writer was killed while its table grew and while it changed committed rows, entered
// and read as a shop does after a crash, and then worked on: once the work passes the engine's
// automatic sweep interval (20,000 transactions, what older sets and the engine's default have),
// that sweep dropped committed rows and kept the killed transaction's changes. The entry has the
// engine never sweep the set by itself; every committed row stays through that much work.
TEST_F(CrashedSet, WorkAfterACrashLosesNoCommittedRowToTheEnginesOwnSweep)
{
    connect();
    exec(QStringLiteral("CREATE TABLE CR_T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                        "S VARCHAR(600), N INTEGER)"));
    exec(QStringLiteral("CREATE INDEX CR_T_N ON CR_T (N)"));
    exec(QStringLiteral("CREATE TABLE CR_WORK (A INTEGER)"));
    tdm->fdCon.close();
    db::ConnectParams p;
    p.database = setFile();
    db::Connection::setSweepInterval(p, 20000);   // as a set made before this program kept it off

    struct Moment { int markers; int ms; };
    for (const Moment m : {Moment{30, 0}, Moment{12, 80}, Moment{15, 10}, Moment{30, 0}}) {
        SCOPED_TRACE(m.markers);
        tdm->fdCon.close();
        killWriter({QStringLiteral("change"), setFile(), QStringLiteral("90000")}, m.markers, m.ms);
        ASSERT_EQ(enter(), QString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT MON$SWEEP_INTERVAL FROM MON$DATABASE")).asInt(), 0);
        const std::map<QString, qint64> held = rowsOfEveryTable(tdm->fdCon);   // the table read after entry
        for (int t = 0; t < 21000; ++t) {
            db::Transaction work(tdm->fdCon);
            tdm->fdCon.execute(QStringLiteral("UPDATE CR_WORK SET A = A + 1"));
            work.commit();
        }
        tdm->fdCon.close();
        connect();
        EXPECT_EQ(rowsOfEveryTable(tdm->fdCon), held);
    }
}

} // namespace
