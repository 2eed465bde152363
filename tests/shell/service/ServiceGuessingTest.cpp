// The account-set service against guessers: an attack from thousands of addresses gets no more
// answers judged than the overall limit allows, a workstation that has logged in before gets in
// throughout with its key (also from an address the guessers have locked out), keys are the
// workstation's own, a guessable server password is refused or warned about, and the log is
// rotated, with guessers counted rather than logged a line each.
#include "ServiceHarness.h"
#include "shell/ServiceClient.h"
#include "support/rules/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

using svctest::ServiceProcess;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

QByteArray wrongAnswer()
{
    QByteArray b(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), 8);
    return "AUTH " + b.toHex() + "\r\n";
}

// One guess from `from`: the reply to a wrong answer.
QByteArray guess(const QString &from, quint16 port)
{
    auto s = svctest::connectFrom(from, port);
    if (!s)
        return "(no connection)";
    QByteArray line = svctest::readLineFrom(*s);
    if (!line.startsWith("LZAUTH "))
        return line;
    s->write(wrongAnswer());
    return svctest::readLineFrom(*s);
}

std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "(no error)";
}

// The times the service judged a wrong answer without a workstation key, from its log.
QList<QDateTime> judgedTimes(const QString &log)
{
    static const QRegularExpression re(QStringLiteral("^(\\S+) \\S+ failed authentication$"),
                                       QRegularExpression::MultilineOption);
    QList<QDateTime> times;
    for (auto it = re.globalMatch(log); it.hasNext();)
        times << QDateTime::fromString(it.next().captured(1), Qt::ISODateWithMs);
    std::sort(times.begin(), times.end());
    return times;
}

class ServiceGuessing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_dataDir = m_tmp.path() + QStringLiteral("/data");
        ASSERT_TRUE(QDir().mkpath(m_dataDir));
    }
    ServiceProcess::Options options(const QStringList &settings = {}) const
    {
        ServiceProcess::Options o;
        o.dataDir = m_dataDir;
        o.settings = settings;
        return o;
    }

    lztest::TempAppDir m_home{false};   // the workstation's program directory (its keys)
    QTemporaryDir m_tmp;
    QString m_dataDir;
};

} // namespace

