// How often the service lets anyone guess the server password (which is also the database server's
// administrator password).
//
// Answers are judged one at a time per source: the peer's address, or the workstation key the
// answer came with (WorkstationKeys) - a workstation that has logged in before is a source of its
// own, whatever its address. Per source: every wrong answer holds its reply back and makes the
// next answer wait, for a delay that doubles with each failure; after maxFailures wrong answers
// the source is locked out for a period that doubles with each lock-out (up to maxLockMs), and
// then one more wrong answer locks it again. A right answer clears the record of its source.
//
// Overall: of the answers without a key, at most globalFailures wrong ones are judged within any
// window of windowMs, from whatever addresses; once that many are counted, further answers
// without a key are refused without being judged until the window has room again (Gate::Busy).
// So guessing from thousands of addresses gets no further than guessing from one, and neither
// a guesser's address lock-out nor the overall limit keeps out a workstation with its key.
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
        int globalFailures = 20;      // wrong answers without a key judged per window
        qint64 windowMs = 60000;
    };

    explicit AuthLimiter(const Policy &policy);

    enum class Gate { Go, Wait, Locked, Busy };
    // May an answer be judged now? `address` is the peer's address, `key` the id of the
    // workstation key the answer proved (empty: none). Go reserves the turn of the source until
    // record() is called; Wait, Locked and Busy give the milliseconds to wait in `ms`.
    Gate admit(const QString &address, const QString &key, qint64 &ms);

    struct Outcome
    {
        qint64 delayMs = 0;   // hold the refusal back this long
        qint64 lockedMs = 0;  // the source is now locked out for this long (0: not)
    };
    // The judged answer of an admitted turn.
    Outcome record(const QString &address, const QString &key, bool right);

private:
    struct Entry
    {
        int failures = 0;
        int lockouts = 0;
        qint64 lockedUntil = 0;
        qint64 nextTry = 0;
        qint64 lastSeen = 0;
        bool busy = false;
        qint64 reserved = -1;   // the overall count's entry of the turn in progress
    };
    static qint64 now();
    static QString sourceOf(const QString &address, const QString &key);
    void forgetOld(qint64 t);
    void releaseReservation(qint64 at);

    Policy m_policy;
    QMutex m_lock;
    QHash<QString, Entry> m_entries;
    // Times of the answers without a key that were judged wrong, or are being judged, within the
    // window, oldest first.
    std::deque<qint64> m_recent;
    qint64 m_refusedUnjudged = 0;   // since the limit was last reached
    bool m_limitReached = false;
};
