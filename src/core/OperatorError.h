// A failure that the operator reads: the reason is a Chinese sentence saying what failed and what
// to do; the detail, when there is one, is the system's or the database engine's own text (in
// English as they give it), shown only below the reason. The failures of the data module, the
// administration tools, backups and set versions are of this kind.
#pragma once

#include <QString>
#include <stdexcept>

class OperatorError : public std::runtime_error
{
public:
    explicit OperatorError(const QString &reason, const QString &detail = {})
        : std::runtime_error(compose(reason, detail).toStdString()), m_reason(reason), m_detail(detail) {}
    // The reason, and "详细信息：" + the detail on a line of its own when there is one.
    QString message() const { return compose(m_reason, m_detail); }
    QString reason() const { return m_reason; }
    QString detail() const { return m_detail; }

    static QString compose(const QString &reason, const QString &detail)
    {
        return detail.isEmpty() ? reason : reason + QStringLiteral("\n详细信息：") + detail;
    }

private:
    QString m_reason;
    QString m_detail;
};
