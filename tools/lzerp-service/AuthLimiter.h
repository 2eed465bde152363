// How often the service lets anyone guess the server password (which is also the database server's
// administrator password).
//
// Per peer address: answers are judged one at a time; every wrong answer holds its reply back and
// makes the next answer from that address wait, for a delay that doubles with each failure; after
// MaxFailures wrong answers the address is locked out for a period that doubles with each lock-out
// (up to an hour), and then one more wrong answer locks it again. A right answer clears the record
// of its address. Overall: when more than GlobalFailures wrong answers arrived within a minute, from
// whatever addresses, every further wrong answer locks its address at once. Neither rule keeps out
// an address that has not failed, so a guessing client cannot lock out the others.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <deque>

class AuthLimiter
{
public:
    struct Policy
    {
        int maxFailures = 5;          // wrong answers before the first lock-out
        qint64 firstDelayMs = 250;    // delay after the first wrong answer; doubles after each
        qint64 maxDelayMs = 4000;
        qint64 lockMs = 60000;        // first lock-out; doubles after each, up to maxLockMs
        qint64 maxLockMs = 3600000;
        int globalFailures = 20;      // wrong answers per minute over all addresses
    };

    explicit AuthLimiter(const Policy &policy);

    // Milliseconds the address stays locked out; 0 when it is not.
    qint64 lockedFor(const QString &address);

    enum class Gate { Go, Wait, Locked };
    // May an answer from the address be judged now? Go reserves the turn of the address until
    // record() is called; Wait and Locked give the milliseconds to wait in `ms`.
    Gate admit(const QString &address, qint64 &ms);

    struct Outcome
    {
        qint64 delayMs = 0;   // hold the refusal back this long
        qint64 lockedMs = 0;  // the address is now locked out for this long (0: not)
    };
    // The judged answer of an admitted turn.
    Outcome record(const QString &address, bool right);

private:
    struct Entry
    {
        int failures = 0;
        int lockouts = 0;
        qint64 lockedUntil = 0;
        qint64 nextTry = 0;
        qint64 lastSeen = 0;
        bool busy = false;
    };
    static qint64 now();
    void forgetOld(qint64 t);

    Policy m_policy;
    QMutex m_lock;
    QHash<QString, Entry> m_entries;
    std::deque<qint64> m_recentFailures;   // times of wrong answers within the last minute
    bool m_alarmLogged = false;
};
