// Settings of the account-set service: lzerp-service.ini next to the program (or --config),
// overridden by command-line flags.
#pragma once

#include "core/SysSet.h"

#include <QString>
#include <QStringList>

struct ServiceConfig
{
    QString configPath;
    QString dataDir;             // holds MUTILDB.FDB and the set files; always ends with "/"
    QString backupDir;           // server-side backups; always ends with "/"
    quint16 port = 9290;         // 0: any free port (printed at start)
    QString bind = QStringLiteral("0.0.0.0");
    QString firebirdHost = QStringLiteral("127.0.0.1");
    QString firebirdPort = QStringLiteral("9291");
    QString user = QStringLiteral("SYSDBA");
    QString password;            // decoded server password; never logged
    int idleTimeoutMs = 30000;   // a client that sends nothing for this long is closed
    int authTimeoutMs = 5000;    // a client that has not answered the challenge by then is closed
    int maxClients = 32;
    int maxPendingPerAddress = 4;   // connections of one address still before authentication
    int authLockSeconds = 60;    // first lock-out of an address after repeated wrong answers
    // Wrong answers judged per window from clients without a workstation key, over all
    // addresses; beyond that such answers are refused without being judged.
    int authFailuresPerWindow = 20;
    int authWindowSeconds = 60;
    QString keyFile;             // the workstation keys the service has issued
    int keyDays = 90;            // a key unused for this long is forgotten
    bool allowShortPassword = false;
    QString logFile;             // the service's log; rotated by size
    qint64 logMaxBytes = 1 << 20;
    int logFiles = 5;            // the log and up to logFiles - 1 older ones
};

// The shortest server password the service accepts unless AllowShortPassword=1.
constexpr int kMinPasswordLength = kMinServerPasswordLength;
// The password every workstation starts with: known to everybody.
inline const QString kFirstRunPassword = QStringLiteral("847");

// Reads the configuration file and applies the flags of `args` (the program's arguments).
// A missing file is created (readable by its owner only) with the defaults and an empty password.
// Returns false with `error` set when the service cannot run: bad flags, an unreadable file, no
// server password, or one shorter than kMinPasswordLength without AllowShortPassword=1.
bool loadServiceConfig(const QStringList &args, ServiceConfig &cfg, QString &error);
