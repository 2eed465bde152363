// The one error the report engine throws: a reason fit to show after the caller's own prefix.
#pragma once

#include <QString>
#include <stdexcept>

namespace report {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString &reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace report
