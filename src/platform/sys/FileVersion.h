// Version information of the program's own files. Our executables carry a version marker
// (linked in from the sys layer); a file without one has no version.
#pragma once

#include <QString>

namespace sys {

// The four-part version ("7.3.0.1") recorded in the file, or empty when it has none.
QString fileVersion(const QString &path);
// The version of the running program.
QString currentVersion();

} // namespace sys
