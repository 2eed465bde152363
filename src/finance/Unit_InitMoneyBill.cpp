/*
 * Enters one opening balance by adapting the common finance entry dialog to the opening-balance
 * rules. The caller sets iBillType after construction, so the add, edit and new-input paths each
 * derive the kind from it before the base runs. Checking, inserting and updating all read the
 * controls through Input, so the values checked and the values stored are gathered in the same
 * way.
 */
#include "finance/Unit_InitMoneyBill.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "finance/FinanceUi.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

// YS is only the starting kind; SetKind replaces it once iBillType is known.
TfrmInitMoneyBill::TfrmInitMoneyBill(QWidget *parent) : TfrmFinanceEntry(bills::BillKindId::YS, parent)
{
    setObjectName(QStringLiteral("frmInitMoneyBill"));
    AddPartnerField();
    AddField(QStringLiteral("经手人"), edtMan);
    AddField(QStringLiteral("期初金额"), edtMoney);
    AddField(QStringLiteral("摘要说明"), edtNote);
    edtCustom->setFocus();
}

void TfrmInitMoneyBill::AddRecord()
{
    SetKind(finance::OpeningKind(iBillType));
    TfrmFinanceEntry::AddRecord();
}

void TfrmInitMoneyBill::EditRecord(const QString &ACode)
{
    SetKind(finance::OpeningKind(iBillType));
    TfrmFinanceEntry::EditRecord(ACode);
}

void TfrmInitMoneyBill::NewInput()
{
    // The kind is set before the base prepares the new input, which would otherwise work with the
    // previous one.
    SetKind(finance::OpeningKind(iBillType));
    TfrmFinanceEntry::NewInput();
    edtCustom->clear();
    edtMoney->setText(QStringLiteral("0"));
    edtCustom->setFocus();
}

finance::OpeningInput TfrmInitMoneyBill::Input() const
{
    finance::OpeningInput in;
    in.billType = iBillType;
    in.code = edtCode->text();
    in.day = dDate->date();
    in.partner = edtCustom->text();
    in.handler = edtMan->text();
    in.amount = edtMoney->text();
    in.note = edtNote->toPlainText();
    return in;
}

void TfrmInitMoneyBill::CheckInput()
{
    // The rule names the control at fault by its object name; an empty name passes null, so the
    // refusal points at no control.
    if (const auto r = finance::CheckOpening(dm->fdCon, Input(), FOpt == otAdd))
        Refuse(r->message, r->control.isEmpty() ? nullptr : findChild<QWidget *>(r->control));
}

QString TfrmInitMoneyBill::InsertDocument(const bills::BillDocument &)
{
    // The base's document is ignored: the values come from Input.
    return finance::InsertOpening(dm->fdCon, Input(), strUserName);
}

void TfrmInitMoneyBill::UpdateDocument(const bills::BillDocument &)
{
    finance::UpdateOpening(dm->fdCon, Input(), strUserName);
}

void TfrmInitMoneyBill::Saved()
{
    // After an add the dialog stays open with fresh input for the next record; after an edit it
    // closes.
    if (FOpt == otAdd) {
        TipMsg(QStringLiteral("保存成功，可继续录入下笔记录。"));
        NewInput();
        return;
    }
    TipMsg(QStringLiteral("保存成功。"));
    close();
}
