#include "ServiceServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>

#include <sys/socket.h>
#include <netinet/in.h>

void serviceLog(const QString &text)
{
    static QMutex lock;
    QMutexLocker l(&lock);
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
                            + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString peerAddressOf(qintptr socketDescriptor)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    QHostAddress a(reinterpret_cast<const sockaddr *>(&ss));
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped)
        a = QHostAddress(v4);
    return a.toString();
}

namespace {

AuthLimiter::Policy policyOf(const ServiceConfig &cfg)
{
    AuthLimiter::Policy p;
    p.lockMs = qint64(cfg.authLockSeconds) * 1000;
    p.maxLockMs = qMax<qint64>(p.lockMs, 3600000);
    return p;
}

} // namespace

ServiceServer::ServiceServer(const ServiceConfig &cfg, QObject *parent)
    : QTcpServer(parent), m_cfg(cfg), m_limiter(policyOf(cfg))
{
}

ServiceServer::~ServiceServer() { shutdown(); }

bool ServiceServer::start(QString &error)
{
    QHostAddress addr;
    if (!addr.setAddress(m_cfg.bind)) {
        error = QStringLiteral("invalid bind address %1").arg(m_cfg.bind);
        return false;
    }
    if (!listen(addr, m_cfg.port)) {
        error = QStringLiteral("cannot listen on %1:%2: %3").arg(m_cfg.bind).arg(m_cfg.port).arg(errorString());
        return false;
    }
    return true;
}

void ServiceServer::shutdown()
{
    m_stop = true;
    close();
    // Client threads look at the stop flag at least every few hundred milliseconds.
    const QList<QThread *> threads = m_threads;
    for (QThread *t : threads)
        t->wait();
    qDeleteAll(threads);
    m_threads.clear();
}

void ServiceServer::refuse(qintptr socketDescriptor, const QByteArray &line)
{
    QTcpSocket refused;
    if (refused.setSocketDescriptor(socketDescriptor)) {
        // The client sends nothing before the greeting: closing right after the line loses nothing.
        refused.write(line);
        refused.waitForBytesWritten(200);
        refused.abort();
    }
}

bool ServiceServer::evictOldestPending(const QString &address)
{
    std::shared_ptr<ClientSlot> oldest;
    for (const auto &s : std::as_const(m_slots)) {
        if (s->authenticated || s->evicted || (!address.isEmpty() && s->address != address))
            continue;
        if (!oldest || s->started < oldest->started)
            oldest = s;
    }
    if (!oldest)
        return false;
    oldest->evicted = true;
    return true;
}

void ServiceServer::incomingConnection(qintptr socketDescriptor)
{
    const QString address = peerAddressOf(socketDescriptor);
    if (m_stop) {
        refuse(socketDescriptor, "ERR 账套服务正在停止。\r\n");
        return;
    }
    if (const qint64 locked = m_limiter.lockedFor(address)) {
        refuse(socketDescriptor, QStringLiteral("ERR 密码错误次数过多，此地址已被暂时锁定，请 %1 秒后再试。\r\n")
                                     .arg((locked + 999) / 1000).toUtf8());
        serviceLog(QStringLiteral("%1 refused: locked out after failed authentications").arg(address));
        return;
    }

    auto slot = std::make_shared<ClientSlot>();
    slot->address = address;
    slot->started = ++m_arrivals;
    {
        QMutexLocker l(&m_slotsLock);
        int pendingHere = 0, active = 0;
        for (const auto &s : std::as_const(m_slots)) {
            if (s->evicted)
                continue;
            ++active;
            if (!s->authenticated && s->address == address)
                ++pendingHere;
        }
        if (pendingHere >= m_cfg.maxPendingPerAddress && evictOldestPending(address)) {
            --active;
            serviceLog(QStringLiteral("%1 has too many connections waiting to authenticate; closing its oldest").arg(address));
        }
        if (active >= m_cfg.maxClients) {
            if (!evictOldestPending(QString())) {
                l.unlock();
                refuse(socketDescriptor, "ERR 账套服务连接数已满，请稍后再试。\r\n");
                serviceLog(QStringLiteral("%1 refused: too many clients").arg(address));
                return;
            }
            serviceLog(QStringLiteral("all connections taken; closing the oldest one waiting to authenticate"));
        }
        m_slots.append(slot);
    }

    const ServiceConfig &cfg = m_cfg;
    const std::atomic_bool &stop = m_stop;
    AuthLimiter &limiter = m_limiter;
    QThread *t = QThread::create([&cfg, &stop, &limiter, slot, socketDescriptor] {
        runClientSession(cfg, stop, limiter, *slot, socketDescriptor);
    });
    m_threads.append(t);
    connect(t, &QThread::finished, this, [this, t, slot] {
        {
            QMutexLocker l(&m_slotsLock);
            m_slots.removeOne(slot);
        }
        if (m_threads.removeOne(t))
            t->deleteLater();
    });
    t->start();
}
