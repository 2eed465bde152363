// The operator's identity without any window: login check, password recovery by the hint
// question, change of password and hint, and the lock screen's comparison. Passwords and hint
// answers are stored as salted hashes (core/PasswordHash.h); every look-up finds the operator's
// row by USERNAME with bound parameters. Values are passed in already trimmed where the
// dialogs trim them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Connection;
}

namespace shell {

// Longest password the dialogs accept.
constexpr int kMaxPasswordLength = 20;

// The preset hint questions of the question lists.
QStringList PresetHintQuestions();

// Names of the operators in use (USESTATE 1), in the database's order.
QStringList LoginUserNames(db::Connection &con);

// The USERCODE of the operator in use with that name and password, or nothing.
std::optional<QString> CheckLogin(db::Connection &con, const QString &userName,
                                  const QString &password);

// The stored hint question of the operator (trimmed), or nothing when there is no such row.
std::optional<QString> HintQuestion(db::Connection &con, const QString &userName);

// True when the operator's stored question equals `question` and `answer` matches the stored
// answer. A question or answer never set counts as the empty text. The operator's state is not
// looked at: a stopped operator can recover the password.
bool CheckHintAnswer(db::Connection &con, const QString &userName, const QString &question,
                     const QString &answer);

// True when `password` is the stored password of the operator (any state).
bool CheckStoredPassword(db::Connection &con, const QString &userName, const QString &password);

// Stores the hash of the new password; returns the rows changed (0: no such operator).
int SetUserPassword(db::Connection &con, const QString &userName, const QString &newPassword);

// Stores the new question and the hash of the new answer; returns the rows changed.
int SetUserHint(db::Connection &con, const QString &userName, const QString &question,
                const QString &answer);

// The lock screen's test: the typed text as it is (not trimmed) against the password of the
// login, letters A to Z compared without regard to case, every other character exactly.
bool LockPasswordMatches(const QString &typed, const QString &loginPassword);

} // namespace shell
