/*
 * Keeps random workstation keys in a map, mirrored in a text file, and checks the proofs made with
 * them. load fills the map from the file; issue and verify then work on it, each holding m_lock
 * throughout. save and forgetExpired take no lock themselves, so they must be called with it held.
 * A key's age counts from its last successful proof, or from its issue.
 */
#include "WorkstationKeys.h"

#include "ServiceServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kDay = 86400;

qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

// bytes must be a multiple of 4: the buffer starts uninitialized and is filled in 32-bit words, so
// a remainder would stay unset. With 16, four words give 32 hex digits.
QByteArray randomHex(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), bytes / 4);
    return b.toHex();
}

bool isHex(const QByteArray &s, int size)
{
    if (s.size() != size)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Gathers the differences of all bytes before deciding, so the time taken does not tell how many
// leading bytes matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

WorkstationKeys::WorkstationKeys(const QString &file, int keyDays)
    : m_file(file), m_maxAge(qint64(keyDays) * kDay)
{
}

QByteArray WorkstationKeys::proof(const QByteArray &secret, const QByteArray &nonce)
{
    return QMessageAuthenticationCode::hash(nonce, secret, QCryptographicHash::Sha256).toHex();
}

bool WorkstationKeys::load(QString &error)
{
    QMutexLocker l(&m_lock);
    m_keys.clear();
    QFile f(m_file);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the workstation keys %1: %2").arg(m_file, f.errorString());
        return false;
    }
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Malformed lines, and the empty piece after the last newline, are skipped without failing
        // the load.
        if (parts.size() != 3 || !isHex(parts[0], 32) || !isHex(parts[1], 64))
            continue;
        bool ok = false;
        const qint64 used = parts[2].toLongLong(&ok);
        if (ok)
            m_keys.insert(parts[0], {parts[1], used});
    }
    forgetExpired(nowSecs());
    return true;
}

void WorkstationKeys::forgetExpired(qint64 now)
{
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        // A key exactly at the limit stays: with keyDays 30 it goes once its age exceeds 2592000
        // seconds.
        if (now - it->lastUsed > m_maxAge)
            it = m_keys.erase(it);
        else
            ++it;
    }
}

bool WorkstationKeys::save()
{
    QByteArray text;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        text += it.key() + ' ' + it->secret + ' ' + QByteArray::number(it->lastUsed) + '\n';
    // Written beside the file and renamed: the file is always whole.
    const QString temp = m_file + QStringLiteral(".new");
    QFile f(temp);
    // flush hands QFile's buffer to the kernel and fsync puts it on the disk; both must precede
    // the rename, or a crash could leave the real name on incomplete content.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(text) != text.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        serviceLog(QStringLiteral("cannot save the workstation keys to %1: %2").arg(temp, f.errorString()));
        f.close();
        QFile::remove(temp);
        return false;
    }
    f.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_file).constData()) != 0) {
        serviceLog(QStringLiteral("cannot save the workstation keys to %1").arg(m_file));
        return false;
    }
    return true;
}

bool WorkstationKeys::verify(const QByteArray &id, const QByteArray &nonce, const QByteArray &mac)
{
    QMutexLocker l(&m_lock);
    const qint64 now = nowSecs();
    auto it = m_keys.find(id);
    if (it == m_keys.end())
        return false;
    if (now - it->lastUsed > m_maxAge) {
        m_keys.erase(it);
        save();
        return false;
    }
    if (!sameBytes(proof(it->secret, nonce), mac))
        return false;
    // The day of the last use is all that expiry needs: the file is written at most daily per key.
    const bool stale = now - it->lastUsed >= kDay;
    // stale must be worked out first, because this overwrites the time it compares.
    it->lastUsed = now;
    if (stale)
        save();
    return true;
}

WorkstationKeys::Key WorkstationKeys::issue()
{
    QMutexLocker l(&m_lock);
    const qint64 now = nowSecs();
    forgetExpired(now);
    // Expired keys are already gone, so a live one is dropped only when the store is still full:
    // at 1000 keys one goes, leaving room for the new one.
    while (m_keys.size() >= kMaxKeys) {
        auto oldest = m_keys.begin();
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it)
            if (it->lastUsed < oldest->lastUsed)
                oldest = it;
        m_keys.erase(oldest);
    }
    Key k{randomHex(16), randomHex(32)};
    m_keys.insert(k.id, {k.secret, now});
    // An unsaved key would be lost at a restart, so it is withdrawn and the caller gets empty
    // fields.
    if (!save()) {
        m_keys.remove(k.id);
        return {};
    }
    return k;
}
