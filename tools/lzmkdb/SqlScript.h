// Splitting an SQL script into statements the way isql does: statements end with the current
// terminator (";" at first) outside quotes and comments; "SET TERM <t>" changes the terminator.
#pragma once

#include <QString>
#include <vector>

namespace lzmkdb {

struct Statement
{
    QString text;  // without the terminator, trimmed
    int line = 0;  // 1-based line where the statement starts
};

// Throws std::runtime_error naming the line for an unterminated string or comment.
// Text after the last terminator that holds anything but blanks and comments is an error too:
// a forgotten ";" must not silently drop the last statement.
std::vector<Statement> splitScript(const QString &script);

} // namespace lzmkdb
