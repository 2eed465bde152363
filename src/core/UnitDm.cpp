/*
 * Attaches the databases that DBType calls for, loads settings, company data and column captions
 * into globals and memory, and then serves numbering, lookups, stock checks and grid captions.
 * DataModuleCreate drives the start: the network modes attach the catalogue before the account
 * set, a DmConnectError from a connect routine ends the start there, and only a connected module
 * goes on to InitVar. Single-value lookups go through lookupFirst on the shared fdBase, and the
 * category walk uses fdCommon, so neither query can be held open across such a call. The
 * calculated columns are static functions that the constructor attaches to the bill and order
 * queries.
 */
#include "core/UnitDm.h"

#include "core/rules/Numbering.h"
#include "core/rules/OrderProgress.h"

#include "core/AppTerminate.h"
#include "core/BackgroundTotals.h"
#include "core/Common.h"
#include "core/CommonStream.h"
#include "core/Globals.h"
#include "core/GridLayout.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/SysSet.h"
#include "core/UnitBaseInput.h"
#include "core/Unit_Process.h"
#include "platform/sys/ProgramDir.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

// The destructor clears this pointer only when it points at the object being destroyed.
Tdm *dm = nullptr;

namespace {

// Both texts are prefixes: openOrThrow appends the reason of the failure, and serverParams puts
// the remote one before its complaint about the key.
const QString kFailLocal = QStringLiteral("连接到账套文件失败。");
const QString kFailRemote = QStringLiteral("连接到远程服务器失败。");

db::FieldDef textField(const char *name, int size)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = db::FieldType::Text;
    f.size = size;
    return f;
}

// A scale of 4 keeps prices to 0.0001, so 12.3456 fits without rounding.
db::FieldDef priceField(const char *name)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = db::FieldType::Decimal;
    f.scale = 4;
    return f;
}

} // namespace

// Walks the text once, collecting characters in cur until white space outside quotes ends the
// item. For example, a "b c" d gives the three items a, b c and d, while x"y z" gives the single
// item xy z. A quote that is never closed runs to the end of the text.
QStringList SplitCloudKey(const QString &decodedKey)
{
    QStringList items;
    QString cur;
    bool inItem = false;    // something (even an empty quoted part) belongs to the current item
    bool inQuotes = false;
    for (const QChar c : decodedKey) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            // Marks an item even if nothing stands between the quotes, so an empty quoted part
            // keeps its place. ServerConnectParams reads items by position, and a dropped one
            // would shift those after it.
            inItem = true;
        } else if (!inQuotes && c.isSpace()) {
            // Only the first blank of a run finds an item to finish; the rest are skipped and add
            // no empty items.
            if (inItem) {
                items << cur;
                cur.clear();
                inItem = false;
            }
        } else {
            cur += c;
            inItem = true;
        }
    }
    // The last item usually has no white space after it, so it is added here.
    if (inItem)
        items << cur;
    return items;
}


// ---------------------------------------------------------------------------------------------

Tdm::Tdm(QObject *parent) : QObject(parent)
{
    // Label lists of the barcode window; fmPrintBarCode is also printed.
    fmBarCode.define(LabelFields());
    fmPrintBarCode.define(LabelFields());
    fmCustomPrice.define({textField("SpCode", 500), textField("SpName", 500), textField("SpKG", 500),
                          textField("SpDw", 500), textField("SpPinPai", 500), textField("SpColor", 500),
                          priceField("SpOutPrice"), priceField("CusPrice")});

    // The four bill lists share one function because it finds its columns by name and does not
    // depend on their order in the statement.
    for (db::Query *q : {&fdSXCH1, &fdSXTH, &fdCKJH, &fdCKTH})
        q->addCalcField(QStringLiteral("NOGET"), db::FieldType::Decimal, &Tdm::CalcFields);
    fdSXCHD.addCalcField(QStringLiteral("DHState"), db::FieldType::Text, &Tdm::fdSXCHDCalcFields);
    fdCKJHD.addCalcField(QStringLiteral("DHState"), db::FieldType::Text, &Tdm::fdCKJHDCalcFields);

    // The shared scratch queries always hold every row so their counts are exact.
    for (db::Query *q : {&fdBase, &fdCommon, &fdCommon2})
        q->setFetchMode(db::FetchMode::All);
}

