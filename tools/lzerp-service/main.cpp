// lzerp-service: the account-set service of the LAN and cloud modes (TCP 9290). It tells the
// workstations where the account sets live on the server, backs sets up on the server and
// streams compressed backups to the workstations.
#include "ServiceConfig.h"
#include "ServiceServer.h"
#include "SetBackup.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[1], &c, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceConfig cfg;
    QString error;
    if (!loadServiceConfig(app.arguments(), cfg, error)) {
        std::fprintf(stderr, "lzerp-service: %s\n", qUtf8Printable(error));
        return 2;
    }
    removeStaleScratchFiles(cfg);

    // A vanished client must end its exchange, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0) {
        std::perror("lzerp-service: socketpair");
        return 1;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QSocketNotifier signalNotifier(g_signalFds[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFds[0], &c, 1);
        QCoreApplication::quit();
    });

    ServiceServer server(cfg);
    if (!server.start(error)) {
        std::fprintf(stderr, "lzerp-service: %s\n", qUtf8Printable(error));
        return 1;
    }
    // The first line on standard output names the port actually used (useful with --port 0).
    std::printf("lzerp-service listening on %s:%u\n", qUtf8Printable(cfg.bind), unsigned(server.serverPort()));
    std::fflush(stdout);
    serviceLog(QStringLiteral("serving %1 on %2:%3").arg(cfg.dataDir, cfg.bind).arg(server.serverPort()));

    const int rc = app.exec();
    // Let running exchanges notice the stop; a backup in progress still leaves backup mode.
    server.shutdown();
    serviceLog(QStringLiteral("stopped"));
    return rc;
}
