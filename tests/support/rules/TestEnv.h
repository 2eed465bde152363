// Test fixtures: a private program directory holding copies of the built databases.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace db {
class Connection;
}

namespace lztest {

// The ready program directory of the build (build/app).
QString builtAppDir();
// The source tree.
QString sourceDir();

// A temporary program directory for one test. LZERP_HOME points at it while it lives.
// With withDatabases, data/ holds copies of the built lzSale.FDB and MUTILDB.FDB.
class TempAppDir
{
public:
    explicit TempAppDir(bool withDatabases = true);
    ~TempAppDir();
    TempAppDir(const TempAppDir &) = delete;
    TempAppDir &operator=(const TempAppDir &) = delete;

    // The directory, ending in "/".
    QString path() const;
    QString dataDir() const { return path() + "data/"; }
    // Copies the template into data/<name>.FDB and returns its path.
    QString makeAccountSet(const QString &name) const;
    // Copies the template into data/<name>.FDB and opens conn on it stand-alone.
    void openAccountSet(db::Connection &conn, const QString &name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

} // namespace lztest
