// The account-set service as a child process, without a database server: the challenge, the
// data directory, refusal of unsafe names and of bad lines, the idle time-out and clients that
// are served side by side.
#include "ServiceHarness.h"
#include "support/rules/TestEnv.h"
#include "shell/ServiceClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using svctest::ServiceProcess;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

class ServiceProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // A Chinese directory name checks that the directory travels as UTF-8.
        m_dataDir = m_tmp.path() + QStringLiteral("/服务器数据");
        ASSERT_TRUE(QDir().mkpath(m_dataDir));
        for (const char *name : {"X.FDB", "MUTILDB.FDB", "security3.fdb", "notes.fdb"}) {
            QFile f(m_dataDir + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
    }

    ServiceProcess::Options options(int idleSeconds = 30) const
    {
        ServiceProcess::Options o;
        o.dataDir = m_dataDir;
        o.idleSeconds = idleSeconds;
        return o;
    }

    // Expects the service to answer a refusal line and then close the connection.
    static void expectRefusedAndClosed(sys::LineClient &c)
    {
        const QByteArray reply = c.readLine();
        EXPECT_TRUE(reply.startsWith("ERR ")) << reply.toStdString();
        try {
            const QByteArray more = c.readLine();
            ADD_FAILURE() << "connection still open, got: " << more.toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("断开"), std::string::npos) << e.what();
        }
    }

    lztest::TempAppDir m_home{false};   // the workstation's program directory (its keys)
    QTemporaryDir m_tmp;
    QString m_dataDir;
};

} // namespace

TEST_F(ServiceProtocol, DirAnswersTheDataDirectoryEndingWithASeparator)
{
    ServiceProcess svc(options());
    EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), m_dataDir + QLatin1Char('/'));
}

TEST_F(ServiceProtocol, OnlyTheRightPasswordOpensTheService)
{
    ServiceProcess svc(options());
    try {
        shell::ServiceDir(kHost, svc.port(), QStringLiteral("s3cret"));
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("密码不正确"), std::string::npos) << e.what();
    }
    // Commands in place of the answer, or a malformed answer, are refused the same way.
    for (const QByteArray &answer : {QByteArray("dir"), QByteArray("AUTH "), QByteArray("AUTH zz"),
                                     QByteArray("AUTH ") + QByteArray(64, '0')}) {
        SCOPED_TRACE(answer.toStdString());
        sys::LineClient c;
        c.connectTo(kHost, svc.port());
        ASSERT_TRUE(c.readLine().startsWith("LZAUTH "));
        c.sendLine(answer);
        expectRefusedAndClosed(c);
    }
    EXPECT_NO_THROW(shell::ServiceDir(kHost, svc.port(), svc.password()));
    // Nothing secret reaches the log.
    const QString log = svc.log();
    EXPECT_FALSE(log.contains(svc.password()));
    EXPECT_FALSE(log.contains(QString::fromLatin1(svc.password().toUtf8().toBase64())));
    EXPECT_TRUE(log.contains(QStringLiteral("failed authentication")));
}

