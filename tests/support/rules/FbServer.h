// A private Firebird server for LAN-mode tests: started by scripts/fbserver.sh on a free loopback
// port in a temporary directory, stopped (by its PID) when the object goes, and its account (one
// per instance, started as root) removed with it.
#pragma once

#include "platform/db/Connection.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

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

class TempAppDir;

// A loopback port nobody listens on now (the system's choice).
int FreePort();
// Runs scripts/<script> with bash and a bounded wait, with `env` added to the environment and
// `input` on its standard input (then closed); returns its exit code (-1 when it hung or crashed)
// and its output in *output. A start takes the server password as a line of input, never as an
// argument.
int RunScript(const QString &script, const QStringList &args, QString *output,
              const QProcessEnvironment &env = QProcessEnvironment(), const QByteArray &input = QByteArray());
// The server password as a script's start reads it on its standard input.
QByteArray PasswordLine(const QString &password);

// A started server, or nothing with the reason in *why (a test then skips: the machine cannot run
// one).
std::unique_ptr<FbServer> TryStartServer(QString *why);
// Gives a file placed in a server's data folder to the account the server runs under (the
// folder's owner), as an installation must: started as root, the server runs under its instance's
// own account and could not write a set the test process made. True when the file is the account's.
bool GiveToServer(const QString &file);

// A copy of the account-set template made in `app` as <name>.FDB and moved into the server's data
// folder, and how to reach it over loopback TCP (the program's own lock time-out). Throws
// std::runtime_error when the copy fails.
db::ConnectParams ServeAccountSet(const FbServer &server, const TempAppDir &app, const QString &name);
// An empty database <name>.FDB (UNICODE_FSS) made by the server in its data folder, and how to
// reach it over loopback TCP. Throws db::Error when the server cannot make it.
db::ConnectParams CreateServedDatabase(const FbServer &server, const QString &name);

// A loopback TCP relay in front of a server port that counts round trips: every burst a client
// sends after the server last sent it something (or first) is one round trip. The remote protocol
// is request and answer, so this is the number of times a client waited for the server, whatever
// the client library bundles or defers. Runs on a thread of its own until the object goes.
class RoundTripProxy
{
public:
    explicit RoundTripProxy(int targetPort);
    ~RoundTripProxy();
    RoundTripProxy(const RoundTripProxy &) = delete;
    RoundTripProxy &operator=(const RoundTripProxy &) = delete;

    // Where clients connect instead of the server.
    int port() const { return m_port; }
    // Round trips of every connection so far.
    long long roundTrips() const { return m_trips.load(); }

private:
    void run();
    int m_target;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<long long> m_trips{0};
    std::thread m_thread;
};

} // namespace lztest
