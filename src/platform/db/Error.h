// Errors of the data layer, carrying the database's message and codes.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace db {

class Error : public std::runtime_error
{
public:
    Error(const QString &message, const QString &sqlState = {}, std::vector<long> gdsCodes = {});

    // The full text as the database gave it (UTF-8 decoded).
    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }
    const std::vector<long> &gdsCodes() const { return m_codes; }
    bool hasCode(long gds) const;

    // A concurrent update of the same row, a lock conflict or a deadlock: worth retrying.
    bool isConflict() const;
    // A unique or primary key was violated (for instance two workstations drew the same code).
    bool isDuplicateKey() const;
    // The server could not be reached or the connection was lost.
    bool isNetwork() const;

private:
    QString m_message;
    QString m_sqlState;
    std::vector<long> m_codes;
};

} // namespace db
