#include "shell/PrintLogic.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/UnitDm.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace printing {

namespace {

const char *const kBusLines = "SELECT * FROM BUSBILL_2  WHERE BILLCODE=:sCode  ORDER BY SH ASC";
const char *const kLrLines = "SELECT * FROM LRBILL_2 WHERE BILLCODE=:sCode ORDER BY SH ASC";
const char *const kRkLines = "SELECT * FROM RKBILL_2 WHERE BILLCODE=:sCode ORDER BY SH ASC";
const char *const kDLines = "SELECT * FROM DBILL_2  WHERE BILLCODE=:sCode  ORDER BY SH ASC";

#define LZ_Q(member) [](Tdm &d) -> db::DataSet & { return d.member; }

const BillKindInfo kKinds[BillTypeCount] = {
    {"btSXCH", LZ_Q(fdSXCH1), kBusLines, "BUSBILL"},
    {"btSXSK", LZ_Q(fdSXSK), nullptr, nullptr},
    {"btNotGetMoney", LZ_Q(fdCountNoGet), nullptr, nullptr},
    {"btDaySale", LZ_Q(fdDaySale), nullptr, nullptr},
    {"btMonthSale", LZ_Q(fdMonthSale), nullptr, nullptr},
    {"btYearSale", LZ_Q(fdYearSale), nullptr, nullptr},
    {"btEmpSum", LZ_Q(fdEmpSum), nullptr, nullptr},
    {"btKhSum", LZ_Q(fdKHSum), nullptr, nullptr},
    {"btBillLRSum", LZ_Q(fdBillLR), nullptr, nullptr},
    {"btSpLRSum", LZ_Q(fdSPLR), nullptr, nullptr},
    {"btBarCodeBySn", LZ_Q(fmPrintBarCode), nullptr, nullptr},
    {"btSXTH", LZ_Q(fdSXTH), kBusLines, "BUSBILL"},
    {"btCKJH", LZ_Q(fdCKJH), kBusLines, "BUSBILL"},
    {"btCKTH", LZ_Q(fdCKTH), kBusLines, "BUSBILL"},
    {"btLRCH", LZ_Q(fdLRCH), kLrLines, "LRBILL"},
    {"btLRTH", LZ_Q(fdLRTH), kLrLines, "LRBILL"},
    {"btSCRK", LZ_Q(fdSCRK), kLrLines, "LRBILL"},
    {"btSPRK", LZ_Q(fdSPRK), kRkLines, "RKBILL"},
    {"btSPCK", LZ_Q(fdSPCK), kRkLines, "RKBILL"},
    {"btKCPD", LZ_Q(fdKCPD), "SELECT * FROM PDBILL_2 WHERE BILLCODE=:sCode ORDER BY SH ASC", "PDBILL"},
    {"btCKDB", LZ_Q(fdCKDB), "SELECT * FROM DBBILL_2 WHERE BILLCODE=:sCode ORDER BY SH ASC", "DBBILL"},
    {"btViewStock", LZ_Q(fdViewStock), nullptr, nullptr},
    {"btInOutDetail", LZ_Q(fdInOutDetail), nullptr, nullptr},
    {"btInOutDetailByUnit", LZ_Q(fdInOutDetailByUnit), nullptr, nullptr},
    {"btInOutDetailByDept", LZ_Q(fdInOutDetailByDept), nullptr, nullptr},
    {"btNotPayMoney", LZ_Q(fdCountNotPay), nullptr, nullptr},
    {"btSXCHD", LZ_Q(fdSXCHD), kDLines, "DBILL"},
    {"btCKJHD", LZ_Q(fdCKJHD), kDLines, "DBILL"},
    {"btJHFK", LZ_Q(fdJHFK), nullptr, nullptr},
    {"btBOM", LZ_Q(fdBOM), "SELECT * FROM BOM_2 WHERE BILLCODE=:sCode ORDER BY SH ASC", nullptr},
    {"btSPZZ", LZ_Q(fdSPZZ), "SELECT * FROM SPZZ_2 WHERE BILLCODE=:sCode ORDER BY SH ASC", nullptr},
    {"btSPCX", LZ_Q(fdSPCX), "SELECT * FROM SPCX_2 WHERE BILLCODE=:sCode ORDER BY SH ASC", nullptr},
};

#undef LZ_Q

const QString kUserCategory = QStringLiteral(" 用户变量");
const QString kCompanyCategory = QStringLiteral(" 公司信息");

} // namespace

