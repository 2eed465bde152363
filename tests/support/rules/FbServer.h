// A private Firebird server for LAN-mode tests: started by scripts/fbserver.sh on a free loopback
// port in a temporary directory, stopped (by its PID) when the object goes.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace lztest {

class FbServer
{
public:
    // Throws std::runtime_error with the script's output when the server does not start.
    explicit FbServer(QString password = QStringLiteral("847"));
    ~FbServer();
    FbServer(const FbServer &) = delete;
    FbServer &operator=(const FbServer &) = delete;

    int port() const { return m_port; }
    QString password() const { return m_password; }
    // The instance directory; databases the server should serve can live in its data/ folder.
    QString instDir() const;

private:
    QTemporaryDir m_dir;
    QString m_password;
    int m_port = 0;
    bool m_running = false;
};

} // namespace lztest
