// "bak" and "DBK" against a private Firebird server: consistent copies taken while the set is
// attached, downloads of several parts that inflate to a working database, and clients that
// misbehave or vanish in the middle of a download without disturbing the others.
#include "support/rules/FbServer.h"
#include "ServiceHarness.h"
#include "support/rules/TestEnv.h"
#include "core/CommonStream.h"
#include "platform/db/Connection.h"
#include "shell/ServiceClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using svctest::ServiceProcess;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

class ServiceBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fb = std::make_unique<lztest::FbServer>(QStringLiteral("svc-pw-1"));
        m_dataDir = m_fb->instDir() + QStringLiteral("/data");
        for (const QString &name : {QStringLiteral("门店A"), QStringLiteral("X")}) {
            const QString file = m_dataDir + QLatin1Char('/') + name + QStringLiteral(".FDB");
            ASSERT_TRUE(QFile::copy(lztest::builtAppDir() + QStringLiteral("data/lzSale.FDB"), file));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        }
        ServiceProcess::Options o;
        o.dataDir = m_dataDir;
        o.password = m_fb->password();
        o.firebirdPort = quint16(m_fb->port());
        o.idleSeconds = 5;
        m_svc = std::make_unique<ServiceProcess>(o);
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
        QDeadlineTimer deadline(5000);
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

    std::unique_ptr<lztest::FbServer> m_fb;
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
