/*
 * Links print kinds to their data, manages the report templates in the REPORTS table and gives a
 * report its variables and script functions. buildKinds merges a fixed list of reports with the
 * bill-kind table into one vector indexed by TBillType; KindInfo hands out its entries, and
 * MarkPrinted uses them to find the bill's table. The template functions address a row by
 * REPORTNAME, so that name serves as the key. A missing template or a failed file access is thrown
 * as std::runtime_error with a message in Chinese.
 */
#include "shell/PrintLogic.h"

#include "core/BillListQueries.h"
#include "core/Common.h"
#include "core/Globals.h"
#include "core/UnitDm.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>
#include <utility>

namespace printing {

namespace {

// Makes a function that picks a member from the Tdm passed at call time, so the kind table holds
// no pointer to a data module. The stated return type lets members of different dataset classes
// share one function type.
#define LZ_Q(member) [](Tdm &d) -> db::DataSet & { return d.member; }

// Every print kind by its name; the reports and labels print a query or memory table of the
// data module, the bills' kinds are filled in from the bill-kind table.
std::vector<BillKindInfo> buildKinds()
{
    // The position in the vector is the enum value. A kind that neither step below fills in still
    // has its name, with no dataset function.
    std::vector<BillKindInfo> v(static_cast<size_t>(BillTypeCount));
    for (int i = 0; i < BillTypeCount; ++i)
        v[size_t(i)].name = PrintKindName(TBillType(i));
    const std::pair<TBillType, std::function<db::DataSet &(Tdm &)>> reportKinds[] = {
        {btNotGetMoney, LZ_Q(fdCountNoGet)},
        {btDaySale, LZ_Q(fdDaySale)},
        {btMonthSale, LZ_Q(fdMonthSale)},
        {btYearSale, LZ_Q(fdYearSale)},
        {btEmpSum, LZ_Q(fdEmpSum)},
        {btKhSum, LZ_Q(fdKHSum)},
        {btBillLRSum, LZ_Q(fdBillLR)},
        {btSpLRSum, LZ_Q(fdSPLR)},
        {btBarCodeBySn, LZ_Q(fmPrintBarCode)},
        {btViewStock, LZ_Q(fdViewStock)},
        {btInOutDetail, LZ_Q(fdInOutDetail)},
        {btInOutDetailByUnit, LZ_Q(fdInOutDetailByUnit)},
        {btInOutDetailByDept, LZ_Q(fdInOutDetailByDept)},
        {btNotPayMoney, LZ_Q(fdCountNotPay)},
    };
    for (const auto &[kind, master] : reportKinds)
        v[size_t(kind)].master = master;
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        // Kinds without a print number have no place in the vector and must be skipped before the
        // index is computed.
        if (k.printKind == kNoPrintKind)
            continue;
        BillKindInfo &info = v[size_t(PrintKindOf(k.printKind))];
        auto query = KindQueries(k.id).list;
        // query is a pointer to a member and is captured by value, so the function outlives this
        // loop turn.
        info.master = [query](Tdm &d) -> db::DataSet & { return d.*query; };
        // The table name is joined in because SQL can't bind identifiers; :sCode stays open for
        // the code that runs the query.
        if (k.printsLines)
            info.lineSql = QStringLiteral("SELECT * FROM ") + k.lineTable +
                           QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH ASC");
        // headTable is filled only for bills with a print flag. MarkPrinted takes an empty name to
        // mean there is nothing to mark.
        if (k.hasPrintFlag)
            info.headTable = k.headTable;
    }
    return v;
}

#undef LZ_Q

// The leading blank is part of the name. addCategory and addVariable must receive the same text,
// so both use these constants.
const QString kUserCategory = QStringLiteral(" 用户变量");
const QString kCompanyCategory = QStringLiteral(" 公司信息");

} // namespace

const BillKindInfo &KindInfo(TBillType kind)
{
    // Built on the first call and constant afterwards, so the returned references stay valid until
    // the program ends.
    static const std::vector<BillKindInfo> kinds = buildKinds();
    // Checked before the conversion to size_t, which would turn a negative kind into a huge index.
    if (int(kind) < 0 || int(kind) >= BillTypeCount)
        throw std::out_of_range("print kind out of range");
    return kinds[size_t(kind)];
}

