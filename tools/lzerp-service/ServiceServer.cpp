#include "ServiceServer.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QHostAddress>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include <sys/socket.h>
#include <netinet/in.h>

namespace {

// Addresses of an interval whose first connection without authentication is logged as it
// happens, and addresses whose counts get a line of their own when it ends (the rest share one).
constexpr int kGuestsShown = 10;
constexpr int kGuestsCounted = 10;

// What the connections of one address without authentication came to within the interval,
// beyond the one logged as it happened.
struct GuestCounts
{
    bool shown = false;
    qint64 total = 0;
    QMap<QString, qint64> byWhat;
};

// The log: standard error until openServiceLog names a file.
struct ServiceLogState
{
    QMutex lock;
    QFile file;
    qint64 maxBytes = 0;
    int files = 1;
    // The interval of serviceLogGuest.
    QDateTime guestSince = QDateTime::currentDateTime();
    QHash<QString, GuestCounts> guests;
    int guestsShown = 0;
};

ServiceLogState &logState()
{
    static ServiceLogState state;
    return state;
}

bool openLogFile(QFile &f)
{
    return f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The full log becomes <log>.1, the older ones move one place up and the oldest is dropped;
// a new log begins.
void rotate(ServiceLogState &st)
{
    const QString path = st.file.fileName();
    st.file.close();
    QFile::remove(path + QStringLiteral(".%1").arg(st.files - 1));
    for (int i = st.files - 2; i >= 1; --i)
        QFile::rename(path + QStringLiteral(".%1").arg(i), path + QStringLiteral(".%1").arg(i + 1));
    if (st.files > 1)
        QFile::rename(path, path + QStringLiteral(".1"));
    else
        QFile::remove(path);
    st.file.setFileName(path);
    openLogFile(st.file);
}

} // namespace

bool openServiceLog(const QString &path, qint64 maxBytes, int files, QString &error)
{
    ServiceLogState &st = logState();
    QMutexLocker l(&st.lock);
    st.file.setFileName(path);
    if (!openLogFile(st.file)) {
        error = QStringLiteral("cannot write the log %1: %2").arg(path, st.file.errorString());
        return false;
    }
    st.maxBytes = maxBytes;
    st.files = qMax(1, files);
    return true;
}

namespace {

void writeLogLine(ServiceLogState &st, const QString &text)
{
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
                            + text.toUtf8() + '\n';
    if (!st.file.isOpen()) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    if (st.file.size() > 0 && st.file.size() + line.size() > st.maxBytes)
        rotate(st);
    st.file.write(line);
    st.file.flush();
}

QString clockTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

// The counts of the interval, the addresses with the most first; then the next interval begins.
void writeGuestCounts(ServiceLogState &st)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<std::pair<QString, const GuestCounts *>> counted;
    for (auto it = st.guests.cbegin(); it != st.guests.cend(); ++it)
        if (it->total > 0)
            counted.append({it.key(), &it.value()});
    std::sort(counted.begin(), counted.end(), [](const auto &a, const auto &b) {
        return a.second->total != b.second->total ? a.second->total > b.second->total : a.first < b.first;
    });
    const QString span = QStringLiteral("from %1 to %2").arg(clockTime(st.guestSince), clockTime(now));
    qint64 restConnections = 0;
    for (int i = 0; i < counted.size(); ++i) {
        const GuestCounts &c = *counted.at(i).second;
        if (i >= kGuestsCounted) {
            restConnections += c.total;
            continue;
        }
        QStringList parts;
        for (auto w = c.byWhat.cbegin(); w != c.byWhat.cend(); ++w)
            parts << QStringLiteral("%1 %2").arg(w.value()).arg(w.key());
        writeLogLine(st, QStringLiteral("%1: %2 more connections without authentication %3: %4")
                             .arg(counted.at(i).first)
                             .arg(c.total)
                             .arg(span, parts.join(QStringLiteral("; "))));
    }
    if (counted.size() > kGuestsCounted)
        writeLogLine(st, QStringLiteral("%1 more addresses: %2 connections without authentication %3")
                             .arg(counted.size() - kGuestsCounted)
                             .arg(restConnections)
                             .arg(span));
    st.guests.clear();
    st.guestsShown = 0;
    st.guestSince = now;
}

} // namespace

void serviceLog(const QString &text)
{
    ServiceLogState &st = logState();
    QMutexLocker l(&st.lock);
    writeLogLine(st, text);
}

