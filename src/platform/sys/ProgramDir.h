// The program directory: every file of the program (SysSet.ini, data/, Backup/, GridDB/, ...)
// is addressed relative to it.
#pragma once

#include <QString>

namespace sys {

// LZERP_HOME when it is set (tests give each case its own directory), else the directory of the
// executable. Absolute, with '/' separators, always ending in "/".
QString programDir();

} // namespace sys
