// Stand-alone backups are whole or refused: a menu backup taken while another attachment writes
// to the set restores to a consistent set, and a backup killed at any point leaves no file under
// a backup's name that a restore would refuse; what it left behind goes at the next start.
#include "support/DmFixture.h"
#include "core/SysSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "shell/Backup.h"
#include "shell/Unit_MultiDB.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

namespace {

db::ConnectParams embedded(const QString &file)
{
    db::ConnectParams p;
    p.database = file;
    return p;
}

// Adds `mb` megabytes of rows to the set. Random rows are what neither the engine nor zlib can
// shrink, so copying and compressing them takes a while; they cost more to make.
void growSet(const QString &file, int mb, bool random)
{
    db::Connection c;
    c.open(embedded(file));
    c.execute(QStringLiteral("CREATE TABLE BK_BULK (ID INTEGER NOT NULL, S VARCHAR(4000) CHARACTER SET OCTETS)"));
    const QString row = random ? QStringLiteral("S = ''; J = 0; WHILE (J < 250) DO BEGIN S = S || GEN_UUID(); J = J + 1; END")
                               : QStringLiteral("S = RPAD(GEN_UUID(), 4000, GEN_UUID());");
    c.execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = :n) AS "
                             "DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE S VARCHAR(4000) CHARACTER SET OCTETS; "
                             "BEGIN WHILE (I < N) DO BEGIN %1 "
                             "INSERT INTO BK_BULK (ID, S) VALUES (:I, :S); I = I + 1; END END")
                  .arg(row),
              {{QStringLiteral("n"), db::Value(mb * 256)}});
    c.close();
}

// Throws unless `fbz` is a backup that a restore takes: it inflates whole, every page reads and
// it is an account set.
void expectRestorable(const QString &fbz, const QString &workDir)
{
    const QString copy = workDir + QStringLiteral("/check.FDB");
    QFile::remove(copy);
    shell::InflateBackupFile(fbz, copy);
    shell::ValidateDatabaseFile(copy);
    shell::CheckAccountSetFile(copy);
    QFile::remove(copy);
}

class WholeBackup : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        strAppPath = app->path();
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(work.isValid());
    }
    QString setFile() const { return app->dataDir() + QStringLiteral("TEST.FDB"); }
    QString dir() const { return out.path() + QLatin1Char('/'); }
    QStringList filesIn(const QString &d) const { return QDir(d).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir out;
    QTemporaryDir work;
};

TEST_F(WholeBackup, AMenuBackupWhileAnotherAttachmentWritesRestoresToAConsistentSet)
{
    growSet(setFile(), 64, false);
    connect();
    exec(QStringLiteral("CREATE TABLE BK_W (ID INTEGER NOT NULL)"));
    exec(QStringLiteral("CREATE TABLE BK_C (N INTEGER NOT NULL)"));
    exec(QStringLiteral("INSERT INTO BK_C (N) VALUES (0)"));

    // Another attachment adds rows and counts them in the same transaction, without pause.
    std::atomic_bool stop{false};
    std::atomic_int commits{0};
    std::string writerError;
    std::thread writer([&] {
        try {
            db::Connection w;
            w.open(embedded(setFile()));
            for (int i = 0; !stop; ++i) {
                db::Transaction t(w);
                for (int k = 0; k < 20; ++k)
                    w.execute(QStringLiteral("INSERT INTO BK_W (ID) VALUES (:i)"), {{QStringLiteral("i"), db::Value(i * 20 + k)}});
                w.execute(QStringLiteral("UPDATE BK_C SET N = N + 20"));
                t.commit();
                ++commits;
            }
            w.close();
        } catch (const std::exception &e) {
            writerError = e.what();
        }
    });
    QDeadlineTimer started(10000);
    while (commits < 3 && !started.hasExpired())
        QThread::msleep(5);

    // A backup that a busy machine let run between two of the writer's commits shows nothing of
    // this: it is taken again, under another name.
    QString name;
    int during = 0;
    for (int attempt = 1; attempt <= 5 && during == 0 && writerError.empty(); ++attempt) {
        name = dir() + QStringLiteral("busy%1").arg(attempt);
        const int before = commits;
        shell::BackupCurrentSet([&] { return name; });
        during = commits - before;
        if (msgs->last().msg != QStringLiteral("已成功备份当前账套。"))
            break;
    }
    stop = true;
    writer.join();
    ASSERT_TRUE(writerError.empty()) << writerError;
    ASSERT_EQ(msgs->last().msg, QStringLiteral("已成功备份当前账套。"));
    EXPECT_GT(during, 0) << "nothing was written while the backup ran";
    EXPECT_TRUE(tdm->fdCon.isOpen());   // the set was never let go
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".FDB")));
    const int64_t written = scalar(QStringLiteral("SELECT N FROM BK_C")).asInt();

    msgs->clear();
    shell::RestoreCurrentSet([&] { return name + QStringLiteral(".fbz"); });
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。")) << msgs->texts().join('|').toStdString();
    // The rows and their count agree: the copy is the set at one moment.
    const int64_t counted = scalar(QStringLiteral("SELECT N FROM BK_C")).asInt();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BK_W")).asInt(), counted);
    EXPECT_GT(counted, 0);
    EXPECT_LE(counted, written);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BK_BULK")).asInt(), 64 * 256);
}

