/*
 * Hashes and checks passwords with libsodium. Both functions initialise the library before calling
 * it and pass the text as UTF-8, so the encoding must stay the same on both sides.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <mutex>
#include <stdexcept>

namespace {

void initSodiumOnce()
{
    static std::once_flag once;
    // An exception leaves the flag unset, so the next call tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium cannot be initialised");
    });
}

} // namespace

QString HashPassword(const QString &plain)
{
    initSodiumOnce();
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &plain, const QString &stored)
{
    const QByteArray enc = stored.trimmed().toLatin1();
    // STRBYTES includes the terminating NUL, so a text of that many bytes is already one too long.
    if (enc.isEmpty() || enc.size() >= crypto_pwhash_STRBYTES)
        return false;
    // Only our own encoding is accepted; anything else (a clear-text password) never matches.
    if (!enc.startsWith(crypto_pwhash_argon2id_STRPREFIX))
        return false;
    initSodiumOnce();
    const QByteArray utf8 = plain.toUtf8();
    // enc is a QByteArray, so its data is NUL-terminated as crypto_pwhash_str_verify needs.
    return crypto_pwhash_str_verify(enc.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
        == 0;
}