void serviceLogGuest(const QString &address, const QString &peer, const QString &what)
{
    ServiceLogState &st = logState();
    QMutexLocker l(&st.lock);
    if (st.guestSince.msecsTo(QDateTime::currentDateTime()) >= kGuestLogIntervalMs)
        writeGuestCounts(st);
    GuestCounts &c = st.guests[address];
    if (!c.shown && st.guestsShown < kGuestsShown) {
        c.shown = true;
        ++st.guestsShown;
        writeLogLine(st, QStringLiteral("%1 %2").arg(peer, what));
        return;
    }
    // One that was not logged as it happened is counted, also for an address that came too late
    // in the interval to have its first shown. Every one of them has closed: that goes unsaid.
    c.shown = true;
    ++c.total;
    ++c.byWhat[what.endsWith(QLatin1String("; closing")) ? what.chopped(9) : what];
}

void flushGuestLog()
{
    ServiceLogState &st = logState();
    QMutexLocker l(&st.lock);
    writeGuestCounts(st);
}

void serviceWarn(const QString &text)
{
    serviceLog(QStringLiteral("WARNING: ") + text);
    const QByteArray line = "lzerp-service: WARNING: " + text.toUtf8() + '\n';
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
    p.globalFailures = cfg.authFailuresPerWindow;
    p.windowMs = qint64(cfg.authWindowSeconds) * 1000;
    return p;
}

} // namespace

ServiceServer::ServiceServer(const ServiceConfig &cfg, QObject *parent)
    : QTcpServer(parent), m_cfg(cfg), m_limiter(policyOf(cfg)), m_keys(cfg.keyFile, cfg.keyDays)
{
    // The counts of an attack that has stopped are logged all the same.
    m_guestLogTimer.setInterval(int(kGuestLogIntervalMs));
    connect(&m_guestLogTimer, &QTimer::timeout, this, [] { flushGuestLog(); });
}

ServiceServer::~ServiceServer() { shutdown(); }

bool ServiceServer::start(QString &error)
{
    if (!m_keys.load(error))
        return false;
    QHostAddress addr;
    if (!addr.setAddress(m_cfg.bind)) {
        error = QStringLiteral("invalid bind address %1").arg(m_cfg.bind);
        return false;
    }
    if (!listen(addr, m_cfg.port)) {
        error = QStringLiteral("cannot listen on %1:%2: %3").arg(m_cfg.bind).arg(m_cfg.port).arg(errorString());
        return false;
    }
    m_guestLogTimer.start();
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
    m_guestLogTimer.stop();
    flushGuestLog();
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
    // Those that have answered and wait for their turn first (a guesser's), then those that have
    // not answered yet; never one that proved a workstation key.
    std::shared_ptr<ClientSlot> oldest;
    for (const auto &s : std::as_const(m_slots)) {
        if (s->authenticated || s->keyed || s->evicted || (!address.isEmpty() && s->address != address))
            continue;
        if (!oldest || (s->answered && !oldest->answered)
            || (s->answered == oldest->answered && s->started < oldest->started))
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
            if (!s->authenticated && !s->keyed && s->address == address)
                ++pendingHere;
        }
        if (pendingHere >= m_cfg.maxPendingPerAddress && evictOldestPending(address)) {
            --active;
            serviceLogGuest(address, address,
                            QStringLiteral("has too many connections waiting to authenticate; closing its oldest"));
        }
        if (active >= m_cfg.maxClients) {
            if (!evictOldestPending(QString())) {
                l.unlock();
                refuse(socketDescriptor, "ERR 账套服务连接数已满，请稍后再试。\r\n");
                serviceLogGuest(address, address, QStringLiteral("refused: too many clients"));
                return;
            }
            serviceLogGuest(address, address,
                            QStringLiteral("found all connections taken; closing the oldest one waiting to authenticate"));
        }
        m_slots.append(slot);
    }

    const ServiceConfig &cfg = m_cfg;
    const std::atomic_bool &stop = m_stop;
    AuthLimiter &limiter = m_limiter;
    WorkstationKeys &keys = m_keys;
    QThread *t = QThread::create([&cfg, &stop, &limiter, &keys, slot, socketDescriptor] {
        runClientSession(cfg, stop, limiter, keys, *slot, socketDescriptor);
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