TEST_F(ServiceGuessing, AnAttackFromThousandsOfAddressesIsHeldToTheLimitAndAKnownWorkstationGetsIn)
{
    if (svctest::otherLoopback(2).isEmpty())
        GTEST_SKIP() << "no loopback addresses besides 127.0.0.1 to guess from";
    constexpr int kLimit = 10;
    constexpr int kWindowMs = 2000;
    ServiceProcess svc(options({QStringLiteral("AuthFailuresPerWindow=%1").arg(kLimit),
                                QStringLiteral("AuthWindowSeconds=%1").arg(kWindowMs / 1000),
                                QStringLiteral("LogMaxKB=262144")}));
    const QString dir = m_dataDir + QLatin1Char('/');

    // The workstation logs in once and keeps its key.
    ASSERT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);

    // Guessers lock its address out.
    for (int i = 0; i < 5; ++i)
        guess(kHost, svc.port());
    EXPECT_TRUE(QString::fromUtf8(guess(kHost, svc.port())).contains(QStringLiteral("锁定")));
    {
        // A workstation without a key is kept out of that address now ...
        lztest::TempAppDir stranger(false);
        const std::string err = errorOf([&] { shell::ServiceDir(kHost, svc.port(), svc.password()); });
        EXPECT_NE(err.find("锁定"), std::string::npos) << err;
    }
    // ... the one with its key is not.
    EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);

    // Guessers from thousands of addresses, one wrong answer each, side by side.
    constexpr int kAddresses = 2000;
    std::atomic_bool done{false};
    std::atomic_int judged{0}, refused{0}, locked{0}, other{0}, addresses{0}, running{12};
    std::vector<std::thread> guessers;
    QElapsedTimer clock;
    clock.start();
    for (int t = 0; t < 12; ++t) {
        guessers.emplace_back([&, t] {
            for (int i = 0; addresses++ < kAddresses; ++i) {
                const QString from = QStringLiteral("127.%1.%2.%3").arg(10 + t).arg(i / 250 % 250).arg(i % 250 + 1);
                const QString reply = QString::fromUtf8(guess(from, svc.port()));
                if (reply.contains(QStringLiteral("密码不正确")))
                    ++judged;
                else if (reply.contains(QStringLiteral("过于频繁")))
                    ++refused;
                else if (reply.contains(QStringLiteral("锁定")))
                    ++locked;
                else
                    ++other;
            }
            if (--running == 0)
                done = true;
        });
    }
    // Meanwhile the workstation logs in again and again, with its key, until the attack is over.
    int logins = 0, duringTheAttack = 0;
    do {
        const bool attackOn = !done;
        const std::string err = errorOf([&] { EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir); });
        EXPECT_EQ(err, "(no error)");
        ++logins;
        duringTheAttack += attackOn && !done;
        QThread::msleep(200);
    } while (!done);
    for (std::thread &g : guessers)
        g.join();
    const qint64 attackMs = clock.elapsed();
    const int guesses = judged + refused + locked + other;
    std::cout << guesses << " guesses from as many addresses in " << attackMs << " ms: " << judged << " judged, "
              << refused << " refused unjudged, " << locked << " locked out, " << other << " other; " << logins
              << " logins of the workstation, " << duringTheAttack << " of them begun and ended during the attack\n";

    EXPECT_EQ(guesses, kAddresses);
    EXPECT_GT(refused, 0);
    EXPECT_GT(duringTheAttack, 0);
    // No more judged than the limit per window: over the whole attack, and in every window the
    // service's log shows. A line is stamped when it is written, a moment after its answer was
    // let in to be judged, and a busy machine can make that moment longer for one than for
    // another: the windows looked at are shorter by that much.
    constexpr int kStampSkewMs = 500;
    const int windows = int(attackMs / kWindowMs) + 2;
    EXPECT_LE(judged, kLimit * windows);
    const QList<QDateTime> times = judgedTimes(svc.log());
    ASSERT_GE(times.size(), judged.load());
    for (int i = 0; i < times.size(); ++i) {
        int inWindow = 0;
        for (int j = i; j < times.size() && times[i].msecsTo(times[j]) < kWindowMs - kStampSkewMs; ++j)
            ++inWindow;
        ASSERT_LE(inWindow, kLimit) << "from " << times[i].toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST_F(ServiceGuessing, AKeyIsTheWorkstationsOwnAndProvesNothingAboutThePassword)
{
    ServiceProcess svc(options());
    const QString dir = m_dataDir + QLatin1Char('/');
    ASSERT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);
    // Kept in the program directory, readable by its owner only, one line for this service.
    const QString keyFile = shell::ServiceKeyFile();
    EXPECT_TRUE(keyFile.startsWith(m_home.path()));
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    f.close();
    EXPECT_TRUE(stored.startsWith("127.0.0.1:" + QByteArray::number(svc.port()) + ' ')) << stored.toStdString();
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(keyFile) & others, 0);
    EXPECT_EQ(QFile::permissions(svc.dir() + QStringLiteral("lzerp-service.keys")) & others, 0);
    const QString secret = QString::fromLatin1(stored.trimmed().split(' ').value(2));
    EXPECT_FALSE(svc.log().contains(secret));

    // The next login proves the key and gets no other.
    ASSERT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);
    EXPECT_TRUE(svc.log().contains(QStringLiteral("authenticated with its workstation key")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);
    f.close();

    // With a wrong password the key is judged on its own and locked out on its own: the
    // address is not, so another workstation there gets in.
    for (int i = 0; i < 4; ++i) {
        const std::string err = errorOf([&] { shell::ServiceDir(kHost, svc.port(), QStringLiteral("wrong-password")); });
        EXPECT_NE(err.find("密码不正确"), std::string::npos) << err;
    }
    const std::string err = errorOf([&] { shell::ServiceDir(kHost, svc.port(), QStringLiteral("wrong-password")); });
    EXPECT_NE(err.find("锁定"), std::string::npos) << err;
    EXPECT_TRUE(svc.log().contains(QStringLiteral("failed authentication (with a workstation key)")));
    {
        lztest::TempAppDir another(false);
        EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);
    }

    // A key whose secret is not the one the service gave proves nothing: the answer counts as
    // one without a key, and the right password gets a new key.
    QByteArray forged = stored;
    forged[forged.size() - 2] = forged[forged.size() - 2] == 'a' ? 'b' : 'a';
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(forged);
    f.close();
    EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray renewed = f.readAll();
    EXPECT_NE(renewed, forged);
    EXPECT_NE(renewed, stored);
}