std::vector<db::FieldDef> Tdm::LabelFields()
{
    db::FieldDef qty;
    qty.name = QStringLiteral("SpPrintQty");
    qty.type = db::FieldType::Integer;
    return {textField("SpCode", 1000),  textField("SpName", 1000), textField("SpKg", 1000),
            textField("SpPinPai", 1000), textField("SpColor", 1000), textField("SpDW", 1000),
            textField("SpSN", 1000),    priceField("SpOutPrice"),  textField("SpNote", 1000),
            qty};
}

Tdm::~Tdm()
{
    // Queries release their statements before the connections detach (members die in reverse
    // order, connections last).
    if (dm == this)
        dm = nullptr;
}

// The left join gives one row for each stock row of an article, so goods held in two warehouses
// appear twice, and goods without stock appear once with a null ckname and SpQty.
// IfShowStockWarning appends a condition that uses the aliases a and b, so they have to stay as
// they are.
QString Tdm::ShowWarningDesignSql()
{
    // The descriptive texts are the stock row's copies when there is one, else the goods'.
    return QStringLiteral(
        "SELECT a.SpCode, COALESCE(b.SpName, a.SpName) AS SpName, COALESCE(b.SpKg, a.SpKg) AS SpKg,"
        " COALESCE(b.SpDW, a.SpDW) AS SpDW, COALESCE(b.SpColor, a.SpColor) AS SpColor,"
        " COALESCE(b.SpPinPai, a.SpPinPai) AS SpPinPai, COALESCE(b.SpSn, a.SpSn) AS SpSn,"
        " a.SpLow, a.SpHi, b.ckname, b.SpQty"
        " FROM ZlSpInfo a LEFT JOIN StockInfo b ON a.SpCode=b.SpCode");
}

// ---- Creation and connections ----------------------------------------------------------------

bool Tdm::DataModuleCreate()
{
    strAppPath = sys::programDir();
    try {
        switch (DBType) {
        case kDBTypeLocal:
            ConnToLocalFireBird();
            break;
        case kDBTypeNet:
            // The catalogue comes first; if it cannot be reached, the exception skips the attempt
            // on the account set.
            ConnToMutil();
            ConnToNetFireBird();
            break;
        case kDBTypeCloud:
            ConnToMutil();
            ConnToYunFireBird();
            break;
        default:
            // The start-up refuses other modes before the data module exists; with no
            // connection there is nothing to load.
            return false;
        }
    } catch (const DmConnectError &e) {
        // The operator reads the reason first, then gets the chance to correct the server
        // settings, and only then is termination requested. The local mode has no server to
        // configure and skips the middle step.
        ErrMsg(e.message());
        if (DBType != kDBTypeLocal && onServerConfigNeeded)
            onServerConfigNeeded(DBType);
        RequestTerminate();
        return false;
    }

    // Runs outside the try block, so a database error while loading is not reported as a failed
    // connection but passes to the caller.
    InitVar();

    // With iPage at 1, queries on the account set fetch rows as they are needed; any other value
    // loads whole results. The catalogue is read on demand in either case.
    fdCon.setFetchMode(iPage == 1 ? db::FetchMode::OnDemand : db::FetchMode::All);
    fdMutilCon.setFetchMode(db::FetchMode::OnDemand);
    // The scratch queries keep the fetch mode the constructor gave them.
    return true;
}

void Tdm::DisconnectAll()
{
    BackgroundTotals::StopAll();
    fdMutilCon.close();
    fdCon.close();
}

