/*
 * Serves two bill kinds, RS and RF, with one dialog on the common finance entry. The add, edit and
 * new-input paths each turn iBillType into the kind before calling the base, so the base works on
 * the right one. The fields and checks are the same for both kinds.
 */
#include "finance/Unit_YsYfMoneyBill.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "finance/FinanceUi.h"
#include "finance/rules/FinanceKinds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

bills::BillKindId kindOf(int billType)
{
    // Only 2 gives RF; 1 and any other value fall back to RS.
    return billType == 2 ? bills::BillKindId::RF : bills::BillKindId::RS;
}

} // namespace

// RS holds only until SetKind applies the caller's iBillType.
TfrmYsYfMoneyBill::TfrmYsYfMoneyBill(QWidget *parent) : TfrmFinanceEntry(bills::BillKindId::RS, parent)
{
    setObjectName(QStringLiteral("frmYsYfMoneyBill"));
    edtBank = finance::ui::NewAccountBox(Body, QStringLiteral("edtBank"));
    AddField(QStringLiteral("结算帐户"), edtBank);
    AddPartnerField();
    Head().BindHeadPartner(QStringLiteral("BANKCODE"), QStringLiteral("BANKNAME"), edtBank);
    AddField(QStringLiteral("本次金额"), edtMoney);
    AddField(QStringLiteral("经手人"), edtMan);
    AddField(QStringLiteral("摘要说明"), edtNote);
    edtBank->setFocus();
}

void TfrmYsYfMoneyBill::AddRecord()
{
    SetKind(kindOf(iBillType));
    TfrmFinanceEntry::AddRecord();
}

void TfrmYsYfMoneyBill::EditRecord(const QString &ACode)
{
    SetKind(kindOf(iBillType));
    TfrmFinanceEntry::EditRecord(ACode);
}

void TfrmYsYfMoneyBill::NewInput()
{
    SetKind(kindOf(iBillType));
    TfrmFinanceEntry::NewInput();
    // Account, partner and amount are reset after the base's own preparation; the handler and note
    // are not touched here.
    edtBank->setCurrentText(QString());
    edtCustom->clear();
    edtMoney->setText(QStringLiteral("0"));
    edtBank->setFocus();
}

void TfrmYsYfMoneyBill::CheckInput()
{
    CheckCodeAndAccount(edtBank);
    CheckHandlerAndAmount(QStringLiteral("本次金额"));
    // The partner is tested here because the two shared checks above are given only the account
    // box and the amount's caption.
    if (edtCustom->text().trimmed().isEmpty())
        Refuse(QStringLiteral("请选择往来单位。"));
    CheckNotSavedYet();
}
