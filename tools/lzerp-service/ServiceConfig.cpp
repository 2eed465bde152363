/*
 * Builds the service's settings from three layers: a command-line option wins over the ini file,
 * and the ini file over a built-in default. loadServiceConfig parses the options first, because
 * one of them names the ini file, then has readIni load that file into a hash with lower-case
 * keys, or create it from a template if it does not exist. Each setting is then checked and
 * stored, and the first bad one ends the load with a message in `error`. The password checks and
 * the test for the data directory come last. On failure the configuration may be partly filled, so
 * it is usable only after a true return.
 */
#include "ServiceConfig.h"

#include "core/CommonStream.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// Relative names are resolved against the working directory. Callers append file names directly to
// the result, so the final slash is part of the contract: "/srv/x/../sets" becomes "/srv/sets/".
QString withSlash(QString dir)
{
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    // cleanPath drops a trailing slash except on the root, so the test keeps "/" from becoming
    // "//".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Written out as it stands when no ini file exists. Settings left empty here take the defaults in
// loadServiceConfig, and the numbers repeat defaults given there, so change both together.
const char kTemplate[] =
    "; Account-set service. Password is the server password (the SYSDBA password of the Firebird\n"
    "; server) in Base64, as PWD in the workstations' SysSet.ini; at least 12 characters unless\n"
    "; AllowShortPassword=1.\n"
    "[Service]\n"
    "DataDir=\n"
    "BackupDir=\n"
    "Port=9290\n"
    "Bind=0.0.0.0\n"
    "FirebirdHost=127.0.0.1\n"
    "FirebirdPort=9291\n"
    "User=SYSDBA\n"
    "Password=\n"
    "IdleTimeout=30\n"
    "AuthTimeout=5\n"
    "MaxClients=32\n"
    "MaxPendingPerAddress=4\n"
    "AuthLockSeconds=60\n"
    "AuthFailuresPerWindow=20\n"
    "AuthWindowSeconds=60\n"
    "KeyFile=\n"
    "KeyDays=90\n"
    "AllowShortPassword=0\n"
    "LogFile=\n"
    "LogMaxKB=1024\n"
    "LogFiles=5\n";

// Key=value lines; section headers and comments are ignored, keys match without regard to case.
bool readIni(const QString &path, QHash<QString, QString> &values, QString &error)
{
    QFile f(path);
    if (!f.exists()) {
        // The file is going to hold the password, so it is created with access for its owner
        // alone. NewOnly makes the open fail rather than overwrite a file that appeared since the
        // exists() check.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || f.write(kTemplate) < 0) {
            error = QStringLiteral("cannot create %1: %2").arg(path, f.errorString());
            return false;
        }
        f.close();
        // `values` stays empty, so the caller runs on defaults until its password check stops it
        // and names the file to fill in.
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also removes the CR of files saved with CR LF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Only the first '=' separates key from value, so Base64 padding survives: "Password=QUI="
        // gives "QUI=". A line without '=' or with nothing before it is skipped silently.
        if (eq <= 0)
            continue;
        // A key given twice keeps its last value, whatever section it stands in.
        values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return true;
}

// Accepts min and max themselves. On failure `out` keeps its old value.
bool toInt(const QString &text, int min, int max, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

bool loadServiceConfig(const QStringList &args, ServiceConfig &cfg, QString &error)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Account-set service of the LAN and cloud modes."));
    p.addHelpOption();
    const QCommandLineOption oConfig(QStringLiteral("config"), QStringLiteral("Configuration file."),
                                     QStringLiteral("file"));
    const QCommandLineOption oPort(QStringLiteral("port"), QStringLiteral("TCP port (0: any free)."),
                                   QStringLiteral("port"));
    const QCommandLineOption oBind(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                   QStringLiteral("address"));
    const QCommandLineOption oData(QStringLiteral("datadir"), QStringLiteral("Data directory."),
                                   QStringLiteral("dir"));
    const QCommandLineOption oIdle(QStringLiteral("idle-timeout"),
                                   QStringLiteral("Seconds a client may stay silent."),
                                   QStringLiteral("seconds"));
    p.addOptions({oConfig, oPort, oBind, oData, oIdle});
    // parse() reports errors back instead of ending the process as process() would, so help has to
    // be handled here too: its text is returned through `error` with false.
    if (!p.parse(args)) {
        error = p.errorText();
        return false;
    }
    if (p.isSet(QStringLiteral("help"))) {
        error = p.helpText();
        return false;
    }

    const QString appDir = withSlash(QCoreApplication::applicationDirPath());
    cfg.configPath = p.isSet(oConfig) ? QFileInfo(p.value(oConfig)).absoluteFilePath()
                                      : appDir + QStringLiteral("lzerp-service.ini");
    QHash<QString, QString> v;
    if (!readIni(cfg.configPath, v, error))
        return false;
    // Only a warning: loading goes on with a file that others can read.
    if (QFileInfo(cfg.configPath).permissions()
        & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        qWarning("lzerp-service: %s is readable by others; it holds the server password",
                 qUtf8Printable(cfg.configPath));
    }

    // An empty setting counts as a missing one, so "DataDir=" gives the default. The name is
    // lower-cased to match the keys stored by readIni.
    auto value = [&](const char *key, const QString &def) {
        const QString s = v.value(QString::fromLatin1(key).toLower());
        return s.isEmpty() ? def : s;
    };
    cfg.dataDir = withSlash(p.isSet(oData) ? p.value(oData) : value("DataDir", appDir + "data/"));
    // The default hangs on the data directory just settled, so this must come after it: a datadir
    // option of /srv/sets moves backups to /srv/sets/Backup/ unless BackupDir is set.
    cfg.backupDir = withSlash(value("BackupDir", cfg.dataDir + "Backup/"));
    int port = 9290;
    if (!toInt(p.isSet(oPort) ? p.value(oPort) : value("Port", "9290"), 0, 65535, port)) {
        error = QStringLiteral("invalid port");
        return false;
    }
    // The range check above makes this narrowing lossless; 0 is allowed and asks for any free
    // port.
    cfg.port = quint16(port);
    cfg.bind = p.isSet(oBind) ? p.value(oBind) : value("Bind", cfg.bind);
    cfg.firebirdHost = value("FirebirdHost", cfg.firebirdHost);
    cfg.firebirdPort = value("FirebirdPort", cfg.firebirdPort);
    cfg.user = value("User", cfg.user);
    int idle = 30;
    if (!toInt(p.isSet(oIdle) ? p.value(oIdle) : value("IdleTimeout", "30"), 1, 86400, idle)) {
        error = QStringLiteral("invalid idle time-out");
        return false;
    }
    // The limit of 86400 seconds gives 86,400,000 ms, which still fits an int.
    cfg.idleTimeoutMs = idle * 1000;
    if (!toInt(value("MaxClients", "32"), 1, 1000, cfg.maxClients)) {
        error = QStringLiteral("invalid MaxClients");
        return false;
    }
    int authTimeout = 5;
    if (!toInt(value("AuthTimeout", "5"), 1, 600, authTimeout)) {
        error = QStringLiteral("invalid AuthTimeout");
        return false;
    }
    // A session waits for the shorter of this and the idle time-out, so AuthTimeout=60 with
    // IdleTimeout=30 allows 30 seconds.
    cfg.authTimeoutMs = authTimeout * 1000;
    if (!toInt(value("MaxPendingPerAddress", "4"), 1, 1000, cfg.maxPendingPerAddress)) {
        error = QStringLiteral("invalid MaxPendingPerAddress");
        return false;
    }
    // The lock and window lengths stay in seconds here, unlike the time-outs; AuthLimiter::Policy
    // counts in milliseconds.
    if (!toInt(value("AuthLockSeconds", "60"), 1, 86400, cfg.authLockSeconds)) {
        error = QStringLiteral("invalid AuthLockSeconds");
        return false;
    }
    if (!toInt(value("AuthFailuresPerWindow", "20"), 1, 100000, cfg.authFailuresPerWindow)) {
        error = QStringLiteral("invalid AuthFailuresPerWindow");
        return false;
    }
    if (!toInt(value("AuthWindowSeconds", "60"), 1, 86400, cfg.authWindowSeconds)) {
        error = QStringLiteral("invalid AuthWindowSeconds");
        return false;
    }
    const QString configDir = withSlash(QFileInfo(cfg.configPath).absolutePath());
    // A relative KeyFile or LogFile is taken from the configuration file's directory, not the
    // working directory as DataDir and BackupDir are; an absolute one is kept.
    cfg.keyFile = QDir(configDir).absoluteFilePath(value("KeyFile", configDir + "lzerp-service.keys"));
    if (!toInt(value("KeyDays", "90"), 1, 3650, cfg.keyDays)) {
        error = QStringLiteral("invalid KeyDays");
        return false;
    }
    // Exactly "0" or "1": a switch that weakens the password takes no other spelling.
    const QString allowShort = value("AllowShortPassword", "0");
    if (allowShort != QLatin1String("0") && allowShort != QLatin1String("1")) {
        error = QStringLiteral("invalid AllowShortPassword (0 or 1)");
        return false;
    }
    cfg.allowShortPassword = allowShort == QLatin1String("1");
    cfg.logFile = QDir(configDir).absoluteFilePath(value("LogFile", configDir + "lzerp-service.log"));
    int logKb = 1024;
    if (!toInt(value("LogMaxKB", "1024"), 1, 1 << 20, logKb)) {
        error = QStringLiteral("invalid LogMaxKB");
        return false;
    }
    cfg.logMaxBytes = qint64(logKb) * 1024;
    if (!toInt(value("LogFiles", "5"), 1, 100, cfg.logFiles)) {
        error = QStringLiteral("invalid LogFiles");
        return false;
    }
    // Decoded and trimmed as the workstations decode PWD of SysSet.ini.
    cfg.password = Base64ToStr(v.value(QStringLiteral("password"))).trimmed();
    // Trimming came first, so a password of blanks alone is refused here as well.
    if (cfg.password.isEmpty()) {
        error = QStringLiteral("no server password: set Password (Base64) in %1").arg(cfg.configPath);
        return false;
    }
    // The workstations and the database server take the password as UTF-8 text on one line: bytes
    // of another encoding (Base64 made in a GBK terminal), which decode as U+FFFD, would read here
    // as other characters than the server holds, and no script sets a password with a line break;
    // every login would fail.
    if (cfg.password.contains(QChar::ReplacementCharacter)) {
        error = QStringLiteral("the server password in %1 is not UTF-8 text (was its Base64 made from another "
                               "encoding, such as GBK?): the workstations and the database server read it as UTF-8, "
                               "so every login would fail; set Password to the Base64 of its UTF-8 bytes")
                    .arg(cfg.configPath);
        return false;
    }
    // Breaks at either end are already trimmed away; this catches those inside, as in "a\nb".
    if (cfg.password.contains(QLatin1Char('\r')) || cfg.password.contains(QLatin1Char('\n'))) {
        error = QStringLiteral("the server password in %1 holds a line break (CR or LF), which the scripts refuse for "
                               "the database server and the workstations' dialogs refuse too: set one without")
                    .arg(cfg.configPath);
        return false;
    }
    // The password guards every set (it is the database server's administrator password too):
    // one that can be guessed in a few thousand tries is refused unless the settings insist.
    if (cfg.password.size() < kMinPasswordLength && !cfg.allowShortPassword) {
        // The length is in UTF-16 units after trimming, not bytes: six Chinese characters count as
        // 6, though UTF-8 takes 18 bytes for them.
        error = QStringLiteral("the server password is shorter than %1 characters: set a longer one as Password "
                               "in %2 (and on the database server and the workstations), or AllowShortPassword=1 "
                               "to run with it anyway")
                    .arg(kMinPasswordLength)
                    .arg(cfg.configPath);
        return false;
    }
    // Only the data directory must exist beforehand; a session's backup() calls ensureBackupDir
    // before it writes.
    if (!QFileInfo(cfg.dataDir).isDir()) {
        error = QStringLiteral("data directory %1 does not exist").arg(cfg.dataDir);
        return false;
    }
    return true;
}