// Closes first so that a connection already in use can be pointed elsewhere, and closes again
// after a failure so nothing half open remains. Whatever standard exception the open raises
// becomes a DmConnectError, the one type DataModuleCreate handles.
void Tdm::openOrThrow(db::Connection &conn, const db::ConnectParams &p, const QString &failPrefix)
{
    conn.close();
    try {
        conn.open(p);
    } catch (const std::exception &e) {
        conn.close();
        throw DmConnectError(failPrefix + ExceptionText(e));
    }
}

std::optional<db::ConnectParams> ServerConnectParams(bool cloud, const ServerCfg &cfg, const QString &cloudKey)
{
    db::ConnectParams p;
    if (cloud) {
        const QStringList items = SplitCloudKey(Base64ToStr(cloudKey));
        // Item index 4 is the highest one read below, hence the minimum of five. The first three
        // items are not used here.
        if (items.size() < 5)
            return std::nullopt;
        // Trimming still matters after the split, because a quoted item can keep blanks at its
        // ends.
        p.server = items.at(3).trimmed();
        p.password = items.at(4).trimmed();
        p.port = QStringLiteral("9291");
        p.user = QStringLiteral("SYSDBA");
    } else {
        p.server = cfg.ServerIP.trimmed();
        p.port = cfg.ServerPort.trimmed();
        p.user = cfg.LoginNetName.trimmed();
        p.password = cfg.PWD.trimmed();
    }
    return p;
}

// Leaves the database empty for the caller to fill in, as the account set and the catalogue differ
// only in that. The LAN settings file is not read in cloud mode, and only cloud mode can come back
// without parameters.
db::ConnectParams Tdm::serverParams(bool cloud) const
{
    // The cloud mode takes everything from the key it was started with.
    const std::optional<db::ConnectParams> p =
        ServerConnectParams(cloud, cloud ? ServerCfg() : LoadServerCfg(strAppPath), strUKEY);
    if (!p)
        throw DmConnectError(kFailRemote
                             + QStringLiteral("云端密钥无效：应至少有5项，实际只有%1项。")
                                   .arg(SplitCloudKey(Base64ToStr(strUKEY)).size()));
    return *p;
}

void Tdm::ConnToLocalFireBird()
{
    strAppPath = sys::programDir();
    const QString file = strAppPath + QStringLiteral("data/") + strDBName + QStringLiteral(".FDB");
    // Checked before connecting so that a missing account set gets its own plain message. The
    // blank test comes first because an empty name would otherwise point at a file called just
    // ".FDB".
    if (strDBName.trimmed().isEmpty() || !QFileInfo(file).isFile())
        throw DmConnectError(QStringLiteral("账套文件不存在，不能启动应用程序！"));

    ProgressWindow progress(QStringLiteral("正在连接到账套文件..."));
    db::ConnectParams p;
    p.database = file;
    p.user = QStringLiteral("SYSDBA");
    openOrThrow(fdCon, p, kFailLocal);
}

void Tdm::connectServerAccountSet(bool cloud)
{
    strAppPath = sys::programDir();
    ProgressWindow progress(QStringLiteral("正在连接到账套..."));
    fdCon.close();   // also when the parameters are refused below
    db::ConnectParams p = serverParams(cloud);
    // The parts are joined without a separator, so strServerDir has to bring its own.
    p.database = strServerDir + strDBName + QStringLiteral(".FDB");
    openOrThrow(fdCon, p, kFailRemote);
}

void Tdm::ConnToNetFireBird()
{
    connectServerAccountSet(false);
}

void Tdm::ConnToYunFireBird()
{
    connectServerAccountSet(true);
}

void Tdm::ConnToMutil()
{
    strAppPath = sys::programDir();
    ProgressWindow progress(QStringLiteral("正在连接到账套文件..."));
    fdMutilCon.close();   // also when the parameters are refused below
    // Takes the mode from DBType instead of an argument, so DBType must be set before this is
    // called.
    db::ConnectParams p = serverParams(DBType == kDBTypeCloud);
    p.database = strServerDir + QStringLiteral("MUTILDB.FDB");
    openOrThrow(fdMutilCon, p, kFailRemote);
}

