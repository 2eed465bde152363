#include "AuthLimiter.h"

#include "ServiceServer.h"

#include <QElapsedTimer>

namespace {

// Sources not heard of for this long are forgotten unless still locked out.
constexpr qint64 kForgetMs = 3600000;
// A bound on the memory the records take, whatever the number of addresses.
constexpr int kMaxEntries = 10000;

qint64 doubled(qint64 first, int times, qint64 cap)
{
    qint64 v = first;
    for (int i = 0; i < times && v < cap; ++i)
        v *= 2;
    return qMin(v, cap);
}

} // namespace

AuthLimiter::AuthLimiter(const Policy &policy) : m_policy(policy) {}

qint64 AuthLimiter::now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

QString AuthLimiter::sourceOf(const QString &address, const QString &key)
{
    return key.isEmpty() ? QStringLiteral("address ") + address : QStringLiteral("key ") + key;
}

void AuthLimiter::forgetOld(qint64 t)
{
    while (!m_recent.empty() && t - m_recent.front() >= m_policy.windowMs)
        m_recent.pop_front();
    if (m_entries.size() < kMaxEntries / 2)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry &e = it.value();
        if (!e.busy && e.lockedUntil <= t && t - e.lastSeen > kForgetMs)
            it = m_entries.erase(it);
        else
            ++it;
    }
    // Still too many: the oldest unlocked records go first.
    while (m_entries.size() >= kMaxEntries) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (!it->busy && it->lockedUntil <= t && (oldest == m_entries.end() || it->lastSeen < oldest->lastSeen))
                oldest = it;
        if (oldest == m_entries.end())
            break;
        m_entries.erase(oldest);
    }
}

void AuthLimiter::releaseReservation(qint64 at)
{
    for (auto it = m_recent.rbegin(); it != m_recent.rend(); ++it) {
        if (*it == at) {
            m_recent.erase(std::next(it).base());
            return;
        }
    }
}

AuthLimiter::Gate AuthLimiter::admit(const QString &address, const QString &key, qint64 &ms)
{
    QMutexLocker l(&m_lock);
    const qint64 t = now();
    forgetOld(t);
    const QString source = sourceOf(address, key);
    const auto found = m_entries.constFind(source);
    if (found != m_entries.constEnd()) {
        if (found->lockedUntil > t) {
            ms = found->lockedUntil - t;
            return Gate::Locked;
        }
        if (found->busy || found->nextTry > t) {
            ms = found->busy ? 100 : found->nextTry - t;
            return Gate::Wait;
        }
    }
    if (key.isEmpty()) {
        // Every answer now being judged counts as a wrong one until it is known to be right, so
        // answers judged side by side never take the count past the limit.
        if (int(m_recent.size()) >= m_policy.globalFailures) {
            ms = qMax<qint64>(1, m_recent.front() + m_policy.windowMs - t);
            ++m_refusedUnjudged;
            if (!m_limitReached) {
                m_limitReached = true;
                serviceLog(QStringLiteral("%1 wrong answers within %2 s: answers without a workstation key are refused "
                                          "unjudged until the count falls")
                               .arg(m_policy.globalFailures)
                               .arg(m_policy.windowMs / 1000.0));
            }
            return Gate::Busy;
        }
        if (m_limitReached) {
            serviceLog(QStringLiteral("answers without a workstation key are judged again; %1 were refused unjudged")
                           .arg(m_refusedUnjudged));
            m_limitReached = false;
            m_refusedUnjudged = 0;
        }
    }
    Entry &e = m_entries[source];
    e.lastSeen = t;
    e.busy = true;
    e.reserved = -1;
    if (key.isEmpty()) {
        m_recent.push_back(t);
        e.reserved = t;
    }
    ms = 0;
    return Gate::Go;
}

AuthLimiter::Outcome AuthLimiter::record(const QString &address, const QString &key, bool right)
{
    QMutexLocker l(&m_lock);
    const qint64 t = now();
    const QString source = sourceOf(address, key);
    Outcome out;
    Entry &e = m_entries[source];
    if (e.reserved >= 0 && right)
        releaseReservation(e.reserved);   // a wrong answer keeps its place in the window
    e.reserved = -1;
    e.busy = false;
    if (right) {
        m_entries.remove(source);
        return out;
    }
    e.lastSeen = t;
    ++e.failures;
    out.delayMs = doubled(m_policy.firstDelayMs, e.failures - 1, m_policy.maxDelayMs);
    if (e.failures >= m_policy.maxFailures) {
        out.delayMs = 0;   // the lock-out is the penalty now
        out.lockedMs = doubled(m_policy.lockMs, e.lockouts, m_policy.maxLockMs);
        ++e.lockouts;
        e.lockedUntil = t + out.lockedMs;
        // After the lock-out one more wrong answer locks the source again.
        e.failures = qMax(0, m_policy.maxFailures - 1);
    }
    e.nextTry = t + out.delayMs;
    forgetOld(t);
    return out;
}
