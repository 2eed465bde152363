// "bak" and "DBK" against a private Firebird server: consistent copies taken while the set is
// attached, downloads of several parts that inflate to a working database, and clients that
// misbehave or vanish in the middle of a download without disturbing the others.
#include "support/rules/FbServer.h"
#include "ServiceHarness.h"
#include "support/rules/TestEnv.h"
#include "core/CommonStream.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "shell/Backup.h"
#include "shell/ServiceClient.h"
#include "support/CrashFiles.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

using svctest::ServiceProcess;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

class ServiceBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fb = std::make_unique<lztest::FbServer>(QStringLiteral("svc-pw-1-of-13"));
        m_dataDir = m_fb->instDir() + QStringLiteral("/data");
        for (const QString &name : {QStringLiteral("门店A"), QStringLiteral("X")}) {
            const QString file = m_dataDir + QLatin1Char('/') + name + QStringLiteral(".FDB");
            ASSERT_TRUE(QFile::copy(lztest::builtAppDir() + QStringLiteral("data/lzSale.FDB"), file));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_TRUE(lztest::GiveToServer(file));
        }
        m_options.dataDir = m_dataDir;
        m_options.password = m_fb->password();
        m_options.firebirdPort = quint16(m_fb->port());
        m_options.idleSeconds = 5;
        m_svc = std::make_unique<ServiceProcess>(m_options);
    }

    void TearDown() override
    {
        m_svc.reset();
        m_fb.reset();
    }

    db::ConnectParams onServer(const QString &set) const
    {
        db::ConnectParams p;
        p.database = m_dataDir + QLatin1Char('/') + set + QStringLiteral(".FDB");
        p.server = kHost;
        p.port = QString::number(m_fb->port());
        p.password = m_fb->password();
        return p;
    }

    // The set is back in normal mode and no scratch file of the service is left over.
    void expectCleanAfterwards(const QString &set)
    {
        db::Connection conn;
        conn.open(onServer(set));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
        conn.close();
        EXPECT_FALSE(QFile::exists(m_dataDir + QLatin1Char('/') + set + QStringLiteral(".FDB.delta")));
        QDeadlineTimer deadline(60000);
        QStringList scratch;
        do {
            scratch = QDir(m_svc->backupDir()).entryList({QStringLiteral(".lzsvc-*")}, QDir::Files | QDir::Hidden);
            if (scratch.isEmpty())
                break;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        EXPECT_TRUE(scratch.isEmpty()) << scratch.join(' ').toStdString();
    }

    // Inflates a compressed stream into a database file and reads the marker row from it,
    // opening the file with the embedded engine.
    static int markerOf(const QString &compressed, const QString &dbFile)
    {
        QFile in(compressed), out(dbFile);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        DecompressStream(in, out);
        out.close();
        db::ConnectParams p;
        p.database = dbFile;
        db::Connection conn;
        conn.open(p);
        EXPECT_GT(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")).asInt(), 50);
        const int n = int(conn.scalar(QStringLiteral("SELECT N FROM SVC_MARK")).asInt());
        conn.close();
        return n;
    }

    // A committed row, and a workstation that stays attached while the service copies the set.
    std::unique_ptr<db::Connection> attachWithMarker(const QString &set, int marker)
    {
        auto conn = std::make_unique<db::Connection>();
        conn->open(onServer(set));
        conn->execute(QStringLiteral("CREATE TABLE SVC_MARK (N INTEGER)"));
        conn->execute(QStringLiteral("INSERT INTO SVC_MARK (N) VALUES (:n)"), {{QStringLiteral("n"), marker}});
        return conn;
    }

    int backupState(const QString &set) const
    {
        db::Connection conn;
        conn.open(onServer(set));
        return int(conn.scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt());
    }

    lztest::TempAppDir m_home{false};   // the workstation's program directory (its keys)
    std::unique_ptr<lztest::FbServer> m_fb;
    ServiceProcess::Options m_options;
    std::unique_ptr<ServiceProcess> m_svc;
    QString m_dataDir;
    QTemporaryDir m_work;
};

} // namespace

TEST_F(ServiceBackup, BakWritesAConsistentBackupOnTheServer)
{
    auto workstation = attachWithMarker(QStringLiteral("门店A"), 4711);
    const QString reply = shell::ServiceBackup(kHost, m_svc->port(), m_fb->password(), QStringLiteral("门店A"));
    const QString prefix = QStringLiteral("账套备份成功：");
    ASSERT_TRUE(reply.startsWith(prefix)) << reply.toStdString();
    const QString fbz = reply.mid(prefix.size());
    EXPECT_TRUE(fbz.startsWith(m_svc->backupDir() + QStringLiteral("门店A_"))) << fbz.toStdString();
    EXPECT_TRUE(fbz.endsWith(QStringLiteral(".fbz")));
    // Readable by its owner only.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(fbz) & others, 0);
    EXPECT_EQ(markerOf(fbz, m_work.filePath(QStringLiteral("copy.FDB"))), 4711);
    workstation->close();
    expectCleanAfterwards(QStringLiteral("门店A"));
}

