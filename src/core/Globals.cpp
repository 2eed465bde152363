#include "core/Globals.h"

#include "core/SysSet.h"

QString strAppPath;
int DBType = 326;
QString strDBName;
QString strServerDir;
QString strUKEY;
QString ServerIP;
QString strUserCode;
QString strUserName;
QString strUserPwd;

QString PriceSet = QStringLiteral("0.00");
QString CountSet = QStringLiteral("0.00");
QString MoneySet = QStringLiteral("0.00");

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
int MultiDB = 326;
int ManType = 0;
int IfLogin = 0;
QString LastLoginUser = QStringLiteral("admin");
int HelpTip = 0;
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

QString CompanyName;
QString CompanyAddr;
QString CompanyPhone;
QString CompanyFax;
QString CompanyMan;
QString CompanyEmail;
QString CompanyURL;
QString CompanyNote;
QString CompanyYB;

void ApplySysSet(const SysSetValues &v)
{
    PriceSet = v.PriceSet;
    MoneySet = v.MoneySet;
    CountSet = v.CountSet;
    SameSpName = v.SameSpName;
    SameSpKg = v.SameSpKg;
    SXPrice = v.SXPrice;
    JHPrice = v.JHPrice;
    iPage = v.iPage;
    PageCount = v.PageCount;
    iShowZero = v.iShowZero;
    iShowWarning = v.iShowWarning;
    iDefaultUI = v.iDefaultUI;
    SpState = v.SpState;
    iStockTip = v.iStockTip;
    iOutPriceInCos = v.iOutPriceInCos;
    iInPriceInCos = v.iInPriceInCos;
    MultiDB = v.MultiDB;
    ManType = v.ManType;
    IfLogin = v.IfLogin;
    LastLoginUser = v.LastLoginUser;
    HelpTip = v.HelpTip;
    DBType = v.DBType;
    FontSize = v.FontSize;
    DefaultCK = v.DefaultCK;
    DefaultEmp = v.DefaultEmp;
    AutoSpCode = v.AutoSpCode;
    AutoEmpCode = v.AutoEmpCode;
    AutoCusCode = v.AutoCusCode;
    AutoDir = v.AutoDir;
    SavedPopPrint = v.SavedPopPrint;
    SaveAndSh = v.SaveAndSh;
    IME = v.IME;
    ServerIP = v.ServerIP;
}

void ResetGlobals()
{
    strAppPath.clear();
    strDBName.clear();
    strServerDir.clear();
    strUKEY.clear();
    strUserCode.clear();
    strUserName.clear();
    strUserPwd.clear();

    // The read defaults of SysSet.ini, so code that runs before the settings are loaded
    // (and tests that never load them) sees sensible values; the server address stays empty.
    ApplySysSet(SysSetValues{});
    ServerIP.clear();

    CompanyName.clear();
    CompanyAddr.clear();
    CompanyPhone.clear();
    CompanyFax.clear();
    CompanyMan.clear();
    CompanyEmail.clear();
    CompanyURL.clear();
    CompanyNote.clear();
    CompanyYB.clear();
}
