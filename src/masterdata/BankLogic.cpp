/*
 * Checks, stores, renames and deletes settlement accounts and keeps their balances. The record
 * work goes through shared helpers, driven by the table description and the column lists defined
 * here. The editor's fields pass through bankValues for both insert and edit, while the movement
 * total changes through PostBankMovement alone once the account exists. Delete and rename share
 * one list of bill tables, which the rename extends.
 */
#include "masterdata/BankLogic.h"

#include "masterdata/RecordRules.h"
#include "platform/db/Query.h"

namespace masterdata {

namespace {

// The starting BANKMONEY of 0 stands here and not in bankValues, because bankValues also feeds the
// edit, which would then wipe the posted movements.
const RecordTable kBankTable{{"ZLBANK", "BANKCODE"}, nullptr, {{QStringLiteral("BANKMONEY"), db::Decimal4()}}};
const KeyColumn &kBank = kBankTable.key;

// The columns an editor save writes besides the code, the operator, the stamps and the movement
// total.
ColumnValues bankValues(const BankInput &in)
{
    // OpeningBalance can throw while this list is being built, which is before the save helper is
    // called, so a bad number writes nothing.
    return {
        {QStringLiteral("BANKNAME"), in.BANKNAME.trimmed()},
        {QStringLiteral("BANKNOTE"), in.BANKNOTE.trimmed()},
        {QStringLiteral("INITMONEY"), OpeningBalance(in)},
        {QStringLiteral("BANKSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
    };
}

} // namespace

// A table added here also needs its own branch in FindBankUse, which returns an empty text for a
// table it does not know, and empty means the account is unused.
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
        // Added to a copy, so the delete check does not see it: rows in FINMOVE are renamed but do
        // not block a delete.
        c.push_back({"FINMOVE", "BANKCODE"});
        return c;
    }();
    return cols;
}

// The opening balance is not checked here; a text that is no valid number shows up only as the
// InputError thrown during the save.
CheckResult CheckBankInput(db::Connection &conn, const BankInput &in, bool addMode)
{
    return CheckRecord(conn, addMode,
                       {{in.BANKCODE, kBankCodeEmpty, QStringLiteral("edtCode")},
                        {in.BANKNAME, kBankNameEmpty, QStringLiteral("edtName")},
                        {in.stateText, kBankStateEmpty, QStringLiteral("cbbState")}},
                       {{kBank, in.BANKCODE, kBankCodeTaken, QStringLiteral("edtCode")}});
}

db::Decimal4 OpeningBalance(const BankInput &in)
{
    return ParseEditorNumber(in.INITMONEY, QStringLiteral("期初金额"));
}

void SaveNewBank(db::Connection &conn, const BankInput &in)
{
    InsertRecord(conn, kBankTable, in.BANKCODE.trimmed(), bankValues(in), NowText());
}

void SaveEditBank(db::Connection &conn, const BankInput &in)
{
    UpdateRecord(conn, kBankTable, in.BANKCODE, bankValues(in), NowText());
}

QString BankEditFailureText(const std::exception &e)
{
    return SaveFailureText(e, kBankDuplicate);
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
    return DeleteUnusedRecord(conn, kBank, code, [&] { return FindBankUse(conn, code); });
}

std::optional<db::Decimal4> BankBalance(db::Connection &conn, const QString &code)
{
    // Both COALESCE calls keep an existing account from giving NULL, so a NULL result can only
    // mean that no row matched. INITMONEY 100 with BANKMONEY NULL gives 100.
    const db::Value v = conn.scalar(
        QStringLiteral("SELECT COALESCE(INITMONEY, 0) + COALESCE(BANKMONEY, 0) FROM ZLBANK WHERE BANKCODE=:c"),
        {{QStringLiteral("c"), code.trimmed()}});
    if (v.isNull())
        return std::nullopt;
    return v.asDecimal();
}

void PostBankMovement(db::Connection &conn, const QString &code, db::Decimal4 amount)
{
    // The database does the addition within one statement, so no total read earlier is written
    // back over another posting. A total of 50 with an amount of -20 becomes 30.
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
    // The query selects the name first but BankChoice starts with the code, hence column 1 before
    // column 0.
    for (int r = 0; r < q.recordCount(); ++r)
        out.push_back({q.value(r, 1).asString().trimmed(), q.value(r, 0).asString().trimmed()});
    return out;
}

} // namespace masterdata