TEST_F(ServiceBackup, ABakWhileAWorkstationWritesRestoresToAConsistentSet)
{
    // A workstation adds rows and counts them in one transaction, without pause, through the
    // database server while the service copies the set.
    db::Connection setup;
    setup.open(onServer(QStringLiteral("X")));
    setup.execute(QStringLiteral("CREATE TABLE SVC_W (ID INTEGER NOT NULL)"));
    setup.execute(QStringLiteral("CREATE TABLE SVC_C (N INTEGER NOT NULL)"));
    setup.execute(QStringLiteral("INSERT INTO SVC_C (N) VALUES (0)"));
    setup.close();
    std::atomic_bool stop{false};
    std::atomic_int commits{0};
    std::string writerError;
    std::thread writer([&] {
        try {
            db::Connection w;
            w.open(onServer(QStringLiteral("X")));
            for (int i = 0; !stop; ++i) {
                db::Transaction t(w);
                for (int k = 0; k < 10; ++k)
                    w.execute(QStringLiteral("INSERT INTO SVC_W (ID) VALUES (:i)"), {{QStringLiteral("i"), db::Value(i * 10 + k)}});
                w.execute(QStringLiteral("UPDATE SVC_C SET N = N + 10"));
                t.commit();
                ++commits;
            }
            w.close();
        } catch (const std::exception &e) {
            writerError = e.what();
        }
    });
    while (commits < 3 && writerError.empty())
        QThread::msleep(5);
    // A backup that a busy machine let run between two of the writer's commits shows nothing of
    // this: it is taken again.
    QString reply;
    int during = 0;
    for (int attempt = 0; attempt < 5 && during == 0 && writerError.empty(); ++attempt) {
        const int before = commits;
        reply = shell::ServiceBackup(kHost, m_svc->port(), m_fb->password(), QStringLiteral("X"));
        during = commits - before;
    }
    stop = true;
    writer.join();
    ASSERT_TRUE(writerError.empty()) << writerError;
    EXPECT_GT(during, 0);
    const QString prefix = QStringLiteral("账套备份成功：");
    ASSERT_TRUE(reply.startsWith(prefix)) << reply.toStdString();

    // The backup passes every check of a restore, and its rows agree with their count.
    const QString copy = m_work.filePath(QStringLiteral("restored.FDB"));
    ASSERT_NO_THROW(shell::InflateBackupFile(reply.mid(prefix.size()), copy));
    EXPECT_NO_THROW(shell::ValidateDatabaseFile(copy));
    EXPECT_NO_THROW(shell::CheckAccountSetFile(copy));
    db::Connection c;
    c.open([&] { db::ConnectParams p; p.database = copy; return p; }());
    const qint64 counted = c.scalar(QStringLiteral("SELECT N FROM SVC_C")).asInt();
    EXPECT_GT(counted, 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM SVC_W")).asInt(), counted);
    c.close();
    expectCleanAfterwards(QStringLiteral("X"));
}

// A set left by a writer killed in the middle of a transaction (fixtures of the backup tests): the
// service backs it up as the program backs up its own set, the copy rebuilt by the engine, and the
// backup inflates to a set that Firebird's own validation finds sound, with every committed row.
TEST_F(ServiceBackup, ASetLeftByAKilledWriterIsBackedUpSoundWithEveryRow)
{
    const QString file = m_dataDir + QStringLiteral("/KILLED.FDB");
    lztest::Gunzip(QStringLiteral(LZ_SOURCE_DIR "/tests/shell/backup/fixtures/set-after-a-killed-writer.fdb.gz"), file);
    ASSERT_TRUE(lztest::GiveToServer(file));
    const QString reply = shell::ServiceBackup(kHost, m_svc->port(), m_fb->password(), QStringLiteral("KILLED"));
    const QString prefix = QStringLiteral("账套备份成功：");
    ASSERT_TRUE(reply.startsWith(prefix)) << reply.toStdString();
    const QString copy = m_work.filePath(QStringLiteral("killed.FDB"));
    ASSERT_NO_THROW(shell::InflateBackupFile(reply.mid(prefix.size()), copy));
    EXPECT_EQ(lztest::EngineErrors(copy, false), 0);
    db::Connection c;
    c.open([&] { db::ConnectParams p; p.database = copy; return p; }());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), 12800);
    c.close();
    expectCleanAfterwards(QStringLiteral("KILLED"));
}

