#include "platform/sys/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sys {

namespace {

// The user's private runtime directory when the session has one, else the shared temporary
// directory; the user id in the file name keeps users apart there.
QString lockDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(const QString &name)
    : m_path(lockDirectory() + QLatin1Char('/') + name + QLatin1Char('-')
             + QString::number(::getuid()) + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance() { unlock(); }

SingleInstance::Outcome SingleInstance::tryLock()
{
    if (m_fd >= 0)
        return Outcome::Acquired;
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_path);
    // O_NOFOLLOW: in a shared temporary directory the name could be a planted link.
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Outcome::Busy;
        m_error = QString::fromLocal8Bit(std::strerror(err));
        return Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Acquired;
}

void SingleInstance::unlock()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it could let a third process lock a fresh file of the same name
    // while a second one still waits on the old inode.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace sys