TEST_F(ServiceGuessing, AGuessablePasswordIsRefusedUnlessAllowedAndThenWarnedAbout)
{
    struct Case
    {
        const char *password;
        const char *allowShort;   // the value of AllowShortPassword; none when null
        bool starts;
        const char *says;
    };
    const Case cases[] = {
        {"847", nullptr, false, "shorter than 12 characters"},
        {"abc1234", "0", false, "shorter than 12 characters"},
        {"abcd1234ef1", nullptr, false, "shorter than 12 characters"},
        {"847", "1", true, "first-run value 847"},
        {"abc1234", "1", true, "shorter than 12 characters"},
        {"abcd1234", "1", true, "shorter than 12 characters"},
        {"abcd1234efgh", nullptr, true, nullptr},
        // Only the digit 1 allows a short password; any other spelling is refused and nothing starts.
        {"847", "01", false, "invalid AllowShortPassword"},
        {"847", "+1", false, "invalid AllowShortPassword"},
        {"847", "1.0", false, "invalid AllowShortPassword"},
        {"847", "yes", false, "invalid AllowShortPassword"},
        {"abcd1234efgh", "01", false, "invalid AllowShortPassword"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.password) + " allow " + (c.allowShort ? c.allowShort : "(none)"));
        ServiceProcess::Options o = options(c.allowShort ? QStringList{QStringLiteral("AllowShortPassword=") + QString::fromLatin1(c.allowShort)}
                                                         : QStringList{});
        o.password = QString::fromLatin1(c.password);
        std::unique_ptr<ServiceProcess> svc;
        std::string failure;
        try {
            svc = std::make_unique<ServiceProcess>(o);
        } catch (const std::runtime_error &e) {
            failure = e.what();
        }
        EXPECT_EQ(bool(svc), c.starts) << failure;
        if (!svc) {
            EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
            continue;
        }
        const QString log = svc->log();
        if (c.says) {
            EXPECT_TRUE(log.contains(QStringLiteral("WARNING")) && log.contains(QString::fromLatin1(c.says)))
                << log.toStdString();
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("WARNING"))) << log.toStdString();
        }
        EXPECT_EQ(shell::ServiceDir(kHost, svc->port(), o.password), m_dataDir + QLatin1Char('/'));
    }
}

// The workstations and the database server read the password as UTF-8 text on one line: Password
// made from another encoding's bytes, or holding a line break, would be another password here, and
// nothing starts.
TEST_F(ServiceGuessing, APasswordThatIsNoLineOfUtf8TextIsRefused)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"服务器密码 in GBK", QByteArray("\xb7\xfe\xce\xf1\xc6\xf7\xc3\xdc\xc2\xeb-0123456789"), "not UTF-8 text"},
        {"a character cut short", QByteArray("s3cret-0123456789\xe5\xaf"), "not UTF-8 text"},
        {"a carriage return inside", QByteArray("s3cret-0123\r456789"), "line break"},
        {"a line feed inside", QByteArray("s3cret-0123\n456789"), "line break"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ServiceProcess::Options o = options({QStringLiteral("Password=") + QString::fromLatin1(c.bytes.toBase64())});
        std::string failure;
        try {
            ServiceProcess svc(o);
        } catch (const std::runtime_error &e) {
            failure = e.what();
        }
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    }
}

TEST_F(ServiceGuessing, TheLogIsRotatedBySize)
{
    ServiceProcess svc(options({QStringLiteral("LogMaxKB=1"), QStringLiteral("LogFiles=3")}));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), m_dataDir + QLatin1Char('/'));
    const QStringList logs = QDir(svc.dir()).entryList({QStringLiteral("service.log*")}, QDir::Files);
    EXPECT_EQ(logs, (QStringList{"service.log", "service.log.1", "service.log.2"}));
    for (const QString &name : logs)
        EXPECT_LE(QFileInfo(svc.dir() + name).size(), 1024 + 200) << name.toStdString();
    EXPECT_TRUE(svc.log().contains(QStringLiteral("dir")));
}

