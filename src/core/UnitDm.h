// The data module: the account-set and catalogue connections, the shared scratch queries, the
// picker datasets, the named query of every list/report window, the memory tables, and the
// numbering and lookup services that every editor uses.
#pragma once

#include "core/OperatorError.h"
#include "core/rules/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Decimal4.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

namespace ui {
class DataGrid;
enum class FooterValueType;
}

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <stdexcept>

// A connect routine failed; message() is the text shown to the operator.
class DmConnectError : public OperatorError
{
public:
    using OperatorError::OperatorError;
};

// Splits a decoded cloud key into its items: runs of white space (blanks, tabs, line breaks)
// separate items, and a part in double quotes belongs to one item, blanks included (the quotes
// themselves are dropped). This is the one way the key is split anywhere in the program.
QStringList SplitCloudKey(const QString &decodedKey);

// The server of a LAN mode (the Servercfg keys, trimmed) or of a cloud mode (the encoded key's
// fourth item the host and its fifth the password, port 9291, user SYSDBA), without the database.
// Nothing when the cloud key holds fewer than five items.
struct ServerCfg;
std::optional<db::ConnectParams> ServerConnectParams(bool cloud, const ServerCfg &cfg, const QString &cloudKey);


class Tdm : public QObject
{
    Q_OBJECT
public:
    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    // ---- Creation and connections -------------------------------------------------------
    // Connects in the mode of DBType, then InitVar, then sets the fetch modes. On a connect
    // failure: the error box, for LAN and cloud onServerConfigNeeded(DBType), a termination
    // request, and false. A database error of InitVar passes to the caller.
    bool DataModuleCreate();
    // Set by the start-up code: shows the server dialog of the mode (929 LAN, 912 cloud) after a
    // failed connection. Unset: nothing is shown.
    std::function<void(int dbType)> onServerConfigNeeded;

    // Each opens its connection or throws DmConnectError with the operator's text; the
    // connection is left closed then.
    void ConnToLocalFireBird();
    void ConnToNetFireBird();
    void ConnToYunFireBird();
    void ConnToMutil();

    // Detaches every attachment this process holds: the list footers' background connections
    // first, then the catalogue and the account set. Before the process ends or starts another
    // copy of itself: the embedded engine lets one process at a time have a database file open.
    void DisconnectAll();

    // Loads SysSet.ini (writing the first-run file when it is missing), the company row and the
    // column captions.
    void InitVar();

    // ---- Calculated fields -------------------------------------------------------------
    // NOGET: YSMONEY - GETEDMONEY (a null GETEDMONEY counts as 0); null while YSMONEY is null.
    static db::Value CalcFields(const db::DataSet &ds, int row);
    // DHState of an order: "已完成", "部份到货" or "未到货" from BILLQTY and BILLDHQTY.
    static db::Value fdSXCHDCalcFields(const db::DataSet &ds, int row);
    static db::Value fdCKJHDCalcFields(const db::DataSet &ds, int row);