TEST_F(ServiceBackup, DownloadOfSeveralPartsInflatesToAWorkingDatabase)
{
    auto workstation = attachWithMarker(QStringLiteral("X"), 17);
    QFile target(m_work.filePath(QStringLiteral("download.fbz")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    qint64 total = -1, last = -1;
    bool ordered = true;
    const qint64 n = shell::ServiceDownload(kHost, m_svc->port(), m_fb->password(), QStringLiteral("X"),
                                            target, [&](qint64 received, qint64 all) {
                                                ordered = ordered && received > last;
                                                last = received;
                                                total = all;
                                            });
    target.close();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(n, total);
    EXPECT_EQ(last, total);
    EXPECT_GT(total, 3 * shell::kServicePartSize);
    EXPECT_EQ(target.size(), total);
    EXPECT_EQ(markerOf(target.fileName(), m_work.filePath(QStringLiteral("dl.FDB"))), 17);
    workstation->close();
    expectCleanAfterwards(QStringLiteral("X"));
}

TEST_F(ServiceBackup, AVanishingOrMisbehavingClientEndsOnlyItsOwnExchange)
{
    // One client takes the first part and vanishes; another stays silent after logging in.
    sys::LineClient silent;
    svctest::handshake(silent, m_svc->port(), m_fb->password());
    {
        sys::LineClient vanishing;
        svctest::handshake(vanishing, m_svc->port(), m_fb->password());
        vanishing.sendLine("DBKX");
        const qint64 total = vanishing.readLine(60000).toLongLong();
        ASSERT_GT(total, 3 * shell::kServicePartSize);
        vanishing.sendLine("0");
        EXPECT_EQ(vanishing.readExactly(shell::kServicePartSize).size(), shell::kServicePartSize);
    }   // closed without "END"

    // Counts other than the bytes sent so far end the exchange with a closed connection.
    for (const QByteArray &count : {QByteArray("5"), QByteArray("abc"), QByteArray("-0"), QByteArray("")}) {
        SCOPED_TRACE(count.toStdString());
        sys::LineClient c;
        svctest::handshake(c, m_svc->port(), m_fb->password());
        c.sendLine("DBKX");
        c.readLine(60000);
        c.sendLine(count);
        try {
            c.readExactly(1);
            ADD_FAILURE() << "the service sent data for a wrong count";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("断开"), std::string::npos) << e.what();
        }
    }

    // Meanwhile the others are served in full.
    EXPECT_EQ(shell::ServiceDir(kHost, m_svc->port(), m_fb->password()), m_dataDir + QLatin1Char('/'));
    const QByteArray whole = shell::ServiceDownload(kHost, m_svc->port(), m_fb->password(), QStringLiteral("X"));
    QFile f(m_work.filePath(QStringLiteral("whole.fbz")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(whole);
    f.close();
    QFile in(f.fileName());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    {
        QFile out(m_work.filePath(QStringLiteral("whole.FDB")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_GT(DecompressStream(in, out), 0);
    }
    expectCleanAfterwards(QStringLiteral("X"));
}

namespace {

// Grows the set to at least `bytes` with rows that record compression cannot shrink, through the
// embedded engine (nothing else has the file open yet).
void growSet(const QString &file, qint64 bytes)
{
    // Without forced writes the rows go in ten times faster; the set is a throw-away copy.
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), file});
    gfix.waitForFinished(60000);
    db::Connection c;
    db::ConnectParams p;
    p.database = file;
    c.open(p);
    c.execute(QStringLiteral("CREATE TABLE BIG_T (ID INTEGER, S VARCHAR(8000) CHARACTER SET OCTETS)"));
    const qint64 rows = bytes / 7800 + 1;
    c.execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = :n) AS DECLARE I INTEGER = 0; BEGIN "
                             "WHILE (I < N) DO BEGIN "
                             "INSERT INTO BIG_T (ID, S) VALUES (:I, RPAD(CAST('' AS VARCHAR(1) CHARACTER SET OCTETS), 8000, GEN_UUID())); "
                             "I = I + 1; "
                             "END END"),
              {{QStringLiteral("n"), db::Value(int(rows))}});
    c.close();
}

// Waits until the file exists (a set's delta file exists exactly while it is in backup mode).
bool waitForFile(const QString &path, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(500);
    }
    return true;
}

} // namespace