void Tdm::InitVar()
{
    // Tested before anything is written: the first-run file is created only when none exists, and
    // the load below then reads it like any other.
    const bool existed = QFileInfo::exists(sysSetPath(strAppPath));
    ProgressWindow progress(QStringLiteral("正在载入软件环境信息..."));
    if (!existed)
        WriteFirstRunSysSet(strAppPath);

    ApplySysSet(LoadSysSet(strAppPath));

    progress.setText(QStringLiteral("正在载入全局信息..."));
    fdBase.close();
    fdBase.setSql(QStringLiteral("SELECT * FROM ZlCompany"));
    fdBase.open();
    // Without a company row the globals keep the values they had.
    if (!fdBase.isEmpty()) {
        fdBase.first();
        auto text = [this](const char *f) { return fdBase.field(QString::fromLatin1(f)).asString().trimmed(); };
        CompanyName = text("CompanyName");
        CompanyAddr = text("CompanyAddr");
        CompanyPhone = text("CompanyPhone");
        CompanyFax = text("CompanyFax");
        CompanyMan = text("CompanyMan");
        CompanyEmail = text("CompanyEmail");
        CompanyURL = text("CompanyURL");
        CompanyNote = text("CompanyNote");
        CompanyYB = text("CompanyYB");
    }
    fdBase.close();

    progress.setText(QStringLiteral("正在载入自定义字段信息..."));
    fdBase.setSql(QStringLiteral("SELECT * FROM SYSFIELDINFO"));
    fdBase.open();
    // The captions are copied into memory because fdBase is closed right after and reused by the
    // next lookup. GetFieldInfo reads this copy.
    fdMemField.copyFrom(fdBase);
    fdBase.close();
}

// ---- Calculated fields -----------------------------------------------------------------------

db::Value Tdm::CalcFields(const db::DataSet &ds, int row)
{
    const int ys = ds.fieldIndex(QStringLiteral("YSMONEY"));
    const int geted = ds.fieldIndex(QStringLiteral("GETEDMONEY"));
    // A statement without the YSMONEY column yields null, not an error.
    if (ys < 0)
        return {};
    const db::Value ysv = ds.value(row, ys);
    if (ysv.isNull())
        return {};
    // A missing GETEDMONEY column counts as 0, as a null does. With 500 due and 120 received the
    // result is 380; with 520 received it is -20, as nothing clamps it.
    const db::Decimal4 got = geted < 0 ? db::Decimal4() : ds.value(row, geted).asDecimal();
    return db::Value(ysv.asDecimal() - got);
}

db::Value Tdm::fdSXCHDCalcFields(const db::DataSet &ds, int row)
{
    if (!ds.isOpen())
        return {};
    const int qi = ds.fieldIndex(QStringLiteral("BILLQTY"));
    const int di = ds.fieldIndex(QStringLiteral("BILLDHQTY"));
    if (qi < 0 || di < 0)
        return {};
    // An empty progress text is turned into a null value below, as are a closed dataset and
    // missing quantity columns above.
    const QString text = bills::OrderProgressText(ds.value(row, qi), ds.value(row, di));
    if (text.isEmpty())
        return {};
    return db::Value(text);
}

db::Value Tdm::fdCKJHDCalcFields(const db::DataSet &ds, int row)
{
    return fdSXCHDCalcFields(ds, row);
}

// ---- Numbering -------------------------------------------------------------------------------

QString Tdm::nextCode(const QString &table, const QString &field, const QString &prefix)
{
    return bills::NextCode(fdCon, table, field, prefix);
}

QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader)
{
    return GetBillCode(ATableName, AFieldName, ABillCodeHeader, QDate::currentDate());
}

QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader, const QDate &day)
{
    return bills::NextBillCode(fdCon, ATableName, AFieldName, ABillCodeHeader, day);
}

