// Errors of the data layer, carrying the database's message and codes.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace db {

class Error : public std::runtime_error
{
public:
    // An error of the program's own: what() is the text given.
    Error(const QString &message, const QString &sqlState = {}, std::vector<long> gdsCodes = {});
    // An error the database engine reported. Its text is the engine's English, so what() is the
    // operator's text: "数据库操作失败", the common case in Chinese when it is one, and the
    // engine's text below as "详细信息".
    static Error fromEngine(const QString &message, const QString &sqlState, std::vector<long> gdsCodes);
    // An error the data layer raises itself (a value that does not fit its parameter, an unknown
    // parameter or field, ...), read by the operator as the engine's are: what() is
    // "数据库操作失败：" and `what` (Chinese) with `detail` below as "详细信息". message() is
    // `detail`, the developer's English naming the parameter, field or statement.
    static Error fromDataLayer(const QString &what, const QString &detail);
    // The program's own failure brought about by `cause` (work given up after it kept failing so,
    // for instance): what() and message() are `reason`, the operator's words, with the cause's own
    // text below as "详细信息"; the cause's state and codes are kept, so the failure is still of
    // its kind (isConflict() ...).
    static Error withCause(const QString &reason, const Error &cause);

    // The full text as the database (or the program) gave it (UTF-8 decoded).
    QString message() const { return m_message; }
    // What the operator reads: what() as a string.
    QString operatorText() const { return QString::fromUtf8(what()); }
    QString sqlState() const { return m_sqlState; }
    const std::vector<long> &gdsCodes() const { return m_codes; }
    bool hasCode(long gds) const;
    bool isEngineError() const { return m_engine; }
    bool isDataLayerError() const { return m_dataLayer; }

    // A concurrent update of the same row, a lock conflict or a deadlock: worth retrying.
    bool isConflict() const;
    // A unique or primary key was violated (for instance two workstations drew the same code).
    bool isDuplicateKey() const;
    // The server could not be reached or the connection was lost.
    bool isNetwork() const;
    // A commit whose answer was lost with the connection: it was sent, and whether the server
    // committed is not known. Only a commit's failure is (Connection marks it); a failure of the
    // work before the commit was sent is not.
    bool isAnswerLost() const { return m_answerLost; }
    // The same error, marked as a commit's lost answer when it is a lost connection (and not a
    // write that failed, which sent nothing); its what() then says the work may have been done and
    // to look before doing it again, never that it failed.
    static Error ofCommit(const Error &e);
    // A number left the range of its type (a sum or product past 64 bits, a value past a column's).
    bool isOverflow() const;

private:
    Error(const QString &message, const QString &sqlState, std::vector<long> gdsCodes, bool engine);
    struct DataLayer {};
    Error(DataLayer, const QString &operatorText, const QString &detail);
    struct AnswerLost {};
    Error(AnswerLost, const QString &operatorText, const Error &cause);

    QString m_message;
    QString m_sqlState;
    std::vector<long> m_codes;
    bool m_engine = false;
    bool m_dataLayer = false;
    bool m_answerLost = false;
};

} // namespace db
