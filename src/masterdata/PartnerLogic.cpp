#include "masterdata/PartnerLogic.h"

#include "core/Globals.h"
#include "core/IMCode.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace masterdata {

namespace {

const KeyColumn kPartner{"ZLCUSTOM", "CUSCODE"};

std::vector<std::pair<QString, db::Value>> partnerParams(const PartnerInput &in,
                                                         const QString &stamp)
{
    const int classId = ClassIdOf(in.classText, kPartnerClassEmpty, QStringLiteral("edtClass"));
    const QString name = in.CUSNAME.trimmed();
    return {
        {QStringLiteral("CUSNAME"), name},
        {QStringLiteral("CUSMAN"), in.CUSMAN.trimmed()},
        {QStringLiteral("CUSPHONE"), in.CUSPHONE.trimmed()},
        {QStringLiteral("CUSADDR"), in.CUSADDR.trimmed()},
        {QStringLiteral("CUSFAX"), in.CUSFAX.trimmed()},
        {QStringLiteral("CUSEMAIL"), in.CUSEMAIL.trimmed()},
        {QStringLiteral("CUSFIELD1"), in.CUSFIELD1.trimmed()},
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("CUSURL"), in.CUSURL.trimmed()},
        {QStringLiteral("CUSBANK"), in.CUSBANK.trimmed()},
        {QStringLiteral("CUSACCNO"), in.CUSACCNO.trimmed()},
        {QStringLiteral("CUSTAXNO"), in.CUSTAXNO.trimmed()},
        {QStringLiteral("CUSNOTE"), in.CUSNOTE.trimmed()},
        {QStringLiteral("CUSSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
        {QStringLiteral("LASTDATE"), stamp},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("IMCODE"), GetIMCode(name).trimmed()},
    };
}

} // namespace

const std::vector<KeyColumn> &PartnerCodeColumns()
{
    // The movement journal's key first: the bills renamed after it keep their journal rows.
    static const std::vector<KeyColumn> cols{
        {"MOVEKEYCUS", "CUSCODE"},
        {"BUSBILL", "CUSCODE"},   {"RKBILL", "CUSCODE"},   {"DBILL", "CUSCODE"},
        {"INITMONEY", "CUSCODE"}, {"YSYFMONEY", "CUSCODE"}, {"SKFKBILL", "CUSCODE"},
        {"CUSTOMPRICE", "CUSCODE"}, {"FINPARTY", "CUSCODE"},
    };
    return cols;
}

const std::vector<KeyColumn> &PartnerUseColumns()
{
    static const std::vector<KeyColumn> cols{
        {"BUSBILL", "CUSCODE"},   {"RKBILL", "CUSCODE"},    {"DBILL", "CUSCODE"},
        {"INITMONEY", "CUSCODE"}, {"YSYFMONEY", "CUSCODE"}, {"SKFKBILL", "CUSCODE"},
    };
    return cols;
}

CheckResult CheckPartnerInput(db::Connection &conn, const PartnerInput &in, bool addMode)
{
    if (in.CUSCODE.trimmed().isEmpty())
        return CheckResult::refuse(kPartnerCodeEmpty, QStringLiteral("edtCode"));
    if (in.CUSNAME.trimmed().isEmpty())
        return CheckResult::refuse(kPartnerNameEmpty, QStringLiteral("edtName"));
    if (in.stateText.trimmed().isEmpty())
        return CheckResult::refuse(kPartnerStateEmpty, QStringLiteral("cbbState"));
    if (in.classText.trimmed().isEmpty())
        return CheckResult::refuse(kPartnerClassEmpty, QStringLiteral("edtClass"));
    if (addMode && KeyExists(conn, kPartner, in.CUSCODE))
        return CheckResult::refuse(kPartnerCodeTaken, QStringLiteral("edtCode"));
    CheckResult r;
    if (in.stateText.trimmed() == QStringLiteral("停用"))
        r.confirm = kPartnerStopAsk;
    return r;
}