TEST_F(ServiceGuessing, AThousandConnectionsWithoutAuthenticationLeaveTheEarlierLinesInTheLog)
{
    // A log of two files of 2 KB: a line per connection would rotate it many times over.
    ServiceProcess svc(options({QStringLiteral("LogMaxKB=2"), QStringLiteral("LogFiles=2")}));
    const QString dir = m_dataDir + QLatin1Char('/');
    ASSERT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);
    const QString before = svc.log();
    ASSERT_TRUE(before.contains(QStringLiteral("authenticated"))) << before.toStdString();

    // Guessers of three kinds, one after the other: wrong answers (locked out after a few),
    // lines that are no answer, and connections closed without a word.
    for (int i = 0; i < 1000; ++i) {
        auto s = svctest::connectFrom(kHost, svc.port());
        ASSERT_TRUE(s) << "connection " << i;
        ASSERT_TRUE(svctest::readLineFrom(*s).startsWith("LZAUTH ")) << "connection " << i;
        if (i % 3 == 2) {
            s->abort();
            continue;
        }
        s->write(i % 3 == 0 ? wrongAnswer() : QByteArray("hello\r\n"));
        EXPECT_TRUE(svctest::readLineFrom(*s).startsWith("ERR ")) << "connection " << i;
    }
    // Meanwhile the workstation with its key still gets in.
    EXPECT_EQ(shell::ServiceDir(kHost, svc.port(), svc.password()), dir);
    ASSERT_TRUE(svc.stop(SIGTERM));

    QString all;
    for (const QString &name : {QStringLiteral("service.log.1"), QStringLiteral("service.log")}) {
        QFile f(svc.dir() + name);
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    // The lines from before the guessers are still there, in full.
    EXPECT_TRUE(all.contains(before.trimmed())) << all.toStdString();
    // The guessers: each minute the first of their connections in a line of its own, the others
    // counted by what became of them; every wrong answer judged, and the lock-out, one by one.
    static const QRegularExpression counted(
        QStringLiteral("^\\S+ 127\\.0\\.0\\.1: (\\d+) more connections without authentication from \\S+ to \\S+: (.*)$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression shown(
        QStringLiteral("^\\S+ 127\\.0\\.0\\.1:\\d+ (refused: locked out after failed authentications|"
                       "sent no valid answer to the challenge; closing|went away before authentication|"
                       "closed as the service stopped .*)$"),
        QRegularExpression::MultilineOption);
    // A busy machine can leave aborted connections waiting to be noticed while more come: the
    // service then makes room, and counts that among the connections' lines; it is no connection.
    static const QRegularExpression madeRoom(
        QStringLiteral("(\\d+) has too many connections waiting to authenticate; closing its oldest"));
    int countedConnections = 0;
    QString outcomes;
    for (auto it = counted.globalMatch(all); it.hasNext();) {
        const auto m = it.next();
        countedConnections += m.captured(1).toInt();
        outcomes += m.captured(2);
        const auto room = madeRoom.match(m.captured(2));
        if (room.hasMatch())
            countedConnections -= room.captured(1).toInt();
    }
    int shownConnections = 0;
    for (auto it = shown.globalMatch(all); it.hasNext(); it.next())
        ++shownConnections;
    int failed = 0;
    static const QRegularExpression judged(QStringLiteral("^\\S+ 127\\.0\\.0\\.1:\\d+ failed authentication$"),
                                           QRegularExpression::MultilineOption);
    for (auto it = judged.globalMatch(all); it.hasNext(); it.next())
        ++failed;
    EXPECT_GE(failed, 5);
    EXPECT_TRUE(all.contains(QStringLiteral("127.0.0.1 locked out for")));
    EXPECT_GE(shownConnections, 1);
    EXPECT_EQ(countedConnections + shownConnections + failed, 1000) << all.toStdString();
    for (const char *what : {"refused: locked out after failed authentications", "sent no valid answer to the challenge",
                             "went away before authentication"})
        EXPECT_TRUE(outcomes.contains(QString::fromLatin1(what))) << outcomes.toStdString();
    EXPECT_LT(all.count(QLatin1Char('\n')), 40) << all.toStdString();
}