QString Tdm::GetAutoCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader)
{
    // Blank arguments return quietly without a message; only a failure in the database shows one.
    if (ATableName.trimmed().isEmpty() || AFieldName.trimmed().isEmpty()
        || ABillCodeHeader.trimmed().isEmpty())
        return {};
    // Unlike GetBillCode, which lets exceptions through, this turns a failure into a message and
    // an empty code, so the operator can type one by hand.
    try {
        return nextCode(ATableName, AFieldName, ABillCodeHeader.trimmed());
    } catch (const std::exception &) {
        TipMsg(QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"));
        return {};
    }
}

// ---- Lookups ---------------------------------------------------------------------------------

std::optional<db::Value> Tdm::lookupFirst(const QString &sql,
                                          std::initializer_list<std::pair<const char *, db::Value>> params)
{
    // fdBase may still be open from earlier use, so it is closed before its statement is replaced.
    fdBase.close();
    fdBase.setSql(sql);
    for (const auto &p : params)
        fdBase.setParam(p.first, p.second);
    fdBase.open();
    // Keeps two cases apart: no value at all when no row matched, and a value that is itself null
    // when the row's column is null.
    std::optional<db::Value> r;
    if (!fdBase.isEmpty())
        r = fdBase.value(0, 0);
    fdBase.close();
    return r;
}

bool Tdm::HaveValue(const QString &ATableName, const QString &AFieldName,
                    const QString &AFieldValue)
{
    // Table and column names cannot be bound as parameters, so they pass CheckedIdentifier before
    // they go into the text. The value itself is bound.
    const QString t = CheckedIdentifier(ATableName);
    const QString f = CheckedIdentifier(AFieldName);
    return lookupFirst(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %1=:v").arg(f, t),
                       {{"v", AFieldValue.trimmed()}})
        .has_value();
}

bool Tdm::CheckStock(const QString &sSpCode, const QString &ckName, db::Decimal4 spQty)
{
    // No stock row means nothing was ever received there: the warehouse holds 0.
    const db::Decimal4 held =
        lookupFirst(QStringLiteral("SELECT FIRST 1 SpQty FROM StockInfo WHERE SpCode=:sCode AND CKNAME=:sname"),
                    {{"sCode", sSpCode.trimmed()}, {"sname", ckName.trimmed()}})
            .value_or(db::Value())
            .asDecimal();
    // True reports a shortage, not sufficient stock: 5 held against 8 wanted gives true, 5 against
    // 5 gives false. Without a stock row, any positive quantity is short.
    return held < spQty;
}

QString Tdm::GetDefaultEmp()
{
    // A nonzero ManType uses the logged-in name as it is, without looking it up among the
    // employees.
    if (ManType != 0)
        return strUserName;
    // Reading the name back from the table confirms that the configured employee still exists;
    // otherwise the default comes out empty.
    return lookupFirst(QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpName=:sName"),
                       {{"sName", DefaultEmp.trimmed()}})
        .value_or(db::Value())
        .asString();
}

QString Tdm::GetDefaultCK()
{
    // The same check for the configured warehouse: a name no longer in ZLCKINFO gives an empty
    // default.
    return lookupFirst(QStringLiteral("SELECT CKName FROM ZLCKINFO WHERE CKName=:sName"),
                       {{"sName", DefaultCK.trimmed()}})
        .value_or(db::Value())
        .asString();
}

QString Tdm::GetDepotName(int DepotID)
{
    return lookupFirst(QStringLiteral("SELECT ClassName FROM ZlEmployeeClass WHERE id=:iID"),
                       {{"iID", DepotID}})
        .value_or(db::Value())
        .asString()
        .trimmed();
}

QString Tdm::GetZlClassCodeAndName(const QString &strTableName, int iID)
{
    const QString t = CheckedIdentifier(strTableName);
    const auto name = lookupFirst(QStringLiteral("SELECT ClassName FROM %1 WHERE ID=:iID").arg(t), {{"iID", iID}});
    // ID 12 with the name Tools gives "12)Tools"; an unknown ID gives an empty string.
    return name ? QString::number(iID) + QLatin1Char(')') + name->asString().trimmed() : QString();
}

// Despite its name this goes depth first. If 1 has the children 2 and 5, and 2 has the child 3,
// the call for 1 appends ",2,3,5". ClassCode itself is not added, so a caller that starts with "1"
// ends up with the list "1,2,3,5".
void Tdm::bfs(int ClassCode, QString &strResult)
{
    // Each level reads its children completely before descending, so a parent's remaining
    // children survive the visit of a child. A category met twice (a loop in damaged data) is
    // not walked again.
    QSet<int> seen{ClassCode};
    // A std::function captured by reference lets the lambda call itself; the capture is valid
    // because walk is used only inside this call.
    std::function<void(int)> walk = [&](int parent) {
        std::vector<int> children;
        fdCommon.close();
        fdCommon.setSql(QStringLiteral("SELECT ID, PARENTID FROM ZLSPCLASS WHERE PARENTID=:pid ORDER BY ID"));
        fdCommon.setParam(QStringLiteral("pid"), parent);
        fdCommon.open();
        // recordCount covers all the children because the constructor set fdCommon to fetch every
        // row.
        for (int r = 0; r < fdCommon.recordCount(); ++r)
            children.push_back(int(fdCommon.value(r, 0).asInt()));
        fdCommon.close();
        for (int id : children) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            strResult += QLatin1Char(',') + QString::number(id);
            walk(id);
        }
    };
    walk(ClassCode);
}