// A row committed by another attachment after the set's rows were taken and before its file was
// frozen (a table whose name needs quotes is not kept from writers meanwhile) makes the copy differ
// from the set as the backup saw it: the copy is taken again, and a backup is written only when
// the second copy agrees; when it differs too, nothing is written and the operator reads which
// table differs and by how much.
TEST_F(WholeBackup, ACopyThatDiffersFromTheFrozenSetIsTakenAgainOrRefused)
{
    connect();
    exec(QStringLiteral("CREATE TABLE \"bk lower\" (ID INTEGER)"));
    // Commits a row on another attachment right after the rows of the set are taken, in the
    // first `times` copies.
    class CommitAfterFreeze : public shell::BackupSteps
    {
    public:
        CommitAfterFreeze(const QString &set, int times) : m_set(set), m_times(times) {}
        void run(const QString &step, const std::function<void(const Show &)> &work) override
        {
            work([](const QString &) {});
            if (step != QStringLiteral("正在备份账套数据：复制账套文件，请稍后...") || m_copySteps++ % 2 != 0
                || m_copySteps / 2 >= m_times)
                return;
            db::Connection other;
            other.open(embedded(m_set));
            other.execute(QStringLiteral("INSERT INTO \"bk lower\" (ID) VALUES (1)"));
            other.close();
        }

    private:
        QString m_set;
        int m_times;
        int m_copySteps = 0;
    };

    CommitAfterFreeze once(setFile(), 1);
    QString why;
    ASSERT_EQ(shell::WriteBackup(&tdm->fdCon, setFile(), dir() + QStringLiteral("again.FDB"),
                                 dir() + QStringLiteral("again.fbz"), &why, &once),
              shell::BackupResult::Ok)
        << why.toStdString();
    const QString restored = work.path() + QStringLiteral("/again.FDB");
    shell::InflateBackupFile(dir() + QStringLiteral("again.fbz"), restored);
    db::Connection c;
    c.open(embedded(restored));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"bk lower\"")).asInt(), 1);
    c.close();

    CommitAfterFreeze always(setFile(), 2);
    const shell::BackupResult r = shell::WriteBackup(&tdm->fdCon, setFile(), dir() + QStringLiteral("never.FDB"),
                                                     dir() + QStringLiteral("never.fbz"), &why, &always);
    EXPECT_EQ(r, shell::BackupResult::CopyFailed);
    EXPECT_EQ(why, QStringLiteral("复制的账套与账套中的数据不一致（表 bk lower：账套中 2 行，备份中 3 行），"
                                  "本次没有写入备份文件。请稍后再备份一次。"));
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("never.fbz")));
    QStringList left = filesIn(out.path());
    left.removeAll(QStringLiteral("again.fbz"));
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(WholeBackup, WithoutItsOwnAttachmentABackupOfASetInUseFails)
{
    // Nothing of the program holds the set, but another attachment writes to it: a plain copy
    // could be torn, so there is none.
    tdm->fdCon.close();
    dm = nullptr;
    db::Connection other;
    other.open(embedded(setFile()));
    shell::BackupCurrentSet([&] { return dir() + QStringLiteral("inuse"); });
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("数据备份失败："))) << msgs->last().msg.toStdString();
    EXPECT_TRUE(filesIn(out.path()).isEmpty()) << filesIn(out.path()).join(' ').toStdString();
    other.close();
}

