/*
 * Gives a test its own program directory with database copies and points LZERP_HOME at it until
 * the object is destroyed. The variable belongs to the whole process, so overlapping instances
 * should be destroyed in reverse order of creation.
 */
#include "TestEnv.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace lztest {

QString builtAppDir() { return QStringLiteral(LZ_APP_DIR) + "/"; }
QString sourceDir() { return QStringLiteral(LZ_SOURCE_DIR) + "/"; }

static void copyOrThrow(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so an earlier copy goes first; a set made twice under one
    // name starts afresh.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error(("cannot copy " + from + " to " + to).toStdString());
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

TempAppDir::TempAppDir(bool withDatabases)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory");
    // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    m_hadHome = qEnvironmentVariableIsSet("LZERP_HOME");
    m_oldHome = qgetenv("LZERP_HOME");
    qputenv("LZERP_HOME", m_dir.path().toUtf8());
    QDir(m_dir.path()).mkpath("data");
    if (withDatabases) {
        copyOrThrow(builtAppDir() + "data/lzSale.FDB", dataDir() + "lzSale.FDB");
        copyOrThrow(builtAppDir() + "data/MUTILDB.FDB", dataDir() + "MUTILDB.FDB");
    }
}

TempAppDir::~TempAppDir()
{
    if (m_hadHome)
        qputenv("LZERP_HOME", m_oldHome);
    else
        qunsetenv("LZERP_HOME");
}

QString TempAppDir::path() const { return m_dir.path() + "/"; }

QString TempAppDir::makeAccountSet(const QString &name) const
{
    const QString to = dataDir() + name + ".FDB";
    copyOrThrow(builtAppDir() + "data/lzSale.FDB", to);
    return to;
}

void TempAppDir::openAccountSet(db::Connection &conn, const QString &name) const
{
    // Only the database path is set; the other parameters keep their defaults.
    db::ConnectParams p;
    p.database = makeAccountSet(name);
    conn.open(p);
}

} // namespace lztest