    // ---- Numbering and lookups ---------------------------------------------------------
    // Next bill code of the header for today (or `day`): header + yyyyMMdd + "-" + serial of at
    // least five digits. Empty when an argument is blank.
    QString GetBillCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader);
    QString GetBillCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader, const QDate &day);
    // Next master-data code (header + serial of at least five digits); empty when an argument
    // is blank or on failure (after a message).
    QString GetAutoCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader);
    // True when a row of the table has the column equal to the trimmed value.
    bool HaveValue(const QString &ATableName, const QString &AFieldName, const QString &AFieldValue);
    // True when the warehouse holds less than spQty of the goods (no stock row counts as 0).
    bool CheckStock(const QString &sSpCode, const QString &ckName, db::Decimal4 spQty);
    QString GetDefaultEmp();
    QString GetDefaultCK();
    QString GetDepotName(int DepotID);
    // id + ")" + name of a category row, or empty.
    QString GetZlClassCodeAndName(const QString &strTableName, int iID);
    // Appends "," + id for every subcategory of ClassCode at every depth, depth first.
    void bfs(int ClassCode, QString &strResult);
    // Fills fdShowWarning with the goods outside their stock limits; true when it has rows.
    bool IfShowStockWarning();

    // ---- Operator rights (Rights.h) -------------------------------------------------------
    // Enables the main menu's commands by the logged-in operator's rights.
    void MenuPop();
    // Disables the controls of a window that the operator may not use.
    void ModuleIfTrue(const QString &parentName, QObject *frm);

    // ---- Grid layouts and captions (GridLayout.h) -----------------------------------------
    void SaveDBGridCol(const QString &AFileName, ui::DataGrid *AGrid);
    void GetDBGridCol(const QString &AFileName, ui::DataGrid *AGrid);
    QString GetFieldInfo(ui::DataGrid *dbGrid, const QString &FilterStr);
    void DBGridEhSum(ui::DataGrid *gdGrid, const QString &AstrFieldNameList, ui::FooterValueType FvtType);

    // ---- Connections -------------------------------------------------------------------
    db::Connection fdCon;
    db::Connection fdMutilCon;

    // ---- Scratch queries: set the SQL, open and read within one call ----------------------
    db::Query fdBase{fdCon};
    db::Query fdCommon{fdCon};
    db::Query fdCommon2{fdCon};
    db::Query fdCommon3{fdCon};

    // ---- Pickers ----------------------------------------------------------------------
    db::Query fdSelectSP{fdCon, QStringLiteral("SELECT * FROM ZLSPINFO")};
    db::Query fdSelectCustom{fdCon, QStringLiteral("SELECT * FROM ZLCUSTOM")};
    db::Query fdSelectEmp{fdCon, QStringLiteral("SELECT * FROM ZLEMPLOYEE")};
    db::Query fdSelectBill{fdCon};
    db::Query fdQueryPrice{fdCon};

    // ---- Rights and caption caches ------------------------------------------------------
    db::Query fdUserRight{fdCon};
    db::MemTable FDMemRight;
    db::MemTable fdMemRight_2;
    db::MemTable fdMemField;

    // ---- Memory tables with fixed fields --------------------------------------------------
    // The ten fields of the label lists (fmBarCode, fmPrintBarCode), in order: SpCode, SpName,
    // SpKg, SpPinPai, SpColor, SpDW, SpSN (texts of up to 1000 characters), SpOutPrice (decimal),
    // SpNote (text), SpPrintQty (integer).
    static std::vector<db::FieldDef> LabelFields();
    db::MemTable fmBarCode;
    db::MemTable fmPrintBarCode;
    db::MemTable fmCustomPrice;

    // ---- Templates and tools ------------------------------------------------------------
    db::Query fdReports{fdCon, QStringLiteral("select * from Reports")};
    db::Query fdReportSQL{fdCon};
    db::Query fdSQLScript{fdCon};
    db::Query fdUser{fdCon, QStringLiteral("SELECT * FROM ZLUSERINFO")};

    // ---- Master data, inventory --------------------------------------------------------
    db::Query fdZlType{fdCon};
    db::Query fdZlEmployee{fdCon, QStringLiteral("SELECT * FROM ZLEMPLOYEE")};
    db::Query fdSpInfo{fdCon, QStringLiteral("SELECT * FROM ZLSPINFO")};
    db::Query fdZlCustom{fdCon, QStringLiteral("SELECT * FROM ZLCUSTOM")};
    db::Query fdZlCkInfo{fdCon, QStringLiteral("SELECT * FROM ZLCKINFO")};
    // BankMoney here is the current balance (opening balance plus movements), not the stored
    // movement total of the same name.
    db::Query fdZlBank{fdCon, QStringLiteral("select BankCode,BankName,bankState, initmoney, bankNote,"
                                             "inputdate, lastdate, operman,"
                                             "(COALESCE(initMoney,0)+COALESCE(BankMoney,0)) \"BankMoney\" "
                                             "from zlbank")};
    db::Query fdSPRK{fdCon, QStringLiteral("SELECT * FROM RKBILL WHERE BILLTYPE='RK'")};
    db::Query fdSPCK{fdCon, QStringLiteral("SELECT * FROM RKBILL WHERE BILLTYPE='CK'")};
    db::Query fdCKDB{fdCon, QStringLiteral("SELECT * FROM DBBILL")};
    db::Query fdKCPD{fdCon, QStringLiteral("select * from pdbill")};
    db::Query fdViewStock{fdCon};
    db::Query fdShowWarning{fdCon, ShowWarningDesignSql()};
    db::Query fdInOutDetail{fdCon};
    db::Query fdInOutDetailByUnit{fdCon};
    db::Query fdInOutDetailByDept{fdCon};
    db::Query fdInOutSum{fdCon};
    db::Query fdSPRKDetail{fdCon};
    db::Query fdSPCKDetail{fdCon};
    db::Query fdKCPDDetail{fdCon};
    db::Query fdCKDBDetail{fdCon};
    db::Query fdOtherCount{fdCon};

    // ---- Purchasing --------------------------------------------------------------------
    db::Query fdCKJH{fdCon, QStringLiteral("SELECT * FROM BUSBILL WHERE BILLTYPE='JH'")};
    db::Query fdCKTH{fdCon, QStringLiteral("SELECT * FROM BUSBILL WHERE BILLTYPE='TH'")};
    db::Query fdCKJHD{fdCon, QStringLiteral("select * from DBILL WHERE BILLTYPE='JH'")};
    db::Query fdCKJHDetail{fdCon};
    db::Query fdCKTHDetail{fdCon};
    db::Query fdCKJHDDetail{fdCon};
    db::Query fdCKCount{fdCon};
    db::Query fdCKJHDCount{fdCon};

    // ---- Sales ----------------------------------------------------------------------------
    db::Query fdSXCH1{fdCon, QStringLiteral("SELECT * FROM BUSBILL WHERE BILLTYPE='XS'")};
    db::Query fdSXTH{fdCon, QStringLiteral("select * from BUSBILL WHERE BILLTYPE='XT'")};
    db::Query fdSXCHD{fdCon, QStringLiteral("select * from DBILL WHERE BILLTYPE='XS'")};
    db::Query fdSXCHDetail{fdCon};
    db::Query fdSXTHDetail{fdCon};
    db::Query fdSXCHDDetail{fdCon};
    db::Query fdXSCount{fdCon};
    db::Query fdSXCHDCount{fdCon};
    db::Query fdDaySale{fdCon};
    db::Query fdMonthSale{fdCon};
    db::Query fdYearSale{fdCon};
    db::Query fdDaySaleBill{fdCon};
    db::Query fdMonthSaleBill{fdCon};
    db::Query fdYearSaleBill{fdCon};
    db::Query fdKHSum{fdCon};
    db::Query fdEmpSum{fdCon};
    db::Query fdBillLR{fdCon};
    db::Query fdSPLR{fdCon};

    // ---- Production and assembly ------------------------------------------------------------
    db::Query fdLRCH{fdCon, QStringLiteral("SELECT * FROM LRBILL WHERE BILLTYPE='LR'")};
    db::Query fdLRTH{fdCon, QStringLiteral("SELECT * FROM LRBILL WHERE BILLTYPE='LT'")};
    db::Query fdSCRK{fdCon, QStringLiteral("SELECT * FROM LRBILL WHERE BILLTYPE='SC'")};
    db::Query fdBOM{fdCon, QStringLiteral("SELECT * FROM BOM")};
    db::Query fdSPZZ{fdCon, QStringLiteral("SELECT * FROM SPZZ")};
    db::Query fdSPCX{fdCon, QStringLiteral("SELECT *  FROM SPCX")};
    db::Query fdLRCHDetail{fdCon};
    db::Query fdLRTHDetail{fdCon};
    db::Query fdSCRKDetail{fdCon};
    db::Query fdBOMDetail{fdCon};
    db::Query fdSPZZDetail{fdCon};
    db::Query fdSPCXDetail{fdCon};
    db::Query fdLRCount{fdCon};
    db::Query fdSCCount{fdCon};

    // ---- Receivables, payables and cash -----------------------------------------------------
    db::Query fdSXSK{fdCon, QStringLiteral("SELECT * FROM SKFKBILL WHERE BILLTYPE=1")};
    db::Query fdJHFK{fdCon, QStringLiteral("SELECT * FROM SKFKBILL WHERE BILLTYPE=2")};
    db::Query fdInitGetMoney{fdCon, QStringLiteral("SELECT * FROM INITMONEY WHERE BILLTYPE=1")};
    db::Query fdInitPayMoney{fdCon, QStringLiteral("SELECT * FROM INITMONEY WHERE BILLTYPE=2")};
    db::Query fdYsMoney{fdCon, QStringLiteral("SELECT * FROM YsYfMoney WHERE BILLTYPE=1")};
    db::Query fdYfMoney{fdCon, QStringLiteral("SELECT * FROM YsYfMoney WHERE BILLTYPE=2")};
    db::Query fdSZMoney{fdCon, QStringLiteral("SELECT * FROM SZBILL")};
    db::Query fdBankDetail{fdCon};
    db::Query fdCountNoGet{fdCon};
    db::Query fdCountNotPay{fdCon};

    // The warning query's design text. Goods come from the goods table joined to their stock
    // rows, so goods without any stock row are listed too (their quantity counts as 0).
    static QString ShowWarningDesignSql();

private:
    // Parameters of the server connections of the current mode (929: Servercfg, 912: cloud key).
    db::ConnectParams serverParams(bool cloud) const;
    // The account set on the server (LAN or cloud) into fdCon.
    void connectServerAccountSet(bool cloud);
    void openOrThrow(db::Connection &conn, const db::ConnectParams &p, const QString &failPrefix);
    QString nextCode(const QString &table, const QString &field, const QString &prefix);
    // The first column of the first row of a lookup on fdBase, which is closed again; nothing
    // when no row matches.
    std::optional<db::Value> lookupFirst(const QString &sql,
                                         std::initializer_list<std::pair<const char *, db::Value>> params);
};

// The single data module, created by the start-up code.
extern Tdm *dm;
