#include "core/Globals.h"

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

void ResetGlobals()
{
    strAppPath.clear();
    DBType = 326;
    strDBName.clear();
    strServerDir.clear();
    strUKEY.clear();
    ServerIP.clear();
    strUserCode.clear();
    strUserName.clear();
    strUserPwd.clear();

    // The read defaults of SysSet.ini, so code that runs before the settings are loaded
    // (and tests that never load them) sees sensible values.
    PriceSet = QStringLiteral("0.00");
    CountSet = QStringLiteral("0.00");
    MoneySet = QStringLiteral("0.00");
    SameSpName = 0;
    SameSpKg = 0;
    SXPrice = 1;
    JHPrice = 1;
    iPage = 0;
    PageCount = 100;
    iShowZero = 0;
    iShowWarning = 0;
    iDefaultUI = 1;
    SpState = 0;
    iStockTip = 0;
    iOutPriceInCos = 0;
    iInPriceInCos = 0;
    MultiDB = 326;
    ManType = 0;
    IfLogin = 0;
    LastLoginUser = QStringLiteral("admin");
    HelpTip = 0;
    FontSize = 8;
    DefaultCK.clear();
    DefaultEmp.clear();
    AutoSpCode = 1;
    AutoEmpCode = 1;
    AutoCusCode = 1;
    AutoDir.clear();
    SavedPopPrint = 0;
    SaveAndSh = 0;
    IME.clear();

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
