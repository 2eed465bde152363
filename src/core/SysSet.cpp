/*
 * Creates SysSet.ini on the first run, then reads it back in three ways and rewrites its server
 * keys. The functions share no state in memory: each one builds the file's path from appPath and
 * opens the file anew, so the file itself is what connects them. WriteFirstRunSysSet has to run
 * before anything else creates the file, because it does nothing once the file exists. The load
 * functions supply their own defaults, so they also work on a file that lacks keys. The password
 * is encoded on each write here and decoded in LoadServerCfg.
 */
#include "core/SysSet.h"

#include "core/CommonStream.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>

namespace {

// The server password a new installation starts with. It is written to SysSet.ini on the first
// run and assumed when the PWD key is missing; every other path reads the stored value.
const QString kDefaultServerPassword = QStringLiteral("847");

QString withSlash(const QString &appPath)
{
    // "D:/App" and "D:/App/" both give "D:/App/". Only a forward slash counts as the ending, and
    // an empty path becomes "/", the root.
    return appPath.endsWith(QLatin1Char('/')) ? appPath : appPath + QLatin1Char('/');
}

QString defaultAutoDir(const QString &appPath)
{
    return withSlash(appPath) + QStringLiteral("Backup");
}

// The stored form of a password: an INI value is one line, so the encoder's line breaks are left
// out (the decoder skips them, so the value reads back the same).
QString storedPassword(const QString &password)
{
    QString b64 = StrToBase64(password);
    // Only the pair CR LF is removed; a lone line feed would stay in the value.
    b64.remove(QStringLiteral("\r\n"));
    return b64;
}

} // namespace

QString sysSetPath(const QString &appPath)
{
    return withSlash(appPath) + QStringLiteral("SysSet.ini");
}

