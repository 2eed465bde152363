#include "masterdata/BankLogic.h"

#include "core/Globals.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace masterdata {

namespace {

const KeyColumn kBank{"ZLBANK", "BANKCODE"};

// The columns an editor save writes besides the code, INPUTDATE and the movement total.
std::vector<std::pair<QString, db::Value>> bankParams(const BankInput &in, const QString &stamp)
{
    return {
        {QStringLiteral("BANKCODE"), in.BANKCODE.trimmed()},
        {QStringLiteral("BANKNAME"), in.BANKNAME.trimmed()},
        {QStringLiteral("BANKNOTE"), in.BANKNOTE.trimmed()},
        {QStringLiteral("INITMONEY"), OpeningBalance(in)},
        {QStringLiteral("BANKSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("LASTDATE"), stamp},
    };
}

} // namespace

const std::vector<KeyColumn> &BankCodeColumns()
{
    static const std::vector<KeyColumn> cols{
        {"YSYFMONEY", "BANKCODE"}, {"SZBILL", "BANKCODE"}, {"SKFKBILL", "BANKCODE"}};
    return cols;
}

const std::vector<KeyColumn> &BankRenameColumns()
{
    static const std::vector<KeyColumn> cols = [] {
        std::vector<KeyColumn> c = BankCodeColumns();
        c.push_back({"FINMOVE", "BANKCODE"});
        return c;
    }();
    return cols;
}

CheckResult CheckBankInput(db::Connection &conn, const BankInput &in, bool addMode)
{
    if (in.BANKCODE.trimmed().isEmpty())
        return CheckResult::refuse(kBankCodeEmpty, QStringLiteral("edtCode"));
    if (in.BANKNAME.trimmed().isEmpty())
        return CheckResult::refuse(kBankNameEmpty, QStringLiteral("edtName"));
    if (in.stateText.trimmed().isEmpty())
        return CheckResult::refuse(kBankStateEmpty, QStringLiteral("cbbState"));
    if (addMode && KeyExists(conn, kBank, in.BANKCODE))
        return CheckResult::refuse(kBankCodeTaken, QStringLiteral("edtCode"));
    return {};
}

db::Decimal4 OpeningBalance(const BankInput &in)
{
    return ParseEditorNumber(in.INITMONEY, QStringLiteral("期初金额"));
}

void SaveNewBank(db::Connection &conn, const BankInput &in)
{
    const QString stamp = NowText();
    auto p = bankParams(in, stamp);
    p.emplace_back(QStringLiteral("INPUTDATE"), stamp);
    conn.execute(QStringLiteral("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKNOTE, INITMONEY, BANKSTATE, "
                                "OPERMAN, LASTDATE, INPUTDATE, BANKMONEY) VALUES (:BANKCODE, :BANKNAME, "
                                ":BANKNOTE, :INITMONEY, :BANKSTATE, :OPERMAN, :LASTDATE, :INPUTDATE, 0)"),
                 p);
}

void SaveEditBank(db::Connection &conn, const BankInput &in)
{
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE ZLBANK SET BANKNAME=:BANKNAME, BANKNOTE=:BANKNOTE, INITMONEY=:INITMONEY, "
                       "BANKSTATE=:BANKSTATE, OPERMAN=:OPERMAN, LASTDATE=:LASTDATE WHERE BANKCODE=:BANKCODE"),
        bankParams(in, NowText()));
    if (n != 1)
        throw InputError(kRecordGone);
}

QString BankEditFailureText(const std::exception &e)
{
    if (auto *ie = dynamic_cast<const InputError *>(&e))
        return ie->message();
    const QString text = ErrorText(e);
    if (text.toLower().contains(QStringLiteral("violation of primary or unique key")))
        return kBankDuplicate;
    return QStringLiteral("错误信息：") + text;
}

bool RenameBankCode(db::Connection &conn, const QString &oldCode, const QString &newCode)
{
    return RenameKey(conn, BankRenameColumns(), kBank, oldCode, newCode, kBankRenameTaken);
}

QString FindBankUse(db::Connection &conn, const QString &code)
{
    const QString table = FindReference(conn, BankCodeColumns(), code);
    if (table == QLatin1String("YSYFMONEY"))
        return kBankUsedByAdvance;
    if (table == QLatin1String("SZBILL"))
        return kBankUsedByIncome;
    if (table == QLatin1String("SKFKBILL"))
        return kBankUsedBySettlement;
    return {};
}

bool DeleteBank(db::Connection &conn, const QString &code)
{
    db::Transaction tr(conn);
    const QString use = FindBankUse(conn, code);
    if (!use.isEmpty())
        throw InputError(use);
    const int64_t n = conn.execute(QStringLiteral("DELETE FROM ZLBANK WHERE BANKCODE=:c"),
                                   {{QStringLiteral("c"), code.trimmed()}});
    tr.commit();
    return n > 0;
}

std::optional<db::Decimal4> BankBalance(db::Connection &conn, const QString &code)
{
    const db::Value v = conn.scalar(
        QStringLiteral("SELECT COALESCE(INITMONEY, 0) + COALESCE(BANKMONEY, 0) FROM ZLBANK WHERE BANKCODE=:c"),
        {{QStringLiteral("c"), code.trimmed()}});
    if (v.isNull())
        return std::nullopt;
    return v.asDecimal();
}

void PostBankMovement(db::Connection &conn, const QString &code, db::Decimal4 amount)
{
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE ZLBANK SET BANKMONEY=COALESCE(BANKMONEY, 0) + :m WHERE BANKCODE=:c"),
        {{QStringLiteral("m"), amount}, {QStringLiteral("c"), code.trimmed()}});
    if (n != 1)
        throw InputError(kRecordGone);
}

std::vector<BankChoice> BanksInUse(db::Connection &conn)
{
    db::Query q(conn, QStringLiteral("SELECT BankName, BankCode FROM ZlBank WHERE BANKSTATE=TRUE"));
    q.open();
    std::vector<BankChoice> out;
    q.fetchAll();
    out.reserve(size_t(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r)
        out.push_back({q.value(r, 1).asString().trimmed(), q.value(r, 0).asString().trimmed()});
    return out;
}

} // namespace masterdata