QString SaveNewPartner(db::Connection &conn, const PartnerInput &in,
                       const std::function<QString()> &drawCode)
{
    const QString stamp = NowText();
    auto params = partnerParams(in, stamp);
    params.emplace_back(QStringLiteral("INPUTDATE"), stamp);
    return InsertWithCode(conn, in.CUSCODE, drawCode, kPartnerCodeEmpty, [&](const QString &code) {
        auto p = params;
        p.emplace_back(QStringLiteral("CUSCODE"), code);
        conn.execute(QStringLiteral(
                         "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSMAN, CUSPHONE, CUSADDR, CUSFAX, "
                         "CUSEMAIL, CUSFIELD1, CLASSID, CUSURL, CUSBANK, CUSACCNO, CUSTAXNO, CUSNOTE, "
                         "CUSSTATE, INPUTDATE, LASTDATE, YSMONEY, YFMONEY, OPERMAN, IMCODE) VALUES "
                         "(:CUSCODE, :CUSNAME, :CUSMAN, :CUSPHONE, :CUSADDR, :CUSFAX, :CUSEMAIL, "
                         ":CUSFIELD1, :CLASSID, :CUSURL, :CUSBANK, :CUSACCNO, :CUSTAXNO, :CUSNOTE, "
                         ":CUSSTATE, :INPUTDATE, :LASTDATE, 0, 0, :OPERMAN, :IMCODE)"),
                     p);
    });
}

void SaveEditPartner(db::Connection &conn, const PartnerInput &in)
{
    auto p = partnerParams(in, NowText());
    p.emplace_back(QStringLiteral("CUSCODE"), in.CUSCODE.trimmed());
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE ZLCUSTOM SET CUSNAME=:CUSNAME, CUSMAN=:CUSMAN, CUSPHONE=:CUSPHONE, "
                       "CUSADDR=:CUSADDR, CUSFAX=:CUSFAX, CUSEMAIL=:CUSEMAIL, CUSFIELD1=:CUSFIELD1, "
                       "CLASSID=:CLASSID, CUSURL=:CUSURL, CUSBANK=:CUSBANK, CUSACCNO=:CUSACCNO, "
                       "CUSTAXNO=:CUSTAXNO, CUSNOTE=:CUSNOTE, CUSSTATE=:CUSSTATE, "
                       "LASTDATE=:LASTDATE, OPERMAN=:OPERMAN, IMCODE=:IMCODE WHERE CUSCODE=:CUSCODE"),
        p);
    if (n != 1)
        throw InputError(kRecordGone);
}

QStringList PriceSourceItems(db::Connection &conn)
{
    static const char *const fields[4] = {"SPINPRICE", "SPOUTPRICE", "SPFIELD1", "SPFIELD2"};
    static const char *const defaults[4] = {"预设入库价", "预设出库价1", "预设出库价2", "预设出库价3"};
    db::Query q(conn, QStringLiteral("SELECT FFIELDNAME, SHOWNAME FROM SYSFIELDINFO WHERE "
                                     "FFIELDNAME IN (:f0, :f1, :f2, :f3) AND FTABLENAME=:t"));
    for (int i = 0; i < 4; ++i)
        q.setParam(QStringLiteral("f%1").arg(i), QString::fromLatin1(fields[i]));
    q.setParam("t", QStringLiteral("ZLSPINFO"));
    q.open();
    QStringList items;
    for (int i = 0; i < 4; ++i) {
        QString caption = QString::fromUtf8(defaults[i]);
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.value(r, 0).asString().trimmed().compare(QLatin1String(fields[i]),
                                                           Qt::CaseInsensitive) == 0) {
                caption = q.value(r, 1).asString();
                break;
            }
        items << QString::number(i) + QLatin1Char(')') + caption;
    }
    q.close();
    return items;
}

bool RenamePartnerCode(db::Connection &conn, const QString &oldCode, const QString &newCode)
{
    return RenameKey(conn, PartnerCodeColumns(), kPartner, oldCode, newCode, kPartnerRenameTaken);
}

QString FindPartnerUse(db::Connection &conn, const QString &code)
{
    return FindReference(conn, PartnerUseColumns(), code);
}

bool DeletePartner(db::Connection &conn, const QString &code)
{
    const QString c = code.trimmed();
    db::Transaction tr(conn);
    if (!FindPartnerUse(conn, c).isEmpty())
        throw InputError(kPartnerInUse);
    conn.execute(QStringLiteral("DELETE FROM CUSTOMPRICE WHERE CUSCODE=:sCode"),
                 {{QStringLiteral("sCode"), c}});
    const int64_t n = conn.execute(QStringLiteral("DELETE FROM ZLCUSTOM WHERE CUSCODE=:sCode"),
                                   {{QStringLiteral("sCode"), c}});
    tr.commit();
    return n > 0;
}

} // namespace masterdata
