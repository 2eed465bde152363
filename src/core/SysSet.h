// The machine-wide settings file SysSet.ini in the program directory: its first-run content, the
// values loaded at start-up and the server connection keys. Plain functions over ini::IniFile; the
// data module copies the loaded values into the program's run-time settings.
#pragma once

#include <QString>

// Section names as the program writes them (sections and keys match without regard to case).
inline constexpr QLatin1String kSecFloatSet{"FloatSet"};
inline constexpr QLatin1String kSecSysSet{"SysSet"};
inline constexpr QLatin1String kSecServercfg{"Servercfg"};

// Connection modes held in DBType.
constexpr int kDBTypeLocal = 326;
constexpr int kDBTypeNet = 929;
constexpr int kDBTypeCloud = 912;

// Every key the data module loads at start-up, with the value used when the key is absent (or,
// for the integers, not a whole number). AutoDir's default depends on the program directory and
// is filled in by LoadSysSet.
struct SysSetValues
{
    // FloatSet: display masks
    QString PriceSet = QStringLiteral("0.00");
    QString CountSet = QStringLiteral("0.00");
    QString MoneySet = QStringLiteral("0.00");
    // SysSet
    int SameSpName = 0;
    int SameSpKg = 0;
    int SXPrice = 1;
    int JHPrice = 1;
    int iPage = 0;
    int PageCount = 100;
    int iShowZero = 0;
    int iShowWarning = 0;
    int iDefaultUI = 1;
    int SpState = 0;
    int iStockTip = 0;
    int iOutPriceInCos = 0;
    int iInPriceInCos = 0;
    int MultiDB = kDBTypeLocal;
    int ManType = 0;
    int IfLogin = 0;
    QString LastLoginUser = QStringLiteral("admin");
    int HelpTip = 0;
    int DBType = kDBTypeLocal;
    int FontSize = 8;
    QString DefaultCK;
    QString DefaultEmp;
    int AutoSpCode = 1;
    int AutoEmpCode = 1;
    int AutoCusCode = 1;
    QString AutoDir;
    int SavedPopPrint = 0;
    int SaveAndSh = 0;
    QString IME;
    // Servercfg
    QString ServerIP = QStringLiteral("127.0.0.1");
};

// The server keys as the connecting code uses them.
struct ServerCfg
{
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    QString PWD;   // decoded from its stored Base64 form
    QString UKEY;  // the cloud key exactly as stored (Base64 text)
};

// appPath is the program directory ending in "/"; the result is its SysSet.ini.
QString sysSetPath(const QString &appPath);

// Writes the first-run content (every first-run key, in the order the program always wrote them)
// when SysSet.ini does not exist yet; an existing file is left as it is. Throws
// std::runtime_error when the file cannot be written.
void WriteFirstRunSysSet(const QString &appPath);

// Loads every start-up key with its default; integers are taken as read (no range check).
// Never throws and never writes: a missing key keeps its default and the file is not completed.
SysSetValues LoadSysSet(const QString &appPath);

// DBType of section SysSet as the start-up reads it before anything else: 326 when the file, the
// section or the key is missing or the value is not a whole number.
int ReadDBType(const QString &appPath);

// The server keys with the defaults used when connecting: "127.0.0.1", "9291", "SYSDBA", and the
// default server password when PWD is missing (a present empty PWD is an empty password).
ServerCfg LoadServerCfg(const QString &appPath);

// The server password a new installation starts with (what the first run writes to PWD). The
// server settings dialog does not save it: it is also the database server's administrator
// password, and known to everybody.
QString FirstRunServerPassword();

// The shortest server password the server settings and cloud key dialogs save, and the
// account-set service accepts unless its settings say AllowShortPassword=1.
constexpr int kMinServerPasswordLength = 12;

// Stores the LAN server settings as the server dialog saves them: the trimmed address, port, user
// name and password, the password as Base64 text of its UTF-8 bytes. One write of the file; throws
// std::runtime_error when it cannot be written.
void SaveServerCfg(const QString &appPath, const QString &serverIP, const QString &serverPort,
                   const QString &loginNetName, const QString &password);
