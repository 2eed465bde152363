/*
 * Runs the service under test as a child process and plays either end of its line protocol over
 * loopback sockets. ServiceProcess writes a configuration into a temporary directory, starts the
 * program and takes the port from its output; tests then connect to that port through handshake(),
 * or through connectFrom() and readLineFrom(). FakeService takes the service's place: one thread
 * accepts one connection and hands it to a script, and the lines read there reach the test through
 * a mutex-guarded list. The sockets are driven by blocking waits with time limits, not by an event
 * loop.
 */
#include "ServiceHarness.h"

#include "support/rules/TestEnv.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

#include <signal.h>

namespace svctest {

quint16 unusedPort()
{
    // The probe stops listening on return, so the number is merely free at that moment, not
    // reserved.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot pick a free port");
    return probe.serverPort();
}

// Returns only once the service has announced its port, so port() is valid for every constructed
// object; each failure on the way throws.
ServiceProcess::ServiceProcess(const Options &options) : m_options(options)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory");
    const QString ini = m_dir.path() + QStringLiteral("/lzerp-service.ini");
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the service configuration");
    const quint16 fbPort = options.firebirdPort ? options.firebirdPort : unusedPort();
    f.write("[Service]\n");
    f.write("DataDir=" + options.dataDir.toUtf8() + "\n");
    f.write("BackupDir=" + backupDir().toUtf8() + "\n");
    f.write("FirebirdHost=127.0.0.1\n");
    f.write("FirebirdPort=" + QByteArray::number(fbPort) + "\n");
    f.write("User=SYSDBA\n");
    // Base64 of the UTF-8 bytes keeps a password with non-ASCII characters plain ASCII in the ini
    // file.
    f.write("Password=" + options.password.toUtf8().toBase64() + "\n");
    f.write("IdleTimeout=" + QByteArray::number(options.idleSeconds) + "\n");
    f.write("LogFile=" + m_dir.path().toUtf8() + "/service.log\n");
    // Written last, so these lines still belong to the [Service] section.
    for (const QString &line : options.settings)
        f.write(line.toUtf8() + "\n");
    // Closing flushes the buffered text; the child must find the complete file when it starts.
    f.close();
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);

    m_proc.setStandardErrorFile(m_dir.path() + QStringLiteral("/service.err"));
    // Port 0 leaves the choice to the system, so the real number has to be read from the output
    // below.
    m_proc.start(lztest::builtAppDir() + QStringLiteral("lzerp-service"),
                 {QStringLiteral("--config"), ini, QStringLiteral("--port"), QStringLiteral("0"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    if (!m_proc.waitForStarted(10000))
        throw std::runtime_error("lzerp-service did not start: " + m_proc.errorString().toStdString());
    QByteArray out;
    QDeadlineTimer deadline(60000);  // a hang guard: it listens within moments
    static const QRegularExpression re(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    while (!deadline.hasExpired()) {
        m_proc.waitForReadyRead(200);
        // Output is collected across reads because the announcement may arrive in pieces.
        out += m_proc.readAllStandardOutput();
        const auto m = re.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            return;
        }
        // Tested after the match, so the last output of a process that has just ended is still
        // examined.
        if (m_proc.state() == QProcess::NotRunning)
            break;
    }
    QFile errFile(m_dir.path() + QStringLiteral("/service.err"));
    const QByteArray err = (errFile.open(QIODevice::ReadOnly) ? errFile.readAll() : QByteArray()) + log().toUtf8();
    // The destructor does not run when the constructor throws, so the child is ended here.
    m_proc.kill();
    m_proc.waitForFinished(5000);
    throw std::runtime_error("lzerp-service did not listen: " + err.toStdString());
}

ServiceProcess::~ServiceProcess()
{
    // Asks for an orderly end first and kills only after 15 seconds without one.
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(15000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
}

bool ServiceProcess::stop(int signal, int waitMs)
{
    // A process that has ended has the id 0, and kill() with 0 would signal the test's own process
    // group.
    if (m_proc.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_proc.processId()), signal);
    return m_proc.waitForFinished(waitMs);
}

int ServiceProcess::exitCode() const
{
    // Meaningful only after the process has ended, for instance once stop() returned true.
    return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
}

QString ServiceProcess::log()
{
    QFile f(m_dir.path() + QStringLiteral("/service.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void handshake(sys::LineClient &client, quint16 port, const QString &password)
{
    client.connectTo(QStringLiteral("127.0.0.1"), port);
    const QByteArray hello = client.readLine();
    if (!hello.startsWith("LZAUTH "))
        throw std::runtime_error("unexpected greeting: " + hello.toStdString());
    // The MAC covers the challenge text as received, after the 7 characters of "LZAUTH ", without
    // decoding it. Its 32 bytes become 64 hex digits.
    const QByteArray mac = QMessageAuthenticationCode::hash(hello.mid(7), password.toUtf8(),
                                                            QCryptographicHash::Sha256);
    client.sendLine("AUTH " + mac.toHex());   // as a workstation without keys
    const QByteArray ok = client.readLine();
    if (ok != "OK")
        throw std::runtime_error("authentication refused: " + ok.toStdString());
}

QString otherLoopback(int n)
{
    const QString address = QStringLiteral("127.0.0.%1").arg(n);
    QTcpServer probe;
    return probe.listen(QHostAddress(address), 0) ? address : QString();
}

std::unique_ptr<QTcpSocket> connectFrom(const QString &from, quint16 port)
{
    auto sock = std::make_unique<QTcpSocket>();
    // Binding before connecting fixes the source address that the service sees; port 0 leaves the
    // local port open.
    if (!sock->bind(QHostAddress(from), 0))
        return nullptr;
    sock->connectToHost(QHostAddress::LocalHost, port);
    if (!sock->waitForConnected(5000))
        return nullptr;
    return sock;
}

QByteArray readLineFrom(QTcpSocket &sock, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!sock.canReadLine()) {
        if (deadline.hasExpired() || sock.state() != QAbstractSocket::ConnectedState)
            return {};
        // Waits in slices of 1 to 100 ms: with 5000 ms left it waits 100, with 30 left it waits
        // 30. A complete line already buffered is returned even if the peer has closed.
        sock.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
    }
    QByteArray line = sock.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

FakeService::FakeService(Script script) : m_script(std::move(script))
{
    std::promise<quint16> portPromise;
    auto portFuture = portPromise.get_future();
    // Server and socket are created and used in this thread, as Qt sockets belong to the thread
    // that made them.
    m_thread = std::thread([this, &portPromise] {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            // Without a value here the constructor would wait on the future for ever.
            portPromise.set_value(0);
            return;
        }
        portPromise.set_value(server.serverPort());
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> sock(server.nextPendingConnection());
        if (sock) {
            m_script(*this, *sock);
            // Drops the connection at once, along with unsent bytes; send() therefore waits until
            // its data is written.
            sock->abort();
        }
    });
    m_port = portFuture.get();
    if (!m_port)
        throw std::runtime_error("fake service cannot listen");
}

FakeService::~FakeService()
{
    // The thread uses this object, so it must end first; with no client that can take the 10
    // seconds of the accept.
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray FakeService::readLine(QTcpSocket &sock)
{
    QDeadlineTimer deadline(5000);
    while (!sock.canReadLine()) {
        if (deadline.hasExpired() || sock.state() != QAbstractSocket::ConnectedState
            || !sock.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // The wait can fail because the client closed right after its last line; that line
            // still counts.
            if (sock.canReadLine())
                break;
            return {};
        }
    }
    QByteArray line = sock.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << QString::fromUtf8(line);
    return line;
}

void FakeService::send(QTcpSocket &sock, const QByteArray &bytes)
{
    // write() only queues the bytes; the waits push them out, and the loop gives up when one
    // fails.
    sock.write(bytes);
    while (sock.bytesToWrite() > 0 && sock.waitForBytesWritten(5000)) {
    }
}

void FakeService::waitForClose(QTcpSocket &sock)
{
    QDeadlineTimer deadline(10000);
    while (sock.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // The wait also lets the socket notice the close, and what arrives meanwhile is discarded.
        sock.waitForReadyRead(100);
        sock.readAll();
    }
}

void FakeService::acceptAnyAuth(QTcpSocket &sock)
{
    send(sock, "LZAUTH 00112233445566778899aabbccddeeff\r\n");
    // The answer is not checked, but readLine() records it, so it appears in lines() ahead of
    // later commands.
    readLine(sock);
    send(sock, "OK\r\n");
}

QStringList FakeService::lines()
{
    // Joining first makes the list complete; a repeated call, or the destructor, then finds
    // nothing to join.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

} // namespace svctest