const BillKindInfo &KindInfo(TBillType kind)
{
    if (int(kind) < 0 || int(kind) >= BillTypeCount)
        throw std::out_of_range("print kind out of range");
    return kKinds[kind];
}

void OpenTemplateList(db::Query &q, TBillType kind, bool showHidden)
{
    q.close();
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
    conn.execute(QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, TYPE) "
                                "VALUES (:n, TRUE, :b, 1, :t)"),
                 {{"n", name.trimmed()}, {"b", bytes}, {"t", int(kind)}});
}

OrderAnswer ParseOrderAnswer(const QString &answer, const std::optional<int> &current)
{
    const QString a = answer.trimmed();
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
    return f.toLower().endsWith(QLatin1String(".fr3")) ? f : f + QStringLiteral(".fr3");
}

void WriteTemplateFile(const QString &path, const QByteArray &bytes)
{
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
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void SetReportVariables(report::Report &r, int recordCount, const QDateTime &beginDate,
                        const QDateTime &endDate)
{
    r.clearVariables();
    r.addCategory(kUserCategory);
    r.addVariable(kUserCategory, QStringLiteral("SumRow"), QStringLiteral("10"));
    r.addVariable(kUserCategory, QStringLiteral("RecordCount"), QString::number(recordCount));
    r.addVariableValue(kUserCategory, QStringLiteral("dBeginDate"), beginDate.date());
    r.addVariableValue(kUserCategory, QStringLiteral("dEndDate"), endDate.date());
    r.addCategory(kCompanyCategory);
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
    r.declareFunction(QStringLiteral("function SmallToBig(dSmall: real): string;"));
    r.declareFunction(QStringLiteral("function GetDepotName(const DepotID: Integer): string;"));
    r.setFunctionHandler(&CallScriptFunction);
}

std::optional<QVariant> CallScriptFunction(const QString &name, const QVariantList &args)
{
    const QVariant a = args.isEmpty() ? QVariant() : args.first();
    if (name.compare(QLatin1String("SmallToBig"), Qt::CaseInsensitive) == 0) {
        // Amounts stay exact where the engine hands over an exact decimal.
        if (a.metaType() == QMetaType::fromType<db::Decimal4>())
            return QVariant(SmallToBig(a.value<db::Decimal4>()));
        if (a.metaType().id() == QMetaType::LongLong || a.metaType().id() == QMetaType::Int)
            return QVariant(SmallToBig(db::Decimal4::fromInt(a.toLongLong())));
        bool ok = false;
        const double d = a.toDouble(&ok);
        return QVariant(SmallToBig(ok ? d : 0.0));
    }
    if (name.compare(QLatin1String("GetDepotName"), Qt::CaseInsensitive) == 0) {
        if (!dm)
            return QVariant(QString());
        return QVariant(dm->GetDepotName(a.toInt()));
    }
    return std::nullopt;
}

bool MarkPrinted(db::Connection &conn, TBillType kind, const QString &billCode)
{
    const char *table = KindInfo(kind).headTable;
    const QString code = billCode.trimmed();
    if (!table || code.isEmpty())
        return false;
    // The table name comes from the fixed kind table above, never from input.
    return conn.execute(QStringLiteral("UPDATE %1 SET ISPRINT=TRUE WHERE BILLCODE=:c").arg(QLatin1String(table)),
                        {{"c", code}}) > 0;
}

} // namespace printing
