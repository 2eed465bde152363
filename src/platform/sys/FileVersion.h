// Version information of the program's own files. Our executables carry a version marker
// (linked in from the sys layer); a file without one has no version.
//
// The marker lives in the object file that also holds programDir() and currentVersion(), so
// every program that asks for its directory or version carries it. A main() file that uses
// neither adds LZ_DECLARE_FILE_VERSION() once at file scope.
#pragma once

#include <QString>

// The marker as it appears in the file: this prefix, the four-part version, a NUL.
#define LZ_FILE_VERSION_PREFIX "LZFILEVERSION="

#define LZ_DECLARE_FILE_VERSION()                                                              \
    [[maybe_unused]] __attribute__((used)) static const char lz_main_file_version_marker[] =   \
        LZ_FILE_VERSION_PREFIX LZ_VERSION_STRING

namespace sys {

// The four-part version ("7.3.0.1") recorded in the file, or empty when it has none.
QString fileVersion(const QString &path);
// The version of the running program.
QString currentVersion();

} // namespace sys
