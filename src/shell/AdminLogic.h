// The administration tools without their windows: system settings, operators and their rights,
// clearing an account set and running an operator's SQL. Each function works on the connection
// it is given; the windows collect input, call these and show the results.
#pragma once

#include "core/OperatorError.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace db {
class Query;
}

namespace admin {

// Refused input (an empty company name, a change to the built-in administrator...) or a failed
// operation; what() is the operator's text.
class AdminError : public OperatorError
{
public:
    using OperatorError::OperatorError;
};

// ---- Company row ----------------------------------------------------------------------------

struct CompanyInfo
{
    QString CompanyName, CompanyAddr, CompanyMan, CompanyPhone, CompanyFax, CompanyEmail,
        CompanyYB, CompanyURL, CompanyNote;
};

// The first row of ZLCOMPANY, trimmed; all empty when there is none.
CompanyInfo LoadCompany(db::Connection &conn);
// Trims every value and stores them in the first row (a row is inserted when the table is
// empty), then sets the company globals. An empty name throws AdminError and changes nothing;
// a database error throws db::Error and leaves the globals as they were.
void SaveCompany(db::Connection &conn, const CompanyInfo &info);

// ---- Decimal places -------------------------------------------------------------------------

// Decimals shown for a mask: the characters after the first "." (the whole length when there is
// no "."). "0.00" -> 2, "0." -> 0, "0" -> 1.
int MaskDecimals(const QString &mask);
// "0." followed by n zeros (n clamped to 0..4).
QString DecimalsMask(int n);

struct FloatSetValues
{
    int price = 2, count = 0, money = 2;
};
// As the settings dialog shows them (PriceSet and MoneySet default "0.00", CountSet "0.").
FloatSetValues LoadFloatSet(const QString &appPath);
// Writes PriceSet, CountSet and MoneySet and sets the globals of the same names. A settings
// file that cannot be written throws AdminError and changes no global.
void SaveFloatSet(const QString &appPath, const FloatSetValues &v);

// ---- System parameters ------------------------------------------------------------------------

struct SysParams
{
    bool IfLogin = false;
    QString AutoDir;
    int FontSize = 8;
    bool AutoSpCode = true, AutoEmpCode = true, AutoCusCode = true;
    bool SavedPopPrint = false, SaveAndSh = false;
    QString IME;
    bool ManType = false, iOutPriceInCos = false, iInPriceInCos = false, iStockTip = false,
         iShowZero = false, iShowWarning = false, iPage = false;
    int PageCount = 100;
    int iDefaultUI = 1;
    bool SpState = false, SameSpName = false, SameSpKg = false;
    int SXPrice = 1;   // 1..4; anything else means no button of the group is ticked
    int JHPrice = 1;
};
SysParams LoadSysParams(const QString &appPath);
// Writes every key in the order the dialog always wrote them (a price source outside 1..4 is
// written as 1) and sets the matching globals; SXPrice and JHPrice are read back from the file.
// A settings file that cannot be written throws AdminError and changes no global.
void SaveSysParams(const QString &appPath, const SysParams &p);

// ---- Operators ----------------------------------------------------------------------------------

// True for the built-in administrator's code, in any letter case.
bool IsAdminCode(const QString &code);

struct OperatorEntry
{
    QString code, name;
    QString password;   // clear text as typed; stored only as its hash
    int useState = 1;   // 1 "使用", 0 "停用"
    QString question;
    QString answer;     // clear text as typed; stored only as its hash
    QString note;
};

// In one transaction: the ZLUSERINFO row (password and answer hashed) and one ZLUSERMODULE row
// per ZLFUNMODULE row with CANPOP 0. Throws AdminError for the administrator's code or name,
// db::Error otherwise; nothing is stored then.
void AddOperator(db::Connection &conn, const OperatorEntry &e);
// Updates name, state, note and, when their entry is not empty, password, question and answer
// (an empty entry keeps the stored value). The code never changes. Stopping the administrator
// throws AdminError; a missing row throws AdminError.
void UpdateOperator(db::Connection &conn, const OperatorEntry &e);
// Deletes the operator's rights rows and his ZLUSERINFO row in one transaction. The
// administrator throws AdminError.
void DeleteOperator(db::Connection &conn, const QString &code);

// ---- Rights ------------------------------------------------------------------------------------

// Node data of the rights tree, one per module.
struct TNoteRecord
{
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleChName;
    int IfForm = 0;
    int IsPop = 0;   // CANPOP as loaded
};

// Every module of the set's rights tree (ZLFUNMODULE) with the operator's CANPOP, 0 where he has
// no row, ordered by UPKEY (then MAINKEY); for the administrator his own rows. Throws db::Error.
std::vector<TNoteRecord> LoadRights(db::Connection &conn, const QString &code);

struct RightValue
{
    int MainKey = 0;
    int CanPop = 0;   // 0, 1 or 2
};
// Stores CANPOP of every given module in one transaction, first giving the operator a row for
// every module of the tree he has none for. Refuses the administrator (AdminError) and any value
// outside 0..2 (AdminError, nothing stored).
void SaveRights(db::Connection &conn, const QString &code, const std::vector<RightValue> &values);

// ---- Clearing the account set ----------------------------------------------------------------------

struct ClearTable
{
    QString table;
    QString desc;
    bool business;   // ticked by the preset that keeps the master data
};
// The tables the tool may empty, in the order they are emptied.
const std::vector<ClearTable> &ClearTables();

extern const QString kStatusCleared;   // "已清除"
extern const QString kStatusFailed;    // "已失败"

struct ClearResult
{
    bool ok = false;
    std::vector<QString> status;   // per row of ClearTables(): "已清除", "已失败" or empty
    QString failedTable;           // the table whose statement failed
    // What the operator reads: which step failed and what to do, then the database's message
    // (the data layer's Chinese line with the engine's text as its detail).
    QString error;
};
// Empties the ticked tables (ticked[i] for ClearTables()[i]) in one transaction. With
// keepMasterData, partners' advance balances are reset when YSYFMONEY was emptied, and the
// accounts' movement balances when YSYFMONEY, SKFKBILL and SZBILL all were. On any failure
// everything is rolled back: the failing row says "已失败" and no row says "已清除".
// onRow is called after each statement, for repainting.
ClearResult ClearData(db::Connection &conn, const std::vector<bool> &ticked, bool keepMasterData,
                      const std::function<void(int row)> &onRow = {});

// ---- SQL tool ------------------------------------------------------------------------------------

// The command text of a change command: the memo lines that are not blank, untouched, joined
// with line breaks.
QString UpdateCommandText(const QStringList &lines);
// Closes the query and opens the trimmed text as a query. Throws db::Error.
void RunQueryCommand(db::Query &q, const QString &text);
// Closes the query, runs the text in a transaction and commits it; on an error the transaction
// is rolled back and db::Error passes on. Returns the rows changed.
int64_t RunUpdateCommand(db::Query &q, const QString &text);

} // namespace admin