TEST_F(ServiceBackup, NoStopOrKillLeavesASetInBackupMode)
{
    const QString set = QStringLiteral("BIG");
    const QString file = m_dataDir + QStringLiteral("/BIG.FDB");
    const QString delta = file + QStringLiteral(".delta");
    ASSERT_TRUE(QFile::copy(lztest::builtAppDir() + QStringLiteral("data/lzSale.FDB"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer clock;
    clock.start();
    growSet(file, 200LL << 20);
    ASSERT_GE(QFileInfo(file).size(), 200LL << 20);
    ASSERT_TRUE(lztest::GiveToServer(file));
    std::cout << "set of " << (QFileInfo(file).size() >> 20) << " MB built in " << clock.elapsed() << " ms\n";

    // A backup is asked for, and the service is told to stop while the set is in backup mode.
    auto backUpAndStop = [&](int signal) {
        std::atomic_bool done{false};
        std::thread client([&] {
            try {
                shell::ServiceBackup(kHost, m_svc->port(), m_fb->password(), set);
            } catch (const std::exception &) {
                // The connection ends with the service.
            }
            done = true;
        });
        const bool inBackupMode = waitForFile(delta, 60000);
        EXPECT_TRUE(inBackupMode) << "the backup never put the set in backup mode";
        const bool stopped = m_svc->stop(signal);
        client.join();
        EXPECT_TRUE(stopped);
        return inBackupMode && stopped;
    };

    // SIGTERM: the service ends backup mode before it ends.
    ASSERT_TRUE(backUpAndStop(SIGTERM));
    EXPECT_EQ(m_svc->exitCode(), 0);
    EXPECT_EQ(backupState(set), 0);
    EXPECT_FALSE(QFileInfo::exists(delta));
    const QString log = m_svc->log();
    EXPECT_TRUE(log.contains(QStringLiteral("signal 15"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("END BACKUP failed"))) << log.toStdString();

    // Nothing but whole backups carry a backup's name.
    auto backupsOnServer = [&] {
        return QDir(m_svc->backupDir()).entryList({QStringLiteral("BIG_*")}, QDir::Files);
    };
    EXPECT_TRUE(backupsOnServer().isEmpty()) << backupsOnServer().join(' ').toStdString();

    // Killed while it compresses: no backup under its name, and its scratch files go at the next
    // start.
    m_svc = std::make_unique<ServiceProcess>(m_options);
    {
        std::thread client([&] {
            try {
                shell::ServiceBackup(kHost, m_svc->port(), m_fb->password(), set);
            } catch (const std::exception &) {
            }
        });
        QDeadlineTimer deadline(120000);
        while (QDir(m_svc->backupDir()).entryList({QStringLiteral(".lzsvc-*.fbz")}, QDir::Files | QDir::Hidden).isEmpty()
               && !deadline.hasExpired())
            QThread::usleep(500);
        EXPECT_FALSE(deadline.hasExpired()) << "compression never started";
        QThread::msleep(50);
        EXPECT_TRUE(m_svc->stop(SIGKILL));
        client.join();
    }
    EXPECT_TRUE(backupsOnServer().isEmpty()) << backupsOnServer().join(' ').toStdString();

    // SIGKILL cannot be caught: the set stays in backup mode until the service starts again.
    m_svc = std::make_unique<ServiceProcess>(m_options);
    EXPECT_TRUE(QDir(m_svc->backupDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_TRUE(backUpAndStop(SIGKILL));
    EXPECT_NE(backupState(set), 0);
    EXPECT_TRUE(QFileInfo::exists(delta));
    m_svc = std::make_unique<ServiceProcess>(m_options);
    EXPECT_EQ(backupState(set), 0);
    EXPECT_FALSE(QFileInfo::exists(delta));
    EXPECT_TRUE(m_svc->log().contains(QStringLiteral("BIG.FDB was left in backup mode"))) << m_svc->log().toStdString();
    // And it serves as before.
    EXPECT_TRUE(shell::ServiceBackup(kHost, m_svc->port(), m_fb->password(), QStringLiteral("X"))
                    .startsWith(QStringLiteral("账套备份成功：")));

    // A delta file next to a set in normal mode is removed at start, by Firebird.
    const QString staleDelta = m_dataDir + QStringLiteral("/X.FDB.delta");
    {
        QFile f(staleDelta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'd'));
    }
    ASSERT_TRUE(lztest::GiveToServer(staleDelta));   // as the server would have left it
    ASSERT_TRUE(m_svc->stop(SIGTERM));
    m_svc = std::make_unique<ServiceProcess>(m_options);
    EXPECT_FALSE(QFileInfo::exists(staleDelta));
    EXPECT_EQ(backupState(QStringLiteral("X")), 0);
    EXPECT_TRUE(m_svc->log().contains(QStringLiteral("X.FDB has a stale delta file"))) << m_svc->log().toStdString();
    std::cout << "whole case: " << clock.elapsed() << " ms\n";
}
