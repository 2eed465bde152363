// Run-time state shared by the whole program: the program directory, the connection mode, the
// chosen account set, the logged-in operator, every setting of SysSet.ini and the company row.
// They are plain globals on purpose: every window reads them by these names.
#pragma once

#include <QString>

// Program directory, always ending in "/".
extern QString strAppPath;
// Connection mode: 326 stand-alone, 929 LAN server, 912 cloud.
extern int DBType;
// The chosen account set; its database file is this name followed by ".FDB".
extern QString strDBName;
// Data directory of the LAN or cloud server (a path prefix on the server); empty stand-alone.
extern QString strServerDir;
// The cloud key exactly as stored in SysSet.ini (Base64 text).
extern QString strUKEY;
// LAN server address from SysSet.ini.
extern QString ServerIP;
// The logged-in operator: code, login name and the password typed at login (memory only).
extern QString strUserCode;
extern QString strUserName;
extern QString strUserPwd;

// Section FloatSet: display masks.
extern QString PriceSet;
extern QString CountSet;
extern QString MoneySet;

// Section SysSet.
extern int SameSpName;
extern int SameSpKg;
extern int SXPrice;
extern int JHPrice;
extern int iPage;
extern int PageCount;
extern int iShowZero;
extern int iShowWarning;
extern int iDefaultUI;
extern int SpState;
extern int iStockTip;
extern int iOutPriceInCos;
extern int iInPriceInCos;
extern int MultiDB;
extern int ManType;
extern int IfLogin;
extern QString LastLoginUser;
extern int HelpTip;
extern int FontSize;
extern QString DefaultCK;
extern QString DefaultEmp;
extern int AutoSpCode;
extern int AutoEmpCode;
extern int AutoCusCode;
extern QString AutoDir;
extern int SavedPopPrint;
extern int SaveAndSh;
extern QString IME;

// The company row (ZLCOMPANY), trimmed; empty when the table has no row.
extern QString CompanyName;
extern QString CompanyAddr;
extern QString CompanyPhone;
extern QString CompanyFax;
extern QString CompanyMan;
extern QString CompanyEmail;
extern QString CompanyURL;
extern QString CompanyNote;
extern QString CompanyYB;

struct SysSetValues;
// Puts the loaded settings into their globals (ServerIP included).
void ApplySysSet(const SysSetValues &v);

// Puts every global back to its state at process start (texts empty, DBType 326, the settings
// at their read defaults). Tests call it between cases.
void ResetGlobals();
