// Workstation keys: a random key the service gives a workstation once it has proved the server
// password, which the workstation keeps and proves (HMAC of the challenge) with its later
// answers. An answer with a valid key comes from a workstation that has logged in before: it is
// judged whatever guessers do meanwhile (the lock-out of its address and the overall limit of
// guesses do not apply to it; it has limits of its own, per key). A key proves nothing about the
// password, which every answer still has to prove.
//
// The keys are kept in a file readable by the service's owner only, as lines
// "<id> <secret> <last use, seconds since 1970>"; a key unused for keyDays is forgotten, and at
// most kMaxKeys are kept (the least recently used goes first).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

class WorkstationKeys
{
public:
    static constexpr int kMaxKeys = 1000;

    WorkstationKeys(const QString &file, int keyDays);

    // Reads the file; a missing file is an empty store. False, with `error`, when it cannot be
    // read.
    bool load(QString &error);

    // True when `id` names a valid key and `mac` is its proof for `nonce` (lower-case hex of
    // HMAC-SHA256 keyed with the secret's hex text); the key counts as used now.
    bool verify(const QByteArray &id, const QByteArray &nonce, const QByteArray &mac);

    struct Key
    {
        QByteArray id;       // 32 hex digits
        QByteArray secret;   // 64 hex digits
    };
    // A new key, saved before it is returned. An empty key when it could not be saved.
    Key issue();

    // The proof a workstation sends for `nonce` with its key's secret.
    static QByteArray proof(const QByteArray &secret, const QByteArray &nonce);

private:
    struct Entry
    {
        QByteArray secret;
        qint64 lastUsed = 0;   // seconds since 1970
    };
    bool save();
    void forgetExpired(qint64 now);

    QString m_file;
    qint64 m_maxAge;
    QMutex m_lock;
    QHash<QByteArray, Entry> m_keys;
};
