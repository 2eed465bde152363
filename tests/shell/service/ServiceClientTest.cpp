// The client side of the service protocol against scripted fake services: the order of the
// count lines, "END" after errors, and time-outs against a service that says nothing.
#include "ServiceHarness.h"
#include "shell/ServiceClient.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <atomic>

using svctest::FakeService;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

// Byte i is (7i + i / 251) mod 256. The 7i term alone repeats every 256 bytes, so each 32768-byte
// part would look the same; with i / 251 added, byte 0 is 0 but byte 32768 is 130, and a part
// fetched twice or out of order shows up in a comparison.
QByteArray pattern(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// Serves `data` for "DBK" the way the real service does.
FakeService::Script serveDownload(const QByteArray &data)
{
    // The script holds its own copy of the array, as it runs after this function has returned and
    // must not refer to the parameter.
    return [data](FakeService &fake, QTcpSocket &sock) {
        fake.acceptAnyAuth(sock);
        fake.readLine(sock);   // DBK + name
        FakeService::send(sock, QByteArray::number(data.size()) + "\r\n");
        for (;;) {
            const QByteArray line = fake.readLine(sock);
            // A null line has to end the loop as "END" does: toInt() would turn it into 0 and the
            // first part would be sent again.
            if (line.isNull() || line == "END")
                break;
            const int from = line.toInt();
            // mid() clips at the end of the data, so the last part needs no special case: with
            // 32769 bytes, count 32768 yields the one byte left, and an empty array yields
            // nothing.
            FakeService::send(sock, data.mid(from, 32768));
        }
        FakeService::waitForClose(sock);
    };
}

// Catches only std::runtime_error; another kind of exception escapes and fails the test. The text
// for "nothing thrown" contains none of the expected messages, so a call that wrongly succeeds
// fails the caller's search.
std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(ServiceClient, DownloadAsksForEachPartOnceInOrder)
{
    struct Case
    {
        int size;
        QStringList counts;
    };
    // Sizes on both sides of the part limit. An empty set is still asked for with "0", exactly
    // 32768 bytes need no second request, and 100000 bytes take three full parts and a fourth of
    // 1696 bytes from 98304.
    const Case cases[] = {
        {0, {"0"}},
        {1000, {"0"}},
        {32768, {"0"}},
        {32769, {"0", "32768"}},
        {100000, {"0", "32768", "65536", "98304"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray data = pattern(c.size);
        FakeService fake(serveDownload(data));
        QList<QPair<qint64, qint64>> progress;
        const QByteArray got = shell::ServiceDownload(
            kHost, fake.port(), QStringLiteral("pw"), QStringLiteral("C:\\数据\\门店A"),
            [&](qint64 r, qint64 t) { progress.append({r, t}); });
        EXPECT_EQ(got, data);
        // The path part before the last backslash is dropped; the name travels as UTF-8.
        const QStringList expected = QStringList{QStringLiteral("AUTH"), QStringLiteral("DBK门店A")}
                                     + c.counts + QStringList{QStringLiteral("END")};
        QStringList lines = fake.lines();
        ASSERT_FALSE(lines.isEmpty());
        // What follows "AUTH" is the answer to the login and not predictable here, so only the
        // word itself is compared.
        lines[0] = lines[0].left(4);
        EXPECT_EQ(lines, expected);
        ASSERT_FALSE(progress.isEmpty());
        // Holds for size 0 too: the progress callback must run at least once, ending with (0, 0).
        EXPECT_EQ(progress.last(), qMakePair(qint64(c.size), qint64(c.size)));
    }
}

TEST(ServiceClient, DownloadStopsOnABadCountAndStillSendsEnd)
{
    struct Case
    {
        QByteArray reply;
        const char *message;
    };
    // In the first case the service's own error text has to reach the caller; the others are no
    // usable count: trailing letters, a negative number, 2^32, and an empty line.
    const Case cases[] = {
        {"ERR 账套“Y”不存在。", "账套“Y”不存在"},
        {"12x", "不是有效的字节数"},
        {"-5", "不是有效的字节数"},
        {"4294967296", "不是有效的字节数"},
        {"", "不是有效的字节数"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        FakeService fake([&c](FakeService &fake, QTcpSocket &sock) {
            fake.acceptAnyAuth(sock);
            fake.readLine(sock);
            FakeService::send(sock, c.reply + "\r\n");
            // Takes in the line the client sends after rejecting the count, so that it is recorded
            // third, after AUTH and DBK.
            fake.readLine(sock);
            FakeService::waitForClose(sock);
        });
        const std::string err = errorOf([&] {
            shell::ServiceDownload(kHost, fake.port(), QStringLiteral("pw"), QStringLiteral("Y"));
        });
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // value(2) gives an empty string when fewer lines came, so a missing "END" fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(fake.lines().value(2), QStringLiteral("END"));
    }
}

TEST(ServiceClient, ABrokenDownloadFailsAndSendsEnd)
{
    // The service announces 70000 bytes but sends only the first part, then goes quiet.
    FakeService fake([](FakeService &fake, QTcpSocket &sock) {
        fake.acceptAnyAuth(sock);
        fake.readLine(sock);
        FakeService::send(sock, "70000\r\n");
        fake.readLine(sock);
        FakeService::send(sock, pattern(32768));
        fake.readLine(sock);
        // Of the 37232 bytes still due, this request covers 32768; after 100 of them the client
        // waits for the rest until its read time-out.
        FakeService::send(sock, pattern(100));
        fake.readLine(sock);
        FakeService::waitForClose(sock);
    });
    shell::ServiceTimeouts t;
    t.readMs = 500;
    QByteArray sink;
    QBuffer buf(&sink);
    buf.open(QIODevice::WriteOnly);
    const std::string err = errorOf([&] {
        shell::ServiceDownload(kHost, fake.port(), QStringLiteral("pw"), QStringLiteral("X"), buf, {}, t);
    });
    EXPECT_NE(err.find("超时"), std::string::npos) << err;
    const QStringList lines = fake.lines();
    EXPECT_EQ(lines.mid(2), (QStringList{"0", "32768", "END"}));
}

TEST(ServiceClient, GivesUpOnAServiceThatSaysNothing)
{
    // The fake keeps silent until the client closes, or until it has waited for far longer than
    // the client's time-out yet less than the default one: the client, not the fake, has to end it.
    std::atomic_bool closedByClient{false};
    FakeService fake([&](FakeService &, QTcpSocket &sock) {
        QDeadlineTimer deadline(20000);
        while (sock.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            // The socket notices the client's close only while it is being waited on, as no event
            // loop runs in this script; the short wait also lets the deadline be checked.
            sock.waitForReadyRead(100);
            sock.readAll();
        }
        closedByClient = sock.state() != QAbstractSocket::ConnectedState;
    });
    shell::ServiceTimeouts t;
    t.readMs = 500;
    // Guards the test itself: if the client ignored `t`, its default time-out would outlast the
    // fake's 20 seconds, and closedByClient would stay false.
    ASSERT_GT(shell::ServiceTimeouts().readMs, 20000);
    const std::string err = errorOf([&] { shell::ServiceDir(kHost, fake.port(), QStringLiteral("pw"), t); });
    EXPECT_NE(err.find("超时"), std::string::npos) << err;
    fake.lines();  // the script has ended
    EXPECT_TRUE(closedByClient);
}

TEST(ServiceClient, RefusesWhatIsNotTheService)
{
    {
        // Another program on the port: no challenge.
        FakeService fake([](FakeService &, QTcpSocket &sock) {
            FakeService::send(sock, "220 mail ready\r\n");
            FakeService::waitForClose(sock);
        });
        const std::string err = errorOf([&] { shell::ServiceDir(kHost, fake.port(), QStringLiteral("pw")); });
        EXPECT_NE(err.find("没有运行账套服务"), std::string::npos) << err;
    }
    {
        // A reply line beyond the line limit.
        FakeService fake([](FakeService &fake, QTcpSocket &sock) {
            fake.acceptAnyAuth(sock);
            fake.readLine(sock);
            // Longer than the 16384 the error has to name, so the client must give up on the line
            // rather than go on collecting it.
            FakeService::send(sock, QByteArray(20000, 'a') + "\r\n");
            FakeService::waitForClose(sock);
        });
        const std::string err = errorOf([&] { shell::ServiceDir(kHost, fake.port(), QStringLiteral("pw")); });
        EXPECT_NE(err.find("16384"), std::string::npos) << err;
    }
    {
        const std::string err = errorOf([&] {
            shell::ServiceDir(kHost, svctest::unusedPort(), QStringLiteral("pw"));
        });
        EXPECT_NE(err.find("无法连接到服务器"), std::string::npos) << err;
    }
}