void WriteFirstRunSysSet(const QString &appPath)
{
    // Existence is the whole test: a file holding a single key still counts as set up, and the
    // readers' defaults cover the rest.
    const QString path = sysSetPath(appPath);
    if (QFileInfo::exists(path))
        return;
    ini::IniFile f(path);
    // One write of the whole content, so an interrupted first run never leaves a partial file
    // that later starts would take as complete.
    f.batch([&] {
        f.writeString(kSecFloatSet, QStringLiteral("PriceSet"), QStringLiteral("0.00"));
        // A new installation gets "0." here, while a file without this key loads as "0.00" from
        // SysSetValues.
        f.writeString(kSecFloatSet, QStringLiteral("CountSet"), QStringLiteral("0."));
        f.writeString(kSecFloatSet, QStringLiteral("MoneySet"), QStringLiteral("0.00"));

        // Both helpers write to section SysSet only; the other two sections name theirs in each
        // call.
        const auto setInt = [&](const char *key, int v) { f.writeInteger(kSecSysSet, QLatin1String(key), v); };
        const auto setStr = [&](const char *key, const QString &v) { f.writeString(kSecSysSet, QLatin1String(key), v); };
        setInt("SavedPopPrint", 0);
        setInt("SaveAndSh", 0);
        setStr("DefaultEmp", QString());
        setStr("DefaultCK", QString());
        setInt("FontSize", 8);
        setInt("MultiDB", kDBTypeLocal);
        setInt("SXPrice", 1);
        setInt("JHPrice", 1);
        setInt("iPage", 0);
        setInt("PageCount", 100);
        setInt("IfLogin", 0);
        setInt("ManType", 0);
        // The full path is stored, and LoadSysSet prefers it to the computed one, so it keeps
        // naming the old directory if the program is moved.
        setStr("AutoDir", defaultAutoDir(appPath));
        setInt("HelpTip", 0);
        setInt("DBType", kDBTypeLocal);
        setInt("AutoSpCode", 1);
        setInt("AutoEmpCode", 1);
        setInt("AutoCusCode", 1);
        setStr("LastLoginUser", QStringLiteral("admin"));
        setInt("iOutPriceInCos", 0);
        setInt("iDefaultUI", 1);
        setInt("iInPriceInCos", 0);
        setInt("iStockTip", 0);
        setInt("iShowZero", 0);
        setInt("iShowWarning", 0);
        setInt("SpState", 0);

        f.writeString(kSecServercfg, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
        f.writeString(kSecServercfg, QStringLiteral("LoginNetName"), QStringLiteral("SYSDBA"));
        // Must be stored encoded, since LoadServerCfg decodes whatever PWD holds.
        f.writeString(kSecServercfg, QStringLiteral("PWD"), storedPassword(kDefaultServerPassword));
    });
}

SysSetValues LoadSysSet(const QString &appPath)
{
    const ini::IniFile f(sysSetPath(appPath));
    SysSetValues v;
    // The field is both the default and the target: its value before the call survives when the
    // key is missing. A default must therefore be in place before the read.
    const auto str = [&](QLatin1String sec, const char *key, QString &out) {
        out = f.readString(sec, QLatin1String(key), out);
    };
    const auto num = [&](const char *key, int &out) { out = f.readInteger(kSecSysSet, QLatin1String(key), out); };

    // Has to come before the AutoDir read below, which would otherwise fall back to an empty
    // string.
    v.AutoDir = defaultAutoDir(appPath);

    str(kSecFloatSet, "PriceSet", v.PriceSet);
    str(kSecFloatSet, "MoneySet", v.MoneySet);
    str(kSecFloatSet, "CountSet", v.CountSet);
    // The first run does not write SameSpName, SameSpKg or IME, so these keep their SysSetValues
    // defaults until something else stores them.
    num("SameSpName", v.SameSpName);
    num("SameSpKg", v.SameSpKg);
    num("SXPrice", v.SXPrice);
    num("JHPrice", v.JHPrice);
    num("iPage", v.iPage);
    num("PageCount", v.PageCount);
    num("iShowZero", v.iShowZero);
    num("iShowWarning", v.iShowWarning);
    num("iDefaultUI", v.iDefaultUI);
    num("SpState", v.SpState);
    num("iStockTip", v.iStockTip);
    num("iOutPriceInCos", v.iOutPriceInCos);
    num("iInPriceInCos", v.iInPriceInCos);
    num("MultiDB", v.MultiDB);
    num("ManType", v.ManType);
    num("IfLogin", v.IfLogin);
    str(kSecSysSet, "LastLoginUser", v.LastLoginUser);
    num("HelpTip", v.HelpTip);
    num("DBType", v.DBType);
    num("FontSize", v.FontSize);
    str(kSecSysSet, "DefaultCK", v.DefaultCK);
    str(kSecSysSet, "DefaultEmp", v.DefaultEmp);
    num("AutoSpCode", v.AutoSpCode);
    num("AutoEmpCode", v.AutoEmpCode);
    num("AutoCusCode", v.AutoCusCode);
    str(kSecSysSet, "AutoDir", v.AutoDir);
    num("SavedPopPrint", v.SavedPopPrint);
    num("SaveAndSh", v.SaveAndSh);
    str(kSecSysSet, "IME", v.IME);
    // A copy taken at load time: a later SaveServerCfg changes the file, not this value.
    str(kSecServercfg, "ServerIP", v.ServerIP);
    return v;
}

int ReadDBType(const QString &appPath)
{
    const ini::IniFile f(sysSetPath(appPath));
    // This default repeats the one in SysSetValues; change both together, or the two reads
    // disagree on a missing key.
    return f.readInteger(kSecSysSet, QStringLiteral("DBType"), kDBTypeLocal);
}

// Returns plain text, so compare it with a decoded password, not with the stored PWD text.
QString FirstRunServerPassword()
{
    return kDefaultServerPassword;
}

ServerCfg LoadServerCfg(const QString &appPath)
{
    const ini::IniFile f(sysSetPath(appPath));
    ServerCfg c;
    c.ServerIP = f.readString(kSecServercfg, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    // The first run writes no ServerPort, so this default applies until SaveServerCfg stores one.
    c.ServerPort = f.readString(kSecServercfg, QStringLiteral("ServerPort"), QStringLiteral("9291"));
    c.LoginNetName = f.readString(kSecServercfg, QStringLiteral("LoginNetName"), QStringLiteral("SYSDBA"));
    // The existence test tells a missing key from an empty one. It also keeps the plain-text
    // default away from the decoder, which expects Base64.
    c.PWD = f.valueExists(kSecServercfg, QStringLiteral("PWD"))
                ? Base64ToStr(f.readString(kSecServercfg, QStringLiteral("PWD")))
                : kDefaultServerPassword;
    c.UKEY = f.readString(kSecServercfg, QStringLiteral("UKEY"));
    return c;
}

// UKEY is not among the keys written here. Blanks at either end of the password are cut before
// encoding, so they cannot be part of a stored password.
void SaveServerCfg(const QString &appPath, const QString &serverIP, const QString &serverPort,
                   const QString &loginNetName, const QString &password)
{
    ini::IniFile f(sysSetPath(appPath));
    f.batch([&] {
        f.writeString(kSecServercfg, QStringLiteral("ServerIP"), serverIP.trimmed());
        f.writeString(kSecServercfg, QStringLiteral("ServerPort"), serverPort.trimmed());
        f.writeString(kSecServercfg, QStringLiteral("LoginNetName"), loginNetName.trimmed());
        f.writeString(kSecServercfg, QStringLiteral("PWD"), storedPassword(password.trimmed()));
    });
}
