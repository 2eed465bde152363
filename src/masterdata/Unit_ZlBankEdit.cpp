/*
 * Binds the controls of the account form to the members of a BankInput and passes that record to
 * the bank rules for checking and saving. The base editor drives the sequence through the
 * overridden methods; the constructor must have bound every field before Input() can give a
 * complete record. Nothing is cached between steps: checking and storing each read the controls
 * again.
 */
#include "masterdata/Unit_ZlBankEdit.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/PartyWindows.h"
#include "platform/db/Query.h"
#include "platform/ui/NumberKeys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace masterdata;

TfrmEditBank::TfrmEditBank(QWidget *parent)
    : TfrmRecordEditor({QStringLiteral("TfrmZlBank"), &Tdm::fdZlBank, QStringLiteral("BANKCODE")}, parent)
{
    setObjectName(QStringLiteral("frmEditBank"));
    lblCode->setText(QStringLiteral("帐户编码"));

    // The rename button sits beside the code; it is offered only while editing.
    OfferRename(QStringLiteral("修改编码"), QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), kBankRenamed,
                [](const QString &from, const QString &to) { return RenameBankCode(dm->fdCon, from, to); });
    party::PutBesideCode(this, {btnEditCode});

    edtName = party::NewLineEdit(Body, "edtName");
    lblName = AddField(QStringLiteral("帐户名称"), edtName);
    edtInitMoney = party::NewLineEdit(Body, "edtInitMoney");
    // Digits, the point and the comma only: no minus sign.
    ui::FilterNumberKeys(edtInitMoney, ui::NumberSign::Dropped);
    lblInitMoney = AddField(QStringLiteral("期初余额"), edtInitMoney);
    edtNote = party::NewLineEdit(Body, "edtNote");
    lblNote = AddField(QStringLiteral("备注说明"), edtNote);
    cbbState = party::NewChoiceBox(Body, "cbbState", {QStringLiteral("启用"), QStringLiteral("停用")});
    lblState = AddField(QStringLiteral("使用状态"), cbbState);

    // Each line ties a column, its control and label to one member of BankInput. The controls must
    // exist by now, so a new field is created above first and then bound here; without a binding,
    // Input() would leave its member unset.
    m_fields.Text(QStringLiteral("BANKCODE"), edtCode, lblCode, &BankInput::BANKCODE);
    m_fields.Text(QStringLiteral("BANKNAME"), edtName, lblName, &BankInput::BANKNAME);
    m_fields.Number(QStringLiteral("INITMONEY"), edtInitMoney, lblInitMoney, &BankInput::INITMONEY, &MoneySet);
    m_fields.Text(QStringLiteral("BANKNOTE"), edtNote, lblNote, &BankInput::BANKNOTE);
    m_fields.State(QStringLiteral("BANKSTATE"), cbbState, lblState, &BankInput::stateText, 0);
}

BankInput TfrmEditBank::Input() const
{
    return m_fields.Read();
}

CheckResult TfrmEditBank::CheckRecord(bool adding)
{
    return CheckBankInput(dm->fdCon, Input(), adding);
}

void TfrmEditBank::CheckInput()
{
    // The common checks run first, on the text as typed. A blank balance is then written into the
    // box itself as 0, so a later Input() reads a number there.
    TfrmRecordEditor::CheckInput();
    if (edtInitMoney->text().trimmed().isEmpty())
        edtInitMoney->setText(QStringLiteral("0"));
}

QString TfrmEditBank::StoreRecord(bool adding)
{
    // Read once, so the code returned is the code just saved, apart from surrounding blanks.
    const BankInput in = Input();
    if (adding)
        SaveNewBank(dm->fdCon, in);
    else
        SaveEditBank(dm->fdCon, in);
    return in.BANKCODE.trimmed();
}

QString TfrmEditBank::EditFailureText(const std::exception &e) const
{
    return BankEditFailureText(e);
}