void OpenTemplateList(db::Query &q, TBillType kind, bool showHidden)
{
    q.close();
    // The query's own SQL is cut before its WHERE and given a new condition, so opening the list
    // again for another kind replaces the old filter instead of adding to it. 1=1 keeps the
    // following AND valid when hidden templates are included.
    q.setSql(GetSQLBeforeWhere(q.sql()) + QStringLiteral(" WHERE ")
             + (showHidden ? QStringLiteral(" 1=1 ") : QStringLiteral(" ISVISIBLE=TRUE "))
             + QStringLiteral(" AND TYPE=:iType ORDER BY ORDERNO ASC "));
    q.setParam("iType", int(kind));
    q.open();
    q.fetchAll();
}

QByteArray TemplateBytes(db::Connection &conn, const QString &name)
{
    db::Query q(conn, QStringLiteral("SELECT REPORTOBJ FROM REPORTS WHERE REPORTNAME=:n"));
    q.setParam("n", name);
    q.open();
    // Throwing keeps a template that is gone apart from one whose stored object is empty.
    if (q.isEmpty())
        throw std::runtime_error(QStringLiteral("报表格式 \"%1\" 已不存在").arg(name).toStdString());
    return q.value(0, 0).asBytes();
}

void DeleteTemplate(db::Connection &conn, const QString &name)
{
    conn.execute(QStringLiteral("DELETE FROM REPORTS WHERE REPORTNAME=:n"), {{"n", name}});
}

void RenameTemplate(db::Connection &conn, const QString &name, const QString &newName)
{
    // Only the new name is trimmed, as ImportTemplate does for its names; the old one must match
    // the stored text exactly.
    conn.execute(QStringLiteral("UPDATE REPORTS SET REPORTNAME=:nn WHERE REPORTNAME=:n"),
                 {{"nn", newName.trimmed()}, {"n", name}});
}

void SetTemplateOrder(db::Connection &conn, const QString &name, int orderNo)
{
    conn.execute(QStringLiteral("UPDATE REPORTS SET ORDERNO=:o WHERE REPORTNAME=:n"), {{"o", orderNo}, {"n", name}});
}

void SetTemplateVisible(db::Connection &conn, const QString &name, bool visible)
{
    conn.execute(QStringLiteral("UPDATE REPORTS SET ISVISIBLE=:v WHERE REPORTNAME=:n"), {{"v", visible}, {"n", name}});
}

void ReplaceTemplate(db::Connection &conn, const QString &name, const QByteArray &bytes)
{
    conn.execute(QStringLiteral("UPDATE REPORTS SET REPORTOBJ=:b WHERE REPORTNAME=:n"), {{"b", bytes}, {"n", name}});
}

void ImportTemplate(db::Connection &conn, const QString &name, TBillType kind, const QByteArray &bytes)
{
    // An imported template starts out visible and with order number 1.
    conn.execute(QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, TYPE) "
                                "VALUES (:n, TRUE, :b, 1, :t)"),
                 {{"n", name.trimmed()}, {"b", bytes}, {"t", int(kind)}});
}

OrderAnswer ParseOrderAnswer(const QString &answer, const std::optional<int> &current)
{
    const QString a = answer.trimmed();
    // An empty answer and the number already in force give the same default result. With 5 as the
    // current number, "5" changes nothing, " 7 " gives the number 7 and "x" is Invalid, as is a
    // number too large for int.
    if (a.isEmpty())
        return {};
    bool ok = false;
    const int n = a.toInt(&ok);
    if (!ok)
        return {OrderAnswer::Invalid, 0};
    if (current && *current == n)
        return {};
    return {OrderAnswer::Number, n};
}

QString ExportFileName(const QString &chosen)
{
    const QString f = chosen.trimmed();
    if (f.isEmpty())
        return f;
    // The ending is tested without regard to case: "A.FR3" stays as it is and "a" becomes "a.fr3".
    // An empty choice was returned above, so a cancelled dialog never turns into a file named
    // ".fr3".
    return f.toLower().endsWith(QLatin1String(".fr3")) ? f : f + QStringLiteral(".fr3");
}

void WriteTemplateFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an existing file untouched.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString()).toStdString());
}

QByteArray ReadTemplateFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取文件 %1：%2").arg(path, f.errorString()).toStdString());
    return f.readAll();
}

