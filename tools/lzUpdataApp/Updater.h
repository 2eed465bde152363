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
// the account sets (data/), the update scratch folder or the settings and description files.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace updater {

class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "down": copies the latest description from the source into UpdataTmp/UpConfig.ini.
void DownloadDescription(const QString &appDir);

// Installs the package of UpdataTmp/UpConfig.ini for the edition, then makes that description
// the installed one. Nothing is installed unless the package's SHA-256 matches and every entry
// is sound. Throws UpdateError.
void InstallUpdate(const QString &appDir, const QString &edition);

// True when `path` may be written by a package (see the format above).
bool IsAllowedPackagePath(const QString &path);

} // namespace updater
