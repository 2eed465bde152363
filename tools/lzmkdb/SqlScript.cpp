/*
 * Cuts SQL text into statements in one pass over the characters, without parsing the SQL itself.
 * Blanks and comments are stepped over, quoted runs are swallowed whole, and a terminator found
 * elsewhere closes the statement that began at start. SET TERM is obeyed here and does not reach
 * the result. Newlines are counted inside comments and quotes too, so the line numbers in
 * statements and errors stay right.
 */
#include "SqlScript.h"

#include <QRegularExpression>
#include <stdexcept>

namespace lzmkdb {

namespace {

QString fail(int line, const char *what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(QLatin1String(what));
}

} // namespace

std::vector<Statement> splitScript(const QString &script)
{
    static const QRegularExpression setTerm(
        QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"), QRegularExpression::CaseInsensitiveOption);

    std::vector<Statement> out;
    QString term = QStringLiteral(";");
    const int n = script.size();
    int line = 1;
    int start = 0;      // first non-blank, non-comment character of the current statement
    int startLine = 1;  // its line
    bool begun = false; // the current statement has real content
    int i = 0;

    while (i < n) {
        const QChar c = script[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Only comments ahead of a statement drop out; one inside it stays in the text, which is
        // cut from start to the terminator.
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            while (i < n && script[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            const int openLine = line;
            i += 2;
            while (i < n && !(script[i] == '*' && i + 1 < n && script[i + 1] == '/')) {
                if (script[i] == '\n')
                    ++line;
                ++i;
            }
            if (i >= n)
                throw std::runtime_error(fail(openLine, "unterminated comment").toStdString());
            i += 2;
            continue;
        }
        // Tested before the quote and plain-character branches, so that the terminator's own
        // characters do not begin a statement.
        if (script.mid(i, term.size()) == term) {
            i += term.size();
            if (!begun)
                continue;  // an empty statement
            // i is already past the terminator, so its length comes off again: for "A;" start is
            // 0, i is 2 and one character is taken.
            const QString text = script.mid(start, i - term.size() - start).trimmed();
            // After "SET TERM ^ ;" the terminator is ^, and a later ; is ordinary text until
            // another SET TERM restores it.
            const auto m = setTerm.match(text);
            if (m.hasMatch())
                term = m.captured(1);
            else
                out.push_back({text, startLine});
            begun = false;
            continue;
        }
        if (!begun) {
            begun = true;
            start = i;
            startLine = line;
        }
        if (c == '\'' || c == '"') {
            // Quoted text or identifier; a doubled quote stands for itself.
            const int openLine = line;
            ++i;
            for (;;) {
                if (i >= n)
                    throw std::runtime_error(
                        fail(openLine, c == '\'' ? "unterminated string" : "unterminated quoted name")
                            .toStdString());
                if (script[i] == c) {
                    if (i + 1 < n && script[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (script[i] == '\n')
                    ++line;
                ++i;
            }
            continue;
        }
        ++i;
    }
    if (begun)
        throw std::runtime_error(
            fail(startLine, "statement without a terminator at the end of the script").toStdString());
    return out;
}

} // namespace lzmkdb