QString QuotedLiteral(const QString &text)
{
    // Doubling the quotes keeps an apostrophe from ending the literal early: it's becomes 'it''s'.
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QDateTime ZeroDate()
{
    // Day zero of the OLE automation date count, the date that a stored value of 0 stands for.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void SetReportVariables(report::Report &r, int recordCount, const QDateTime &beginDate,
                        const QDateTime &endDate)
{
    // Starting from an empty set lets the same report be prepared again without variables left
    // over from the previous run.
    r.clearVariables();
    r.addCategory(kUserCategory);
    r.addVariable(kUserCategory, QStringLiteral("SumRow"), QStringLiteral("10"));
    // addVariable takes text to be evaluated, so the count goes in as digits and the company texts
    // below need QuotedLiteral. The dates go in as values through addVariableValue, without their
    // time of day.
    r.addVariable(kUserCategory, QStringLiteral("RecordCount"), QString::number(recordCount));
    r.addVariableValue(kUserCategory, QStringLiteral("dBeginDate"), beginDate.date());
    r.addVariableValue(kUserCategory, QStringLiteral("dEndDate"), endDate.date());
    r.addCategory(kCompanyCategory);
    // The table holds pointers, so the company texts are read from the globals as they are at this
    // call.
    const std::pair<const char *, const QString *> company[] = {
        {"CompanyName", &CompanyName},   {"CompanyPhone", &CompanyPhone},     {"CompanyFax", &CompanyFax},
        {"CompanyMan", &CompanyMan},     {"CompanyEmail", &CompanyEmail},     {"CompanyAddress", &CompanyAddr},
        {"CompanyURL", &CompanyURL},     {"ComPanyYB", &CompanyYB},           {"CompanyNote", &CompanyNote},
    };
    for (const auto &[name, value] : company)
        r.addVariable(kCompanyCategory, QString::fromLatin1(name), QuotedLiteral(*value));
}

void DeclareScriptFunctions(report::Report &r)
{
    // Each function declared here needs a branch of the same name in CallScriptFunction.
    r.declareFunction(QStringLiteral("function SmallToBig(dSmall: real): string;"));
    r.declareFunction(QStringLiteral("function GetDepotName(const DepotID: Integer): string;"));
    r.setFunctionHandler(&CallScriptFunction);
}

std::optional<QVariant> CallScriptFunction(const QString &name, const QVariantList &args)
{
    // A call without arguments is not an error: the invalid value converts to 0 in both functions.
    const QVariant a = args.isEmpty() ? QVariant() : args.first();
    if (name.compare(QLatin1String("SmallToBig"), Qt::CaseInsensitive) == 0) {
        // Amounts stay exact where the engine hands over an exact decimal.
        if (a.metaType() == QMetaType::fromType<db::Decimal4>())
            return QVariant(SmallToBig(a.value<db::Decimal4>()));
        // Whole numbers also go through Decimal4; what remains is read as double, and text that is
        // no number counts as 0.
        if (a.metaType().id() == QMetaType::LongLong || a.metaType().id() == QMetaType::Int)
            return QVariant(SmallToBig(db::Decimal4::fromInt(a.toLongLong())));
        bool ok = false;
        const double d = a.toDouble(&ok);
        return QVariant(SmallToBig(ok ? d : 0.0));
    }
    if (name.compare(QLatin1String("GetDepotName"), Qt::CaseInsensitive) == 0) {
        // Without a data module the depot name comes out empty instead of the report failing.
        if (!dm)
            return QVariant(QString());
        return QVariant(dm->GetDepotName(a.toInt()));
    }
    // Nothing means the function is not known here, unlike an empty string, which is a valid
    // result.
    return std::nullopt;
}

bool MarkPrinted(db::Connection &conn, TBillType kind, const QString &billCode)
{
    const QString table = KindInfo(kind).headTable;
    const QString code = billCode.trimmed();
    // A kind without a print flag or a blank bill code runs no statement. False also comes back
    // when no bill has this code.
    if (table.isEmpty() || code.isEmpty())
        return false;
    // The table name comes from the bill-kind table, never from input.
    return conn.execute(QStringLiteral("UPDATE %1 SET ISPRINT=TRUE WHERE BILLCODE=:c").arg(CheckedIdentifier(table)),
                        {{"c", code}}) > 0;
}

} // namespace printing
