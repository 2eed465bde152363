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
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The signals that ask the service to stop. They are blocked in every thread and read from a
// signalfd by the event loop, so no handler runs in the middle of anything: in particular the
// Firebird client library, which reacts to SIGINT and SIGTERM of its own accord by cutting off
// every attachment, never sees them, and a backup in progress still ends backup mode.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&set, s);
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread exists, so that every thread inherits the mask.
    const sigset_t stopSet = stopSignals();
    if (pthread_sigmask(SIG_BLOCK, &stopSet, nullptr) != 0) {
        std::perror("lzerp-service: pthread_sigmask");
        return 1;
    }
    // A vanished client must end its exchange, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    ServiceConfig cfg;
    QString error;
    if (!loadServiceConfig(app.arguments(), cfg, error)) {
        std::fprintf(stderr, "lzerp-service: %s\n", qUtf8Printable(error));
        return 2;
    }
    if (!openServiceLog(cfg.logFile, cfg.logMaxBytes, cfg.logFiles, error)) {
        std::fprintf(stderr, "lzerp-service: %s\n", qUtf8Printable(error));
        return 2;
    }
    // A password that anybody can guess opens every set: whoever runs the service must know.
    if (cfg.password == kFirstRunPassword) {
        for (int i = 0; i < 3; ++i)
            serviceWarn(QStringLiteral("the server password is the first-run value %1 that every workstation starts "
                                       "with and everybody knows: set a long password of your own on the database "
                                       "server, here and on the workstations")
                            .arg(kFirstRunPassword));
    } else if (cfg.password.size() < kMinPasswordLength) {
        serviceWarn(QStringLiteral("the server password is shorter than %1 characters (allowed by AllowShortPassword=1): "
                                   "it can be guessed")
                        .arg(kMinPasswordLength));
    }
    removeStaleScratchFiles(cfg);

    const int signalFd = ::signalfd(-1, &stopSet, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        std::perror("lzerp-service: signalfd");
        return 1;
    }
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [signalFd] {
        signalfd_siginfo info{};
        if (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info))
            serviceLog(QStringLiteral("signal %1 received; stopping").arg(info.ssi_signo));
        QCoreApplication::quit();
    });

    // Sets that a killed service left in backup mode are put right before anyone is served.
    recoverBackupModes(cfg);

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
