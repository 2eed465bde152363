/*
 * Runs a private Firebird server through a shell script, puts databases into its data folder, and
 * can relay its traffic to count round trips. An FbServer chooses a port, starts the instance and
 * retires it on destruction; the helpers that serve databases take port, folder and password from
 * it, so it must outlive the connections made with them. RoundTripProxy moves bytes on its own
 * thread, which shares an atomic counter with the callers and is stopped through a pipe.
 */
#include "FbServer.h"

#include "TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lztest {

namespace {

const QString kFbServer = QStringLiteral("fbserver.sh");

} // namespace

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, and getsockname then reads the choice back. The socket is
    // closed before the number is returned, so the port is free but not reserved.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot pick a free port");
    }
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

QByteArray PasswordLine(const QString &password)
{
    return password.toUtf8() + '\n';
}

int RunScript(const QString &script, const QStringList &args, QString *output, const QProcessEnvironment &env,
              const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    // Laid over the inherited environment: a name present in both takes the caller's value.
    for (const QString &key : env.keys())
        all.insert(key, env.value(key));
    p.setProcessEnvironment(all);
    // Error output lands in *output too, so a failure message carries what the script complained
    // about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/bash"), QStringList{QStringLiteral(LZ_SOURCE_DIR "/scripts/") + script} + args);
    p.write(input);
    // Gives the script end of file, so a read of its standard input ends instead of waiting for
    // more.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        // The second wait lets the killed process end before the output it left is read.
        p.kill();
        p.waitForFinished(5000);
        *output = script + QStringLiteral(" timed out: ") + QString::fromLocal8Bit(p.readAll());
        return -1;
    }
    *output = QString::fromLocal8Bit(p.readAll());
    // An exit code means something only after a normal exit, so a crash becomes -1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<FbServer> TryStartServer(QString *why)
{
    try {
        return std::make_unique<FbServer>();
    } catch (const std::exception &e) {
        *why = QString::fromUtf8(e.what());
        return nullptr;
    }
}

bool GiveToServer(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat dir{}, own{};
    if (::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &dir) != 0
        || ::stat(path.constData(), &own) != 0)
        return false;
    // A file that already has the folder's owner needs no chown, which matters because an
    // unprivileged process may not give files away.
    return own.st_uid == dir.st_uid || ::chown(path.constData(), dir.st_uid, dir.st_gid) == 0;
}

namespace {

// How to reach <name>.FDB of the server's data folder over loopback TCP.
db::ConnectParams servedFile(const FbServer &server, const QString &name)
{
    db::ConnectParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = QString::number(server.port());
    p.database = server.instDir() + QStringLiteral("/data/") + name + QStringLiteral(".FDB");
    p.password = server.password();
    return p;
}

} // namespace

db::ConnectParams ServeAccountSet(const FbServer &server, const TempAppDir &app, const QString &name)
{
    const db::ConnectParams p = servedFile(server, name);
    // The set is made in the app's own data folder first and then copied. The template copy is
    // readable and writable by its owner only, so the served one must change hands before a server
    // under another account can open it.
    if (!QFile::copy(app.makeAccountSet(name), p.database) || !GiveToServer(p.database))
        throw std::runtime_error(("cannot copy the account set to " + p.database).toStdString());
    return p;
}

db::ConnectParams CreateServedDatabase(const FbServer &server, const QString &name)
{
    const db::ConnectParams p = servedFile(server, name);
    db::Connection::createDatabase(p, 16384, QStringLiteral("UNICODE_FSS"));
    return p;
}

FbServer::FbServer(QString password) : m_password(std::move(password))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory for the server");
    QString out;
    // Each of the up to three attempts asks for a new port, since another process can take one
    // between FreePort and the server's own bind. The text in out is that of the last attempt.
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
        m_port = FreePort();
        m_running = RunScript(kFbServer, {QStringLiteral("start"), instDir(), QString::number(m_port)}, &out,
                              QProcessEnvironment(), PasswordLine(m_password)) == 0;
    }
    // A constructor that throws gets no destructor call, so the instance is retired here. That
    // output goes to a separate string to keep the start's message for the exception.
    if (!m_running) {
        QString ignored;
        RunScript(kFbServer, {QStringLiteral("retire"), instDir()}, &ignored);
        throw std::runtime_error("private Firebird server did not start: " + out.toStdString());
    }
}

