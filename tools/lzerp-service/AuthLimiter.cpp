#include "AuthLimiter.h"

#include "ServiceServer.h"

#include <QElapsedTimer>

namespace {

constexpr qint64 kMinute = 60000;
// Addresses not heard of for this long are forgotten unless still locked out.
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

void AuthLimiter::forgetOld(qint64 t)
{
    while (!m_recentFailures.empty() && t - m_recentFailures.front() > kMinute)
        m_recentFailures.pop_front();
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

qint64 AuthLimiter::lockedFor(const QString &address)
{
    QMutexLocker l(&m_lock);
    const auto it = m_entries.constFind(address);
    if (it == m_entries.constEnd())
        return 0;
    return qMax<qint64>(0, it->lockedUntil - now());
}

AuthLimiter::Gate AuthLimiter::admit(const QString &address, qint64 &ms)
{
    QMutexLocker l(&m_lock);
    const qint64 t = now();
    forgetOld(t);
    Entry &e = m_entries[address];
    e.lastSeen = t;
    if (e.lockedUntil > t) {
        ms = e.lockedUntil - t;
        return Gate::Locked;
    }
    if (e.busy || e.nextTry > t) {
        ms = e.busy ? 100 : e.nextTry - t;
        return Gate::Wait;
    }
    e.busy = true;
    ms = 0;
    return Gate::Go;
}

AuthLimiter::Outcome AuthLimiter::record(const QString &address, bool right)
{
    QMutexLocker l(&m_lock);
    const qint64 t = now();
    Outcome out;
    if (right) {
        m_entries.remove(address);
        return out;
    }
    Entry &e = m_entries[address];
    e.busy = false;
    e.lastSeen = t;
    ++e.failures;
    m_recentFailures.push_back(t);
    forgetOld(t);
    const bool alarm = int(m_recentFailures.size()) > m_policy.globalFailures;
    if (alarm && !m_alarmLogged)
        serviceLog(QStringLiteral("more than %1 failed authentications within a minute: every further failure locks its address")
                       .arg(m_policy.globalFailures));
    m_alarmLogged = alarm;
    out.delayMs = doubled(m_policy.firstDelayMs, e.failures - 1, m_policy.maxDelayMs);
    if (e.failures >= m_policy.maxFailures || alarm) {
        out.delayMs = 0;   // the lock-out is the penalty now
        out.lockedMs = doubled(m_policy.lockMs, e.lockouts, m_policy.maxLockMs);
        ++e.lockouts;
        e.lockedUntil = t + out.lockedMs;
        // After the lock-out one more wrong answer locks the address again.
        e.failures = qMax(0, m_policy.maxFailures - 1);
    }
    e.nextTry = t + out.delayMs;
    return out;
}
