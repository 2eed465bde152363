// Settlement accounts (ZLBANK) without their windows: the account editor's input check and saves,
// renaming an account code in every table that stores it, the list's usage check and delete, and
// the balance.
//
// An account's balance is its opening balance (INITMONEY, entered in the editor) plus the total of
// posted movements (BANKMONEY). The movement total starts at 0 and is changed only by postings
// (PostBankMovement); no editor and no list writes it, least of all from the list's computed
// balance column.
#pragma once

#include "masterdata/MasterDataCommon.h"

#include <QString>
#include <exception>
#include <optional>
#include <vector>

namespace masterdata {

// The account editor's fields as typed; every text is trimmed before it is checked or stored.
struct BankInput
{
    QString BANKCODE;
    QString BANKNAME;
    QString INITMONEY;   // edtInitMoney: the opening balance as typed; blank counts as 0
    QString BANKNOTE;
    QString stateText;   // cbbState: "启用" stores TRUE, anything else FALSE
};

inline const QString kBankCodeEmpty = QStringLiteral("帐户编码不能为空。");
inline const QString kBankNameEmpty = QStringLiteral("帐户名称不能为空。");
inline const QString kBankStateEmpty = QStringLiteral("请选择使用状态。");
inline const QString kBankCodeTaken = QStringLiteral("已存在该结算帐户编码，请重新输入一个。");
inline const QString kBankDuplicate = QStringLiteral("系统已存在相同编码，请重新输入。");
inline const QString kBankRenameTaken = QStringLiteral("系统已存在该编码，请输入另一个。");
inline const QString kBankRenamed =
    QStringLiteral("编码修改成功，刷新资料窗口将会看到已修改的编码。");
inline const QString kBankNoRows = QStringLiteral("当前没有结算帐户信息。");
inline const QString kBankDeleteAsk = QStringLiteral("是否真的要删除该结算帐户资料。");
inline const QString kBankUsedByAdvance =
    QStringLiteral("本帐户已经在预收预付款单据中使用，不能删除。");
inline const QString kBankUsedByIncome = QStringLiteral("本帐户已经在日常收支单据中使用，不能删除。");
inline const QString kBankUsedBySettlement =
    QStringLiteral("本帐户已经在收款付款单据中使用，不能删除。");

// The bill tables that store an account code (and a copied name), in the order of the delete
// check and of the rename: advances, income and expense, receipts and payments.
const std::vector<KeyColumn> &BankCodeColumns();
// Every table that stores an account code, in the order of the rename: the bill tables above and
// the finance ledger of account movements.
const std::vector<KeyColumn> &BankRenameColumns();

// The editor's CheckInput in its order: code, name, state; addMode adds the duplicate-code check.
CheckResult CheckBankInput(db::Connection &conn, const BankInput &in, bool addMode);

// The opening balance of the input: blank is 0; a text that is not a non-negative number throws
// InputError. The value is kept exactly as typed (four places); the money mask only shows it.
db::Decimal4 OpeningBalance(const BankInput &in);

// Inserts the account with the movement total 0, INPUTDATE and LASTDATE now, OPERMAN the
// operator. Throws InputError or db::Error (a code another workstation stored meanwhile).
void SaveNewBank(db::Connection &conn, const BankInput &in);
// Rewrites name, note, opening balance, state, OPERMAN and LASTDATE of the account in.BANKCODE;
// INPUTDATE and the movement total stay. An account that no longer exists throws InputError.
void SaveEditBank(db::Connection &conn, const BankInput &in);
// The text the editor shows when a save of an existing account failed.
QString BankEditFailureText(const std::exception &e);

// "修改编码": renames the code in the tables of BankRenameColumns and last in ZLBANK, all or nothing; the
// copied names in the bills stay. Blank: false; an existing code: InputError(kBankRenameTaken).
bool RenameBankCode(db::Connection &conn, const QString &oldCode, const QString &newCode);

// The refusal of the delete: the message of the first bill table using the account, empty when
// none uses it. An opening balance alone does not count as a use.
QString FindBankUse(db::Connection &conn, const QString &code);
// Deletes an unused account, checking again inside its transaction (a use throws InputError with
// its message). False when there was no such account.
bool DeleteBank(db::Connection &conn, const QString &code);

// The account's current balance: opening balance plus movements, NULL counting as 0. Nothing when
// the account does not exist.
std::optional<db::Decimal4> BankBalance(db::Connection &conn, const QString &code);

// A posting's movement of the account: adds amount (negative for money going out) to the
// movement total, NULL counting as 0. The only writer of BANKMONEY besides the insert's 0; runs in
// the caller's transaction when there is one. An unknown account throws InputError(kRecordGone).
void PostBankMovement(db::Connection &conn, const QString &code, db::Decimal4 amount);

// The accounts in use, as the finance bills offer them, in the database's order.
struct BankChoice
{
    QString code;
    QString name;
};
std::vector<BankChoice> BanksInUse(db::Connection &conn);

} // namespace masterdata