FbServer::~FbServer()
{
    // The destructor body runs before m_dir is destroyed, so the instance directory still exists
    // while the script retires it.
    QString ignored;
    RunScript(kFbServer, {QStringLiteral("retire"), instDir()}, &ignored);
}

QString FbServer::instDir() const
{
    return m_dir.path();
}

// ---- RoundTripProxy ------------------------------------------------------------------------

namespace {

int loopbackSocket(int port, bool listening)
{
    // Close-on-exec keeps the relay's sockets out of processes the test starts, which could
    // otherwise hold a connection open after the relay closed it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    // Without TCP_NODELAY small packets could be held back to be joined with later ones, slowing a
    // request and answer protocol.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const bool ok = listening ? ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 16) == 0
                              : ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (!ok) {
        ::close(fd);
        throw std::runtime_error(listening ? "the proxy cannot listen" : "the proxy cannot reach the server");
    }
    return fd;
}

bool sendAll(int fd, const char *p, ssize_t n)
{
    while (n > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has
        // gone into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

RoundTripProxy::RoundTripProxy(int targetPort) : m_target(targetPort)
{
    // Port 0 again leaves the choice to the system. The listening socket and the pipe must both
    // exist before the thread starts, because run() polls them from its first pass.
    m_listen = loopbackSocket(0, true);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(m_listen);
        throw std::runtime_error("pipe() failed");
    }
    m_thread = std::thread([this] { run(); });
}

RoundTripProxy::~RoundTripProxy()
{
    // The byte's value is irrelevant; its arrival wakes poll. The descriptors are closed only
    // after the join, as run() uses them until it returns.
    const char c = 0;
    (void)!::write(m_wake[1], &c, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_listen);
}

void RoundTripProxy::run()
{
    struct Pair
    {
        int client, server;
        bool serverSpoke;  // since the client last sent
    };
    std::vector<Pair> pairs;
    std::vector<char> buf(1 << 16);
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, is simply tried again.
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        // Checked before any traffic, so shutdown does not wait for clients to disconnect.
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                try {
                    const int s = loopbackSocket(m_target, false);
                    const int on = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    pairs.push_back({c, s, true});
                } catch (const std::exception &) {
                    ::close(c);
                }
            }
        }
        std::vector<size_t> gone;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair &p = pairs[i];
            bool closed = false;
            for (int side = 0; side < 2 && !closed; ++side) {
                const pollfd &f = fds[2 + 2 * i + size_t(side)];
                if (!f.revents)
                    continue;
                const int from = side == 0 ? p.client : p.server;
                const int to = side == 0 ? p.server : p.client;
                const ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
                // Zero bytes is an orderly close. A close or error on either side drops both
                // sockets of the pair.
                if (n <= 0 || !sendAll(to, buf.data(), n)) {
                    closed = true;
                    break;
                }
                // Only the first client chunk after server data counts. For example client,
                // client, server, client gives 2: the first chunk clears the flag, the second
                // finds it cleared, the answer sets it, and the last chunk counts again.
                if (side == 1) {
                    p.serverSpoke = true;
                } else if (p.serverSpoke) {
                    ++m_trips;
                    p.serverSpoke = false;
                }
            }
            if (closed)
                gone.push_back(i);
        }
        // Indices were collected in ascending order, so erasing from the back keeps the rest
        // valid: for 0 and 2, pair 2 goes first and 0 still names the same pair.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            ::close(pairs[*it].client);
            ::close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    // Connections still open at shutdown are closed here, since the pairs are known only to this
    // function.
    for (const Pair &p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}

} // namespace lztest
