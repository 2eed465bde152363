// Salted, slow hashes of operator passwords and hint answers (argon2id). Stored text is the
// self-describing encoded form, so the cost settings can change without breaking old rows.
#pragma once

#include <QString>

// The encoded argon2id hash of `plain` (ASCII, at most 127 characters). A fresh random salt each
// call, so two hashes of the same text differ. Throws std::runtime_error when hashing fails
// (out of memory).
QString HashPassword(const QString &plain);

// True when `stored` is a hash made by HashPassword from `plain`. False for empty, malformed or
// foreign stored text: a clear-text password in the column never matches.
bool VerifyPassword(const QString &plain, const QString &stored);
