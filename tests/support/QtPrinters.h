// How gtest shows a QString in a failed comparison (and in a list of them): as the text, not as
// the object's bytes. Include it wherever texts are compared.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
