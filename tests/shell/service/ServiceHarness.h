// Helpers of the account-set service tests: the real service as a child process, a scripted fake
// service for the client side, and the challenge answer for raw protocol tests.
#pragma once

#include "platform/sys/LineClient.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <thread>

class QTcpSocket;

namespace svctest {

// A loopback port nobody listens on at the moment.
quint16 unusedPort();

// build/app/lzerp-service on a free loopback port, configured through its own ini file.
class ServiceProcess
{
public:
    struct Options
    {
        QString dataDir;
        QString password = QStringLiteral("s3cret-密码-0123");
        int idleSeconds = 30;
        quint16 firebirdPort = 0;   // 0: a port where no database server listens
        QStringList settings;       // further "Key=value" lines of its ini file
    };
    explicit ServiceProcess(const Options &options);
    ~ServiceProcess();

    quint16 port() const { return m_port; }
    QString password() const { return m_options.password; }
    // Sends the signal to the service and waits (at most waitMs) for it to end; true when it did.
    bool stop(int signal, int waitMs = 30000);
    // The exit code once it has ended (-1 after a crash or a signal it did not handle).
    int exitCode() const;
    QString backupDir() const { return m_dir.path() + QStringLiteral("/backup/"); }
    // What the service logged so far (its log file, without the rotated ones).
    QString log();
    QString dir() const { return m_dir.path() + QLatin1Char('/'); }

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_proc;
    quint16 m_port = 0;
};

// Connects and answers the challenge of the service; leaves the client ready for a command.
void handshake(sys::LineClient &client, quint16 port, const QString &password);

// A loopback address other than 127.0.0.1 that a socket can be bound to (127.0.0.n), or empty
// when the system allows none: clients from it count as another machine.
QString otherLoopback(int n = 2);

// A raw connection to the service from the local address `from`; null when it cannot be made.
std::unique_ptr<QTcpSocket> connectFrom(const QString &from, quint16 port);
// One line (CR LF dropped), or empty when the connection closed or nothing came within waitMs.
QByteArray readLineFrom(QTcpSocket &sock, int waitMs = 10000);

// A one-connection fake service on a loopback port. `script` runs in the fake's own thread with
// the accepted socket; lines it reads with readLine() are recorded.
class FakeService
{
public:
    using Script = std::function<void(FakeService &, QTcpSocket &)>;
    explicit FakeService(Script script);
    ~FakeService();

    quint16 port() const { return m_port; }
    // For scripts: reads one line (CR LF dropped) and records it; empty QByteArray() when the
    // client closed or nothing came for 5 s.
    QByteArray readLine(QTcpSocket &sock);
    static void send(QTcpSocket &sock, const QByteArray &bytes);
    // Waits until the client closes (at most 10 s).
    static void waitForClose(QTcpSocket &sock);
    // The standard greeting and acceptance of any answer.
    void acceptAnyAuth(QTcpSocket &sock);
    // Waits for the script to end and returns the lines it read.
    QStringList lines();

private:
    Script m_script;
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace svctest
