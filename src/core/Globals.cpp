#include "core/Globals.h"

#include "core/SysSet.h"

QString strAppPath;
int DBType;
QString strDBName;
QString strServerDir;
QString strUKEY;
QString ServerIP;
QString strUserCode;
QString strUserName;
QString strUserPwd;

// The settings start at their read defaults, which SysSetValues holds (see the end of this file).
QString PriceSet;
QString CountSet;
QString MoneySet;

int SameSpName;
int SameSpKg;
int SXPrice;
int JHPrice;
int iPage;
int PageCount;
int iShowZero;
int iShowWarning;
int iDefaultUI;
int SpState;
int iStockTip;
int iOutPriceInCos;
int iInPriceInCos;
int MultiDB;
int ManType;
int IfLogin;
QString LastLoginUser;
int HelpTip;
int FontSize;
QString DefaultCK;
QString DefaultEmp;
int AutoSpCode;
int AutoEmpCode;
int AutoCusCode;
QString AutoDir;
int SavedPopPrint;
int SaveAndSh;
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

namespace {
// The process starts in the state ResetGlobals restores, so the defaults are written once.
[[maybe_unused]] const bool kGlobalsStarted = (ResetGlobals(), true);
} // namespace