TEST_F(WholeBackup, AKilledBackupLeavesNoPartialBackupAndItsScratchGoesAtTheNextStart)
{
    growSet(setFile(), 48, true);
    const QString worker = QStringLiteral(LZ_BUILD_DIR "/tests/lz_backup_worker");
    auto startWorker = [&](QProcess &p, const QString &name) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(worker, {app->path(), setFile(), dir() + name + QStringLiteral(".FDB"), dir() + name + QStringLiteral(".fbz")});
        return p.waitForStarted(10000);
    };

    // A whole run: how long a backup takes, and that it restores.
    QElapsedTimer clock;
    clock.start();
    {
        QProcess p;
        ASSERT_TRUE(startWorker(p, QStringLiteral("whole")));
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    const qint64 wholeMs = clock.elapsed();
    ASSERT_NO_THROW(expectRestorable(dir() + QStringLiteral("whole.fbz"), work.path()));
    ASSERT_TRUE(QFile::remove(dir() + QStringLiteral("whole.fbz")));
    std::cout << "a whole backup of " << (QFileInfo(setFile()).size() >> 20) << " MB took " << wholeMs << " ms\n";

    // Kill points: moments spread over the run, and the moments a file of the backup appears.
    struct Point { QString what; double at; QString appears; };
    const QList<Point> points = {
        {QStringLiteral("at 5 %"), 0.05, {}},
        {QStringLiteral("at 25 %"), 0.25, {}},
        {QStringLiteral("at 50 %"), 0.5, {}},
        {QStringLiteral("at 75 %"), 0.75, {}},
        {QStringLiteral("at 95 %"), 0.95, {}},
        {QStringLiteral("as the copy starts"), 0, QStringLiteral(".lzcopy-*")},
        {QStringLiteral("as compression starts"), 0, QStringLiteral(".lzbak-*")},
        {QStringLiteral("as the backup gets its name"), 0, QStringLiteral("k.fbz")},
    };
    int restorable = 0;
    for (const Point &pt : points) {
        SCOPED_TRACE(pt.what.toStdString());
        QProcess p;
        ASSERT_TRUE(startWorker(p, QStringLiteral("k")));
        if (pt.appears.isEmpty()) {
            QThread::msleep(quint64(wholeMs * pt.at));
        } else {
            QDeadlineTimer deadline(60000);
            while (QDir(out.path()).entryList({pt.appears}, QDir::Files | QDir::Hidden).isEmpty()
                   && p.state() == QProcess::Running && !deadline.hasExpired())
                QThread::usleep(200);
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);

        // Whatever is under the backup's name restores.
        if (QFile::exists(dir() + QStringLiteral("k.fbz"))) {
            EXPECT_NO_THROW(expectRestorable(dir() + QStringLiteral("k.fbz"), work.path()));
            ++restorable;
        }
        // The next start: the manager removes the scratch files and ends the backup mode the
        // killed copy left the set in.
        DBType = kDBTypeLocal;
        {
            TfrmSelectDB manager;
        }
        QStringList left = filesIn(out.path());
        left.removeAll(QStringLiteral("k.fbz"));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(app->path() + QStringLiteral(".lzscratch")));
        EXPECT_FALSE(QFile::exists(setFile() + QStringLiteral(".delta")));
        QFile::remove(dir() + QStringLiteral("k.fbz"));
    }
    EXPECT_GE(restorable, 1);
    // The set itself came through every kill whole.
    EXPECT_NO_THROW(shell::ValidateDatabaseFile(setFile()));
}

} // namespace