TEST_F(ServiceProtocol, RefusesNamesOutsideTheAccountSets)
{
    ServiceProcess svc(options());
    const QString invalid = QStringLiteral("账套备份失败：账套名称不合法。");
    struct Case
    {
        QString name;
        QString reply;   // the start of the expected answer
    };
    const Case cases[] = {
        {QStringLiteral("../X"), invalid},
        {QStringLiteral(".."), invalid},
        {QStringLiteral("sub/X"), invalid},
        {QStringLiteral("/tmp/X"), invalid},
        {QStringLiteral("sub\\X"), invalid},
        {QStringLiteral("X") + QChar(u'\0'), invalid},
        {QStringLiteral("\x01X"), invalid},
        {QStringLiteral("\tX"), invalid},
        {QStringLiteral(" X"), invalid},
        {QStringLiteral("C:X"), invalid},
        {QStringLiteral("X*"), invalid},
        {QStringLiteral("X?"), invalid},
        {QStringLiteral("X\""), invalid},
        {QStringLiteral("<X>"), invalid},
        {QStringLiteral("X|Y"), invalid},
        {QString(), invalid},
        {QString(65, QChar(u'A')), invalid},
        // Files of the directory that are no account sets.
        {QStringLiteral("MUTILDB"), QStringLiteral("账套备份失败：账套“MUTILDB”不存在。")},
        {QStringLiteral("security3"), QStringLiteral("账套备份失败：账套“security3”不存在。")},
        {QStringLiteral("notes"), QStringLiteral("账套备份失败：账套“notes”不存在。")},
        {QStringLiteral("Y"), QStringLiteral("账套备份失败：账套“Y”不存在。")},
        // A real set (its name matched without regard to case) gets as far as the database
        // server, which is not running here.
        {QStringLiteral("x"), QStringLiteral("账套备份失败：无法连接到数据库服务器")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString reply = shell::ServiceBackup(kHost, svc.port(), svc.password(), c.name);
        EXPECT_TRUE(reply.startsWith(c.reply)) << reply.toStdString();
    }
    // A download of such names is refused before anything is sent.
    for (const QString &name : {QStringLiteral("../X"), QStringLiteral(".."), QStringLiteral("a/X"),
                                QStringLiteral("MUTILDB"), QStringLiteral("X")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            shell::ServiceDownload(kHost, svc.port(), svc.password(), name);
            ADD_FAILURE() << "download was not refused";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("账套服务拒绝了下载"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(QDir(svc.backupDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ServiceProtocol, BadLinesEndTheConnection)
{
    ServiceProcess svc(options());
    {
        SCOPED_TRACE("overlong line instead of the answer");
        sys::LineClient c;
        c.connectTo(kHost, svc.port());
        c.readLine();
        c.sendLine(QByteArray(20000, 'A'));
        expectRefusedAndClosed(c);
    }
    const QByteArray cases[] = {QByteArray(20000, 'd'), "hello", "DIR", "dir ", "bak\xff\xfeX",
                                "xyz" + QByteArray(16000, 'z')};
    for (const QByteArray &line : cases) {
        SCOPED_TRACE(line.left(20).toStdString());
        sys::LineClient c;
        svctest::handshake(c, svc.port(), svc.password());
        c.sendLine(line);
        expectRefusedAndClosed(c);
    }
    // A line of exactly the limit is still read (and refused as a name, not as a line).
    sys::LineClient c;
    svctest::handshake(c, svc.port(), svc.password());
    c.sendLine("bak" + QByteArray(16381, 'n'));
    EXPECT_EQ(QString::fromUtf8(c.readLine()), QStringLiteral("账套备份失败：账套名称不合法。"));
}

TEST_F(ServiceProtocol, SilentClientsAreClosedAndOthersAreServedMeanwhile)
{
    {
        // Two clients stay silent, one before and one after the challenge, and no time-out of the
        // service can end them during the case: another client is served all the same.
        ServiceProcess::Options o = options(600);
        o.settings << QStringLiteral("AuthTimeout=600");
        ServiceProcess svc(o);
        sys::LineClient beforeAuth, afterAuth;
        beforeAuth.connectTo(kHost, svc.port());
        beforeAuth.readLine();
        svctest::handshake(afterAuth, svc.port(), svc.password());
        EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), m_dataDir + QLatin1Char('/'));
        EXPECT_FALSE(svc.log().contains(QStringLiteral("silent too long")));
    }

    // With an idle time-out of a second, silent clients are closed; they would wait twenty.
    ServiceProcess svc(options(1));
    sys::LineClient::Timeouts t;
    t.readMs = 20000;
    sys::LineClient beforeAuth(t), afterAuth(t);
    beforeAuth.connectTo(kHost, svc.port());
    beforeAuth.readLine();
    svctest::handshake(afterAuth, svc.port(), svc.password());
    for (sys::LineClient *c : {&beforeAuth, &afterAuth}) {
        try {
            c->readLine();
            ADD_FAILURE() << "a silent client was not closed";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("断开"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(svc.log().contains(QStringLiteral("silent too long")));
}

TEST_F(ServiceProtocol, AGuesserGetsAFewTriesAndTheRightPasswordStillLogsIn)
{
    const QString guesser = svctest::otherLoopback();
    if (guesser.isEmpty())
        GTEST_SKIP() << "no second loopback address to guess from";
    ServiceProcess svc(options());
    int judged = 0, lockedOut = 0, other = 0;
    for (int i = 0; i < 1000; ++i) {
        auto s = svctest::connectFrom(guesser, svc.port());
        ASSERT_TRUE(s) << "connection " << i;
        QByteArray line = svctest::readLineFrom(*s);
        if (line.startsWith("LZAUTH ")) {
            s->write("AUTH " + QByteArray::number(i).rightJustified(64, '0') + "\r\n");
            line = svctest::readLineFrom(*s);
        }
        if (line.contains(QStringLiteral("密码不正确").toUtf8()))
            ++judged;
        else if (line.contains(QStringLiteral("锁定").toUtf8()))
            ++lockedOut;
        else
            ++other;
        if (i == 2 || i == 500) {
            // Meanwhile a workstation that knows the password is served: neither the guesser's
            // delays nor its lock-out hold it back.
            EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), m_dataDir + QLatin1Char('/'))
                << "after guess " << i;
        }
    }
    std::cout << "1000 guesses: " << judged << " judged, " << lockedOut << " locked out, " << other << " other\n";
    EXPECT_LE(judged, 5);
    EXPECT_GE(lockedOut, 990);
    EXPECT_EQ(other, 0);
    // The locked-out address learns how long it has to wait (once its answer has come: a
    // workstation with its key may share the address).
    auto s = svctest::connectFrom(guesser, svc.port());
    ASSERT_TRUE(s);
    ASSERT_TRUE(svctest::readLineFrom(*s).startsWith("LZAUTH "));
    s->write("AUTH " + QByteArray(64, '0') + "\r\n");
    EXPECT_TRUE(QString::fromUtf8(svctest::readLineFrom(*s)).contains(QStringLiteral("秒后再试")));
    EXPECT_NO_THROW(shell::ServiceDir(kHost, svc.port(), svc.password()));
    EXPECT_TRUE(svc.log().contains(QStringLiteral("locked out")));
}

TEST_F(ServiceProtocol, IdleConnectionsDoNotKeepARealClientOut)
{
    // No time-out of the service ends an idle connection during a case: a real client gets in
    // only because the service makes room for it.
    ServiceProcess::Options o = options(600);
    o.settings << QStringLiteral("AuthTimeout=600");
    QStringList others;
    for (int n = 2; n <= 17; ++n)
        others << svctest::otherLoopback(n);
    const bool spread = !others.contains(QString());
    // Where the 64 silent connections come from, how many of them may stay open (a few per
    // address, and never more than all slots), and how the service says it made room.
    struct Case
    {
        const char *what;
        std::function<QString(int)> from;
        bool needsOthers;
        int mayStayOpen;
        const char *logged;
    };
    const Case cases[] = {
        {"64 from another address", [&](int) { return others.value(0); }, true, 4, "closing its oldest"},
        {"64 from the client's own address", [](int) { return QStringLiteral("127.0.0.1"); }, false, 4,
         "closing its oldest"},
        {"64 over 16 addresses, more than all slots", [&](int i) { return others.value(i % 16); }, true, 32,
         "found all connections taken"},
    };
    for (const Case &c : cases) {
        if (c.needsOthers && !spread) {
            std::cout << "skipped (no second loopback address): " << c.what << "\n";
            continue;
        }
        SCOPED_TRACE(c.what);
        ServiceProcess svc(o);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 64; ++i) {
            auto s = svctest::connectFrom(c.from(i), svc.port());
            if (s)
                idle.push_back(std::move(s));
        }
        ASSERT_EQ(idle.size(), 64u);
        for (auto &s : idle)
            s->waitForReadyRead(20);
        EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), m_dataDir + QLatin1Char('/'));
        // The silent ones have been closed, all but a few per address.
        int open = 0;
        QDeadlineTimer deadline(60000);
        do {
            open = 0;
            for (auto &s : idle) {
                s->waitForReadyRead(1);
                open += s->state() == QAbstractSocket::ConnectedState;
            }
        } while (open > c.mayStayOpen && !deadline.hasExpired());
        EXPECT_LE(open, c.mayStayOpen);
        const QString log = svc.log();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("silent too long"))) << log.toStdString();
    }
}
