// Checks on what an operator reads: a Chinese sentence first, any text of the system or the
// database engine (English as it comes) only below it, after "详细信息：".
#pragma once

#include <QRegularExpression>
#include <QString>

namespace lztest {

// The part of a message the operator reads as a sentence: everything before "详细信息：", with
// the names it quotes (“…”: files, codes, typed texts) left out.
inline QString SentencePart(const QString &message)
{
    QString head = message.section(QStringLiteral("详细信息："), 0, 0);
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
    return head.remove(quoted);
}

// True when the sentence part holds Chinese and no English word (three Latin letters in a row).
inline bool EnglishOnlyInDetail(const QString &message)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    const QString head = SentencePart(message);
    return head.contains(chinese) && !head.contains(english);
}

} // namespace lztest
