// The updater's work, apart from its window.
//
// The installed description UpConfig.ini names where updates come from: [info] source, a
// directory or a file:// URL. That place holds the latest description UpConfig.ini and the
// packages. A description offering an update has, besides the edition's section of program
// lines, [info] package (a file name in the source) and [info] sha256 (the package's SHA-256 in
// hex); a package is installed only when its checksum matches.
//
// Package format (".lzpkg"): the line "LZPKG1", then for every file a line
// "F <octal mode> <size> <relative path>" followed by exactly <size> bytes, and last the line
// "END". Paths are relative to the program directory, use "/", and may not leave it, nor touch
// the account sets (data/), the update scratch folder or the settings and description files
// (IsAllowedPackagePath).
#pragma once

#include "shell/UpdateInstall.h"

#include <QByteArray>
#include <QString>

namespace updater {

// "down": copies the latest description from the source into UpdataTmp/UpConfig.ini.
void DownloadDescription(const QString &appDir);

// Finishes or rolls back an install that was interrupted, then installs the package of
// UpdataTmp/UpConfig.ini for the edition and makes that description the installed one, whole or
// not at all (shell/UpdateInstall.h). Nothing is installed unless the package's SHA-256 matches
// and every entry is sound. Returns normally when the offered update is installed (also when it
// was the interrupted install that was finished); throws UpdateError otherwise.
void InstallUpdate(const QString &appDir, const QString &edition);

} // namespace updater
