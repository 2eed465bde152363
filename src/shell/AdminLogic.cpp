/*
 * Reads and writes what the administration dialogs edit: the company row, number masks, system
 * parameters, operators and their rights, plus a bulk clear of the account set and a small SQL
 * runner. Database changes run inside a db::Transaction that is committed as the last database
 * step, while settings go to the ini file through writeSettings. The company and settings saves
 * refresh the shared globals only after the store has taken the values, so a failed save leaves
 * the running program on its old ones. Refusals are thrown as AdminError with a text for the
 * operator; ClearData instead reports a database error in its result. Rights depend on operators:
 * AddOperator creates the rows that SaveRights later updates and DeleteOperator removes.
 */
#include "shell/AdminLogic.h"

#include "core/Globals.h"
#include "core/PasswordHash.h"
#include "core/SysSet.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"

namespace admin {

using Params = std::vector<std::pair<QString, db::Value>>;

// ---- Company row ----------------------------------------------------------------------------

CompanyInfo LoadCompany(db::Connection &conn)
{
    // No ORDER BY and no key: the first row returned is the one used, which is why SaveCompany
    // updates with ROWS 1 instead of a WHERE clause.
    db::Query q(conn, QStringLiteral("SELECT * FROM ZlCompany"));
    q.open();
    CompanyInfo c;
    // An empty table is not an error: the caller gets a default CompanyInfo, and the first
    // SaveCompany then inserts the row.
    if (q.isEmpty())
        return c;
    q.first();
    // Trimmed on reading as well as on saving, so padding already stored in the table does not
    // reach the dialog.
    auto text = [&q](const char *f) { return q.field(QString::fromLatin1(f)).asString().trimmed(); };
    c.CompanyName = text("CompanyName");
    c.CompanyAddr = text("CompanyAddr");
    c.CompanyMan = text("CompanyMan");
    c.CompanyPhone = text("CompanyPhone");
    c.CompanyFax = text("CompanyFax");
    c.CompanyEmail = text("CompanyEMail");
    c.CompanyYB = text("CompanyYB");
    c.CompanyURL = text("CompanyURL");
    c.CompanyNote = text("CompanyNote");
    return c;
}

void SaveCompany(db::Connection &conn, const CompanyInfo &info)
{
    // One parameter list serves both statements below, so the UPDATE and the INSERT must keep
    // using the same parameter names.
    const Params p = {
        {QStringLiteral("n"), info.CompanyName.trimmed()},  {QStringLiteral("a"), info.CompanyAddr.trimmed()},
        {QStringLiteral("m"), info.CompanyMan.trimmed()},   {QStringLiteral("ph"), info.CompanyPhone.trimmed()},
        {QStringLiteral("f"), info.CompanyFax.trimmed()},   {QStringLiteral("e"), info.CompanyEmail.trimmed()},
        {QStringLiteral("y"), info.CompanyYB.trimmed()},    {QStringLiteral("u"), info.CompanyURL.trimmed()},
        {QStringLiteral("note"), info.CompanyNote.trimmed()},
    };
    // Checked before the transaction starts, so a name of nothing but blanks changes neither the
    // table nor the globals.
    if (info.CompanyName.trimmed().isEmpty())
        throw AdminError(QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"));
    {
        // The inner block ends the transaction before the globals are touched. The update and the
        // possible insert share it, so the count that decides on the insert and the insert itself
        // belong to one unit.
        db::Transaction tr(conn);
        // The table has no key: the first row in storage order is the one every reader takes.
        const int64_t n = conn.execute(
            QStringLiteral("UPDATE ZLCOMPANY SET COMPANYNAME=:n, COMPANYADDR=:a, COMPANYMAN=:m, "
                           "COMPANYPHONE=:ph, COMPANYFAX=:f, COMPANYEMAIL=:e, COMPANYYB=:y, "
                           "COMPANYURL=:u, COMPANYNOTE=:note ROWS 1"),
            p);
        // Zero updated rows means the table was empty. Saving the same text again still counts one
        // row, so no second company row is added.
        if (n == 0)
            conn.execute(QStringLiteral("INSERT INTO ZLCOMPANY (COMPANYNAME, COMPANYADDR, COMPANYMAN, "
                                        "COMPANYPHONE, COMPANYFAX, COMPANYEMAIL, COMPANYYB, COMPANYURL, "
                                        "COMPANYNOTE) VALUES (:n, :a, :m, :ph, :f, :e, :y, :u, :note)"),
                         p);
        tr.commit();
    }
    // Reached only after the commit; an exception above leaves the globals at the previous company
    // data.
    CompanyName = info.CompanyName.trimmed();
    CompanyAddr = info.CompanyAddr.trimmed();
    CompanyMan = info.CompanyMan.trimmed();
    CompanyPhone = info.CompanyPhone.trimmed();
    CompanyFax = info.CompanyFax.trimmed();
    CompanyEmail = info.CompanyEmail.trimmed();
    CompanyYB = info.CompanyYB.trimmed();
    CompanyURL = info.CompanyURL.trimmed();
    CompanyNote = info.CompanyNote.trimmed();
}

// ---- Decimal places -------------------------------------------------------------------------

int MaskDecimals(const QString &mask)
{
    // Counts the characters after the first point: "0.00" has size 4 and the point at 1, giving 4
    // - 1 - 1 = 2, and "0." gives 0. A mask without a point counts whole, so "000" gives 3 and an
    // empty text 0.
    const int dot = mask.indexOf(QLatin1Char('.'));
    return dot < 0 ? int(mask.size()) : int(mask.size()) - dot - 1;
}

// The inverse of MaskDecimals for 0 to 4 places: 2 becomes "0.00" and 0 becomes "0.", keeping the
// point. Values outside are pulled to the nearest end, so 7 gives "0.0000" and -1 gives "0.".
QString DecimalsMask(int n)
{
    return QStringLiteral("0.") + QString(qBound(0, n, 4), QLatin1Char('0'));
}

FloatSetValues LoadFloatSet(const QString &appPath)
{
    const ini::IniFile f(sysSetPath(appPath));
    FloatSetValues v;
    // With no stored entry the defaults yield 2 places for prices, 0 for counts and 2 for money.
    // The default for counts needs its trailing point: a bare "0" would be read by MaskDecimals as
    // one place.
    v.price = MaskDecimals(f.readString(kSecFloatSet, QStringLiteral("PriceSet"), QStringLiteral("0.00")));
    v.count = MaskDecimals(f.readString(kSecFloatSet, QStringLiteral("CountSet"), QStringLiteral("0.")));
    v.money = MaskDecimals(f.readString(kSecFloatSet, QStringLiteral("MoneySet"), QStringLiteral("0.00")));
    return v;
}

namespace {

// Runs the writes of one settings save; a file that cannot be written is reported in the
// operator's words, the settings file's own reason below them.
void writeSettings(ini::IniFile &f, const QString &what, const std::function<void()> &writes)
{
    // Any std::exception raised during the batch becomes an AdminError, so callers handle one
    // type. Because it is thrown on, the assignments to the globals that follow writeSettings in
    // both callers are skipped.
    try {
        f.batch(writes);
    } catch (const std::exception &e) {
        throw AdminError(QStringLiteral("%1没有保存：设置文件“SysSet.ini”无法写入。请确认程序目录可以写入、磁盘有足够的空间后重新保存。")
                             .arg(what),
                         QString::fromUtf8(e.what()));
    }
}

} // namespace

void SaveFloatSet(const QString &appPath, const FloatSetValues &v)
{
    // Built once and used for both the file and the globals, so the two hold the same limited
    // masks even when a value in v was out of range.
    const QString price = DecimalsMask(v.price), count = DecimalsMask(v.count),
                  money = DecimalsMask(v.money);
    ini::IniFile f(sysSetPath(appPath));
    writeSettings(f, QStringLiteral("小数点设置"), [&] {
        f.writeString(kSecFloatSet, QStringLiteral("PriceSet"), price);
        f.writeString(kSecFloatSet, QStringLiteral("CountSet"), count);
        f.writeString(kSecFloatSet, QStringLiteral("MoneySet"), money);
    });
    // The globals hold the mask text, not the number of places.
    MoneySet = money;
    PriceSet = price;
    CountSet = count;
}

// ---- System parameters ------------------------------------------------------------------------

SysParams LoadSysParams(const QString &appPath)
{
    // The start-up loader owns the keys and their defaults; the dialog shows the flags as ticks.
    const SysSetValues v = LoadSysSet(appPath);
    // Any nonzero flag becomes a tick, so a stored 2 shows as ticked and goes back to the file as
    // 1 on the next save. Fields copied without "!= 0" keep their full value; a parameter with
    // more than two states must be copied that way.
    SysParams p;
    p.IfLogin = v.IfLogin != 0;
    p.AutoDir = v.AutoDir;
    p.FontSize = v.FontSize;
    p.AutoSpCode = v.AutoSpCode != 0;
    p.AutoEmpCode = v.AutoEmpCode != 0;
    p.AutoCusCode = v.AutoCusCode != 0;
    p.SavedPopPrint = v.SavedPopPrint != 0;
    p.SaveAndSh = v.SaveAndSh != 0;
    p.IME = v.IME;
    p.ManType = v.ManType != 0;
    p.iOutPriceInCos = v.iOutPriceInCos != 0;
    p.iInPriceInCos = v.iInPriceInCos != 0;
    p.iStockTip = v.iStockTip != 0;
    p.iShowZero = v.iShowZero != 0;
    p.iShowWarning = v.iShowWarning != 0;
    p.iPage = v.iPage != 0;
    p.PageCount = v.PageCount;
    p.iDefaultUI = v.iDefaultUI;
    p.SpState = v.SpState != 0;
    p.SameSpName = v.SameSpName != 0;
    p.SameSpKg = v.SameSpKg != 0;
    p.SXPrice = v.SXPrice;
    p.JHPrice = v.JHPrice;
    return p;
}

// Writes the parameters to the settings file in one batch, then copies them to the globals. A new
// parameter needs a line in LoadSysParams, in the batch and in the global assignments; leaving out
// the last would keep the old value in use after the save.
void SaveSysParams(const QString &appPath, const SysParams &p)
{
    ini::IniFile f(sysSetPath(appPath));
    const QString s = kSecSysSet;
    // Only 1 to 4 are accepted as a price choice. Anything else falls back to 1 rather than to the
    // nearest end: 3 stays 3, but both 0 and 7 become 1.
    auto price = [](int v) { return v >= 1 && v <= 4 ? v : 1; };
    writeSettings(f, QStringLiteral("系统参数"), [&] {
        // The bool flags convert to 0 or 1 here, which is the form LoadSysParams tests with "!=
        // 0".
        f.writeInteger(s, QStringLiteral("IfLogin"), p.IfLogin);
        f.writeString(QStringLiteral("sysset"), QStringLiteral("AutoDir"), p.AutoDir.trimmed());
        f.writeInteger(s, QStringLiteral("FontSize"), p.FontSize);
        f.writeInteger(s, QStringLiteral("AutoSpCode"), p.AutoSpCode);
        f.writeInteger(s, QStringLiteral("AutoEmpCode"), p.AutoEmpCode);
        f.writeInteger(s, QStringLiteral("AutoCusCode"), p.AutoCusCode);
        f.writeInteger(s, QStringLiteral("SavedPopPrint"), p.SavedPopPrint);
        f.writeInteger(s, QStringLiteral("SaveAndSh"), p.SaveAndSh);
        f.writeString(s, QStringLiteral("IME"), p.IME.trimmed());
        f.writeInteger(QStringLiteral("Sysset"), QStringLiteral("ManType"), p.ManType);
        f.writeInteger(s, QStringLiteral("iOutPriceInCos"), p.iOutPriceInCos);
        f.writeInteger(s, QStringLiteral("iInPriceInCos"), p.iInPriceInCos);
        f.writeInteger(s, QStringLiteral("iStockTip"), p.iStockTip);
        f.writeInteger(s, QStringLiteral("iShowZero"), p.iShowZero);
        f.writeInteger(s, QStringLiteral("iShowWarning"), p.iShowWarning);
        f.writeInteger(s, QStringLiteral("iPage"), p.iPage);
        f.writeInteger(s, QStringLiteral("PageCount"), p.PageCount);
        f.writeInteger(s, QStringLiteral("iDefaultUI"), p.iDefaultUI);
        f.writeInteger(s, QStringLiteral("SpState"), p.SpState);
        f.writeInteger(s, QStringLiteral("SameSpName"), p.SameSpName);
        f.writeInteger(s, QStringLiteral("SameSpKg"), p.SameSpKg);
        f.writeInteger(s, QStringLiteral("SXPrice"), price(p.SXPrice));
        f.writeInteger(s, QStringLiteral("JHPrice"), price(p.JHPrice));
    });
    // The file has been written by now. Text values are trimmed again so the globals match what
    // was stored.
    IME = p.IME.trimmed();
    iPage = p.iPage;
    PageCount = p.PageCount;
    IfLogin = p.IfLogin;
    FontSize = p.FontSize;
    AutoSpCode = p.AutoSpCode;
    AutoEmpCode = p.AutoEmpCode;
    AutoCusCode = p.AutoCusCode;
    AutoDir = p.AutoDir.trimmed();
    SavedPopPrint = p.SavedPopPrint;
    SaveAndSh = p.SaveAndSh;
    ManType = p.ManType;
    iOutPriceInCos = p.iOutPriceInCos;
    iInPriceInCos = p.iInPriceInCos;
    iStockTip = p.iStockTip;
    iShowZero = p.iShowZero;
    iShowWarning = p.iShowWarning;
    SpState = p.SpState;
    iDefaultUI = p.iDefaultUI;
    SameSpName = p.SameSpName;
    SameSpKg = p.SameSpKg;
    // A fresh IniFile reads the two price choices back, so the globals take the corrected numbers
    // and not the raw ones in p: a JHPrice of 7 was written as 1 and arrives here as 1.
    const ini::IniFile back(sysSetPath(appPath));
    JHPrice = back.readInteger(s, QStringLiteral("JHPrice"), 1);
    SXPrice = back.readInteger(s, QStringLiteral("SXPrice"), 1);
}

// ---- Operators ----------------------------------------------------------------------------------

bool IsAdminCode(const QString &code)
{
    // Ignores surrounding blanks and letter case, so " Admin " counts as the built-in account.
    // Add, update, delete and both rights functions rely on this one test; a separate comparison
    // elsewhere could let them disagree.
    return code.trimmed().toLower() == QLatin1String("admin");
}

namespace {

// The stored form of an answer: its hash, or null when none was given (nothing can match it).
db::Value hashedOrNull(const QString &plain)
{
    // The caller trims first, so an answer of blanks is stored as null and not as the hash of an
    // empty text.
    return plain.isEmpty() ? db::Value() : db::Value(HashPassword(plain));
}

} // namespace

// Creates the operator and his full set of rights rows in one transaction. Both the code and the
// display name of the built-in administrator are refused, so an ordinary code cannot be combined
// with the name 管理员.
void AddOperator(db::Connection &conn, const OperatorEntry &e)
{
    const QString code = e.code.trimmed();
    if (IsAdminCode(code) || e.name.trimmed() == QStringLiteral("管理员"))
        throw AdminError(QStringLiteral("该名称为内置管理员账号，不能添加，请重新选择。"));
    if (code.isEmpty())
        throw AdminError(QStringLiteral("操作员编码不能为空。"));
    // The operator row goes in first, then one rights row for each row of ZLFUNMODULE. The CAST in
    // the second statement gives the parameter a type, which the database cannot infer for a bare
    // parameter in a select list.
    db::Transaction tr(conn);
    conn.execute(QStringLiteral("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE, "
                                "USERWENTI, USERDAAN, USERNOTE) VALUES (:c, :n, :p, :s, :q, :a, :note)"),
                 {{QStringLiteral("c"), code},
                  {QStringLiteral("n"), e.name.trimmed()},
                  {QStringLiteral("p"), HashPassword(e.password.trimmed())},
                  {QStringLiteral("s"), e.useState == 0 ? 0 : 1},
                  {QStringLiteral("q"), e.question.trimmed()},
                  {QStringLiteral("a"), hashedOrNull(e.answer.trimmed())},
                  {QStringLiteral("note"), e.note.trimmed()}});
    // Every right of the catalogue, all switched off: the administrator grants them afterwards.
    conn.execute(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, "
                                "MODULECHNAME, IFFORM, CANPOP) SELECT CAST(:c AS VARCHAR(200)), MAINKEY, "
                                "UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0 FROM ZLFUNMODULE"),
                 {{QStringLiteral("c"), code}});
    // Reached only when both inserts succeeded, so no operator is committed without his rights
    // rows.
    tr.commit();
}

// Rewrites an existing operator, found by his code; the code itself is not changed. Blank
// password, question or answer fields mean "keep what is stored", whereas name, note and state are
// written as given. Entering only a new question therefore replaces the question and leaves the
// password and answer hashes alone.
void UpdateOperator(db::Connection &conn, const OperatorEntry &e)
{
    const QString code = e.code.trimmed();
    if (IsAdminCode(code) && e.useState == 0)
        throw AdminError(QStringLiteral("系统内置帐号，不能停用。"));
    db::Transaction tr(conn);
    // WITH LOCK holds the row until the transaction ends. Without it another station could change
    // the password between this read and the update, and writing back the kept value would undo
    // that change.
    db::Query q(conn, QStringLiteral("SELECT USERPASSWORD, USERWENTI, USERDAAN FROM ZLUSERINFO "
                                     "WHERE USERCODE=:c WITH LOCK"));
    q.setParam(QStringLiteral("c"), code);
    q.open();
    // No row means the operator was removed after the dialog loaded him; the update would
    // otherwise change nothing and still look successful.
    if (q.isEmpty())
        throw AdminError(QStringLiteral("修改用户失败，请关闭该窗口重试"));
    q.first();
    // Trimmed before the empty tests, so a field of blanks also counts as not filled in.
    const QString pwd = e.password.trimmed(), question = e.question.trimmed(),
                  answer = e.answer.trimmed();
    // The stored values are taken as db::Value, so a null answer is written back as null and an
    // existing hash is not hashed a second time. They are copied out before the query closes.
    const db::Value storedPwd = q.field(QStringLiteral("USERPASSWORD"));
    const db::Value storedQuestion = q.field(QStringLiteral("USERWENTI"));
    const db::Value storedAnswer = q.field(QStringLiteral("USERDAAN"));
    q.close();
    conn.execute(QStringLiteral("UPDATE ZLUSERINFO SET USERNAME=:n, USERPASSWORD=:p, USESTATE=:s, "
                                "USERWENTI=:q, USERDAAN=:a, USERNOTE=:note WHERE USERCODE=:c"),
                 {{QStringLiteral("n"), e.name.trimmed()},
                  {QStringLiteral("p"), pwd.isEmpty() ? storedPwd : db::Value(HashPassword(pwd))},
                  {QStringLiteral("s"), e.useState == 0 ? 0 : 1},
                  {QStringLiteral("q"), question.isEmpty() ? storedQuestion : db::Value(question)},
                  {QStringLiteral("a"), answer.isEmpty() ? storedAnswer : db::Value(HashPassword(answer))},
                  {QStringLiteral("note"), e.note.trimmed()},
                  {QStringLiteral("c"), code}});
    tr.commit();
}

// Removes the rights rows before the operator row, both in one transaction, so a failure between
// the two deletes cannot commit an operator stripped of his rights.
void DeleteOperator(db::Connection &conn, const QString &code)
{
    if (IsAdminCode(code))
        throw AdminError(QStringLiteral("系统内置的管理员帐号不能删除。"));
    db::Transaction tr(conn);
    const Params p = {{QStringLiteral("sUserCode"), code.trimmed()}};
    conn.execute(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode=:sUserCode"), p);
    conn.execute(QStringLiteral("DELETE FROM ZLUSERINFO WHERE USERCODE=:sUserCode"), p);
    tr.commit();
}

// ---- Rights ------------------------------------------------------------------------------------

std::vector<TNoteRecord> LoadRights(db::Connection &conn, const QString &code)
{
    // The administrator's rows are shown as they are: he is never restricted and his rights are
    // not edited. Anyone else sees the set's whole rights tree, a module he has no row for
    // unchecked, so the administrator can grant what an update added.
    db::Query q(conn, IsAdminCode(code)
                          ? QStringLiteral("SELECT MAINKEY, UPKEY, MODULECHNAME, IFFORM, CANPOP FROM ZlUserModule "
                                           "WHERE UserCode=:c ORDER BY UpKey, MainKey")
                          : QStringLiteral("SELECT f.MAINKEY, f.UPKEY, f.MODULECHNAME, f.IFFORM, "
                                           "COALESCE(u.CANPOP, 0) AS CANPOP FROM ZLFUNMODULE f LEFT JOIN ZLUSERMODULE u "
                                           "ON u.MAINKEY = f.MAINKEY AND u.USERCODE = :c ORDER BY f.UPKEY, f.MAINKEY"));
    // Both forms of the query name their parameter :c and return the same five columns in the same
    // order; the loop below reads by position, so a change to one select list must be made in the
    // other too.
    q.setParam(QStringLiteral("c"), code.trimmed());
    q.open();
    std::vector<TNoteRecord> rows;
    rows.reserve(size_t(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r) {
        // IsPop takes the CANPOP column, which is 0 for a module that only the LEFT JOIN supplied.
        // Rows arrive ordered by UPKEY, so entries with the same parent key stand together.
        TNoteRecord n;
        n.MainKey = q.value(r, 0).asInt32();
        n.UpKey = q.value(r, 1).asInt32();
        n.ModuleChName = q.value(r, 2).asString().trimmed();
        n.IfForm = q.value(r, 3).asInt32();
        n.IsPop = q.value(r, 4).asInt32();
        rows.push_back(n);
    }
    return rows;
}

// Stores the marked rights of one operator. Modules absent from values keep their stored right, or
// 0 if their row is created here; if a MainKey occurs twice, the later entry wins.
void SaveRights(db::Connection &conn, const QString &code, const std::vector<RightValue> &values)
{
    if (IsAdminCode(code))
        throw AdminError(QStringLiteral("当前选中的为系统管理员，不能更改权限。"));
    // The whole list is checked before anything is written: a single CanPop of 3 rejects the save,
    // even if the entries before it are in the range 0 to 2.
    for (const RightValue &v : values)
        if (v.CanPop < 0 || v.CanPop > 2)
            throw AdminError(QStringLiteral("保存操作员权限失败，请重试。"));
    db::Transaction tr(conn);
    // Modules he has no row for yet (shown unchecked) get one, so what is marked is stored.
    conn.execute(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, "
                                "IFFORM, CANPOP) SELECT CAST(:c AS VARCHAR(200)), f.MAINKEY, f.UPKEY, "
                                "TRIM(f.MODULEENNAME), TRIM(f.MODULECHNAME), f.IFFORM, 0 FROM ZLFUNMODULE f "
                                "WHERE NOT EXISTS (SELECT 1 FROM ZLUSERMODULE u WHERE u.USERCODE = :c "
                                "AND u.MAINKEY = f.MAINKEY)"),
                 {{QStringLiteral("c"), code.trimmed()}});
    // One statement is reused for all modules. The operator code is set once and stays bound,
    // while the right and the module key change on each pass.
    db::Query q(conn, QStringLiteral("UPDATE ZLUserModule SET CANPOP=:p1 WHERE MAINKEY=:P2 AND USERCODE=:P3"));
    q.setParam(QStringLiteral("P3"), code.trimmed());
    for (const RightValue &v : values) {
        q.setParam(QStringLiteral("p1"), v.CanPop);
        q.setParam(QStringLiteral("P2"), v.MainKey);
        q.exec();
    }
    // The added rows and all the new values are committed together, so a failure halfway does not
    // leave a mixture of old and new rights.
    tr.commit();
}

// ---- Clearing the account set ----------------------------------------------------------------------

const QString kStatusCleared = QStringLiteral("已清除");
// After a clear, a row's status is one of these two texts or empty. ClearData also compares with
// kStatusCleared to decide on follow-up work, so the text is more than a label.
const QString kStatusFailed = QStringLiteral("已失败");

// The position in this list is the shared row number: ticked, the status list and the onRow
// callback all use it, and the tables are deleted in this order. Inserting an entry shifts the
// numbers after it, so callers must build their rows from this list. The last value separates the
// ten base-data tables at the start (false) from the bills, balances and stock that follow (true).
const std::vector<ClearTable> &ClearTables()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const std::vector<ClearTable> tables = {
        {QStringLiteral("ZLTYPE"), QStringLiteral("清空基础类型表"), false},
        {QStringLiteral("ZLCKINFO"), QStringLiteral("清空仓库设置信息表"), false},
        {QStringLiteral("ZlEmployeeClass"), QStringLiteral("清空职员类别表"), false},
        {QStringLiteral("ZlEmployee"), QStringLiteral("清空职员信息表"), false},
        {QStringLiteral("ZlCustomClass"), QStringLiteral("清空往来单位类别表"), false},
        {QStringLiteral("ZlCustom"), QStringLiteral("清空往来单位信息表"), false},
        {QStringLiteral("ZlSpClass"), QStringLiteral("清空商品类别表"), false},
        {QStringLiteral("ZlSpInfo"), QStringLiteral("清空商品资料表"), false},
        {QStringLiteral("ZLBank"), QStringLiteral("清空结算帐户"), false},
        {QStringLiteral("CUSTOMPRICE"), QStringLiteral("清空销售价格设置"), false},
        {QStringLiteral("BUSBILL"), QStringLiteral("清空业务单据主表"), true},
        {QStringLiteral("BUSBILL_2"), QStringLiteral("清空业务单据明细"), true},
        {QStringLiteral("RKBILL"), QStringLiteral("清空其它出入库主表"), true},
        {QStringLiteral("RKBILL_2"), QStringLiteral("清空其它出入库明细"), true},
        {QStringLiteral("LRBILL"), QStringLiteral("清空仓库业务单主表"), true},
        {QStringLiteral("LRBILL_2"), QStringLiteral("清空仓库业务单明细"), true},
        {QStringLiteral("PDBILL"), QStringLiteral("清空仓库盘点主表"), true},
        {QStringLiteral("PDBILL_2"), QStringLiteral("清空仓库盘点明细"), true},
        {QStringLiteral("DBBILL"), QStringLiteral("清空仓库调货主表"), true},
        {QStringLiteral("DBBILL_2"), QStringLiteral("清空仓库调货明细"), true},
        {QStringLiteral("DBILL"), QStringLiteral("清空订单主表"), true},
        {QStringLiteral("DBILL_2"), QStringLiteral("清空订单明细表"), true},
        {QStringLiteral("INITMONEY"), QStringLiteral("清空期初应收应付表"), true},
        {QStringLiteral("YSYFMONEY"), QStringLiteral("清空预收预付款表"), true},
        {QStringLiteral("SKFKBILL"), QStringLiteral("清空收款付款主表"), true},
        {QStringLiteral("SKFKBILL_2"), QStringLiteral("清空收款付款明细表"), true},
        {QStringLiteral("SZBILL"), QStringLiteral("清空日常收支表"), true},
        {QStringLiteral("STOCKINFO"), QStringLiteral("清空库存表"), true},
        {QStringLiteral("BOM"), QStringLiteral("BOM物料主表"), true},
        {QStringLiteral("BOM_2"), QStringLiteral("BOM物料明细表"), true},
        {QStringLiteral("SPZZ"), QStringLiteral("产品组装表"), true},
        {QStringLiteral("SPZZ_2"), QStringLiteral("产品组装明细表"), true},
        {QStringLiteral("SPCX"), QStringLiteral("产品拆卸表"), true},
        {QStringLiteral("SPCX_2"), QStringLiteral("产品拆卸明细表"), true},
    };
    return tables;
}

// Empties the ticked tables and adjusts the ledgers and balances that depend on them, all in one
// transaction: either everything is cleared or nothing is. onRow is called for each row, ticked or
// not, while the transaction is still open, so its progress is provisional until the result says
// ok. Only db::Error is turned into a result; another exception, such as one thrown by onRow,
// passes to the caller.
ClearResult ClearData(db::Connection &conn, const std::vector<bool> &ticked, bool keepMasterData,
                      const std::function<void(int row)> &onRow)
{
    const auto &tables = ClearTables();
    ClearResult res;
    res.status.assign(tables.size(), QString());
    // A list shorter than the tables leaves the remaining rows unticked instead of reading past
    // its end.
    auto isTicked = [&](size_t i) { return i < ticked.size() && ticked[i]; };
    // Looks the table up by name, so the follow-up rules do not depend on its position. The answer
    // reflects what this run has deleted so far; an unknown name gives false.
    auto clearedRow = [&](const char *table) {
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i].table.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
                return res.status[i] == kStatusCleared;
        return false;
    };
    // Declared outside the try block because the catch needs it to tell which step failed.
    size_t current = 0;
    try {
        db::Transaction tr(conn);
        for (current = 0; current < tables.size(); ++current) {
            if (isTicked(current)) {
                // The names come from the fixed list above, never from input.
                conn.execute(QStringLiteral("DELETE FROM ") + tables[current].table.trimmed());
                res.status[current] = kStatusCleared;
            }
            if (onRow)
                onRow(int(current));
        }
        // A value past the last row marks the follow-up stage. An error from here on, including
        // one in the commit, is reported as a failure of the ledger and balance update and not
        // blamed on a table.
        current = tables.size();
        // The finance reports' narrow ledgers follow the bills they copy.
        if (clearedRow("BUSBILL"))
            conn.execute(QStringLiteral("DELETE FROM FINDUE WHERE KIND IN (1, 2, 4, 5)"));
        // FINDUE and FINMOVE are each filled from several sources, told apart by KIND, so only the
        // kinds of a cleared source go. If INITMONEY is cleared but BUSBILL is not, kinds 3 and 6
        // are removed and 1, 2, 4 and 5 remain.
        if (clearedRow("INITMONEY"))
            conn.execute(QStringLiteral("DELETE FROM FINDUE WHERE KIND IN (3, 6)"));
        if (clearedRow("SZBILL"))
            conn.execute(QStringLiteral("DELETE FROM FINMOVE WHERE KIND IN (1, 2)"));
        if (clearedRow("SKFKBILL"))
            conn.execute(QStringLiteral("DELETE FROM FINMOVE WHERE KIND IN (3, 4)"));
        if (clearedRow("YSYFMONEY"))
            conn.execute(QStringLiteral("DELETE FROM FINMOVE WHERE KIND IN (5, 6)"));
        // Customers and accounts that stay would otherwise carry totals from movements that no
        // longer exist. With keepMasterData false these balances are left as they are.
        if (keepMasterData) {
            if (clearedRow("YSYFMONEY"))
                conn.execute(QStringLiteral("update zlcustom set ysmoney=0, yfmoney=0"));
            // The movement balance of an account is rebuilt from advances, receipts/payments and
            // daily income/expense: reset it only when all three are gone.
            if (clearedRow("YSYFMONEY") && clearedRow("SKFKBILL") && clearedRow("SZBILL"))
                conn.execute(QStringLiteral("UPDATE ZLBANK SET BANKMONEY=0"));
        }
        tr.commit();
        // Set only after the commit has returned, so ok means the deletions are permanent.
        res.ok = true;
    } catch (const db::Error &e) {
        // The transaction object is already gone when this runs and nothing was committed. Rows
        // marked as cleared are therefore blanked, leaving at most the failing one marked: an
        // error on BUSBILL marks row 10 and empties rows 0 to 9.
        res.ok = false;
        for (QString &s : res.status)
            s.clear();
        QString step;
        if (current < tables.size()) {
            res.status[current] = kStatusFailed;
            res.failedTable = tables[current].table;
            const QString desc = tables[current].desc;
            // Some descriptions lack the verb, so it is added for the message: "BOM物料主表" becomes
            // "清空BOM物料主表", while "清空库存表" stays as it is.
            step = desc.startsWith(QStringLiteral("清空")) ? desc : QStringLiteral("清空") + desc;
        } else {
            step = QStringLiteral("清空后更新财务账目和余额");
        }
        // A conflict means others are using the data, so the operator is told to get them out of
        // the set first; for other errors the advice is to retry and then call support.
        const QString todo = e.isConflict() ? QStringLiteral("请确认其他操作员都已退出本账套后重试。")
                                            : QStringLiteral("请稍后重试，仍不成功请联系软件服务人员。");
        res.error = QStringLiteral("%1时出错。").arg(step) + todo + QLatin1Char('\n') + e.operatorText();
    }
    return res;
}

// ---- SQL tool ------------------------------------------------------------------------------------

QString UpdateCommandText(const QStringList &lines)
{
    // Drops blank lines but keeps the others untrimmed, so indentation survives. The lines "UPDATE
    // T", "  " and " SET A=1" give a text of two lines; input of blank lines only gives an empty
    // text.
    QStringList kept;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            kept << l;
    return kept.join(QLatin1Char('\n'));
}

void RunQueryCommand(db::Query &q, const QString &text)
{
    // The previous result is closed before the SQL is replaced. The query is left open on return
    // so the caller can show its rows; a database error passes straight to the caller.
    q.close();
    q.setSql(text.trimmed());
    q.open();
}

// Runs one changing statement and returns the count reported by exec. Unlike RunQueryCommand it
// commits its work itself and leaves the query closed.
int64_t RunUpdateCommand(db::Query &q, const QString &text)
{
    q.close();
    q.setSql(text);
    // Opened on the query's own connection, so the statement runs inside this transaction. If exec
    // throws, the commit is skipped and the error goes to the caller.
    db::Transaction tr(q.connection());
    const int64_t n = q.exec();
    tr.commit();
    q.close();
    return n;
}

} // namespace admin