bool Tdm::IfShowStockWarning()
{
    fdShowWarning.close();
    // Any condition from an earlier run is cut off before the new one is added, so repeated calls
    // do not stack WHERE clauses. A limit of 0 or null means no limit: with SpLow 10 a quantity of
    // 4 is listed, with SpLow 0 it is not. Each stock row is compared on its own, not the total
    // over the warehouses.
    fdShowWarning.setSql(
        GetSQLBeforeWhere(fdShowWarning.sql())
        + QStringLiteral(
            " WHERE a.SpState=true and (((COALESCE(b.SpQty,0) < COALESCE(a.SpLow,0)) and"
            " (COALESCE(a.Splow,0)<>0)) OR ((COALESCE(b.SpQty,0) > COALESCE(a.SpHi,0)) and"
            " (COALESCE(a.SpHI,0) <> 0)))"));
    fdShowWarning.open();
    // Set on every run, so a changed CountSet shows at the next call.
    for (const char *f : {"SpQty", "SPLOW", "SPHI"})
        fdShowWarning.setDisplayFormat(QString::fromLatin1(f), CountSet);
    return !fdShowWarning.isEmpty();
}

// ---- Grid layouts and captions --------------------------------------------------------------

void Tdm::SaveDBGridCol(const QString &AFileName, ui::DataGrid *AGrid) { ::SaveDBGridCol(AFileName, AGrid); }
// The leading :: reaches the free function; without it the method would call itself endlessly.
void Tdm::GetDBGridCol(const QString &AFileName, ui::DataGrid *AGrid) { ::GetDBGridCol(AFileName, AGrid); }
QString Tdm::GetFieldInfo(ui::DataGrid *dbGrid, const QString &FilterStr)
{
    return ::GetFieldInfo(fdMemField, dbGrid, FilterStr);
}
void Tdm::DBGridEhSum(ui::DataGrid *gdGrid, const QString &AstrFieldNameList, ui::FooterValueType FvtType)
{
    ::DBGridEhSum(gdGrid, AstrFieldNameList, FvtType);
}

// ---- Operator rights ------------------------------------------------------------------------

void Tdm::MenuPop()
{
    // Does nothing when there is no main form or its widget is not a QMainWindow, since the menu
    // bar is taken from that window.
    IMainForm *main = MainForm();
    auto *window = main ? qobject_cast<QMainWindow *>(main->MainWidget()) : nullptr;
    if (window)
        ::MenuPop(*this, window->menuBar());
}

void Tdm::ModuleIfTrue(const QString &parentName, QObject *frm) { ::ModuleIfTrue(*this, parentName, frm); }
