#include "FbServer.h"

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace lztest {

namespace {

QString script()
{
    return QStringLiteral(LZ_SOURCE_DIR "/scripts/fbserver.sh");
}

// A loopback port nobody listens on now: bind port 0 and let the system choose.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

QString run(const QStringList &args, int &exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/bash"), QStringList{script()} + args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        exitCode = -1;
        return QStringLiteral("fbserver.sh timed out");
    }
    exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

} // namespace

FbServer::FbServer(QString password) : m_password(std::move(password))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory for the server");
    QString out;
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
        m_port = freePort();
        int rc = 0;
        out = run({QStringLiteral("start"), instDir(), QString::number(m_port), m_password}, rc);
        m_running = rc == 0;
    }
    if (!m_running)
        throw std::runtime_error("private Firebird server did not start: " + out.toStdString());
}

FbServer::~FbServer()
{
    if (m_running) {
        int rc = 0;
        run({QStringLiteral("stop"), instDir()}, rc);
    }
}

QString FbServer::instDir() const
{
    return m_dir.path();
}

} // namespace lztest
