// How gtest shows a QString in a failed comparison (and in a list of them): as the text, not as
// the object's bytes. The build puts it before every test file (tests/CMakeLists.txt): gtest's
// printers are templates that all the files of a program share, so a file that did not see it
// could lend the others its way of showing a QString.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
