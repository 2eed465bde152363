#include "masterdata/Unit_ZlBankEdit.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/PartyWindows.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace masterdata;

namespace {

const QString kList = QStringLiteral("TfrmZlBank");

} // namespace

TfrmEditBank::TfrmEditBank(QWidget *parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditBank"));
    lblCode->setText(QStringLiteral("帐户编码"));

    // The rename button sits beside the code; it is offered only while editing.
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), Body);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    btnEditCode->setAutoDefault(false);
    btnEditCode->hide();
    party::PutBesideCode(this, {btnEditCode});

    edtName = party::NewLineEdit(Body, "edtName");
    lblName = AddField(QStringLiteral("帐户名称"), edtName);
    edtInitMoney = party::NewLineEdit(Body, "edtInitMoney");
    edtInitMoney->installEventFilter(this);
    lblInitMoney = AddField(QStringLiteral("期初余额"), edtInitMoney);
    edtNote = party::NewLineEdit(Body, "edtNote");
    lblNote = AddField(QStringLiteral("备注说明"), edtNote);
    cbbState = new QComboBox(Body);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("启用"), QStringLiteral("停用")});
    cbbState->setCurrentIndex(0);
    lblState = AddField(QStringLiteral("使用状态"), cbbState);

    InputBox = party::AskText;
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditBank::btnEditCodeClick);
}

bool TfrmEditBank::edtInitMoneyKeyPress(const QKeyEvent *e)
{
    // Only digits and the decimal point are typed here (so no minus sign); editing keys, Enter
    // and shortcuts pass as usual.
    const QString t = e->text();
    if (t.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (QChar c : t)
        if (c.isPrint() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.'))
            return true;
    return false;
}

bool TfrmEditBank::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == edtInitMoney && ev->type() == QEvent::KeyPress &&
        edtInitMoneyKeyPress(static_cast<QKeyEvent *>(ev)))
        return true;
    return TfrmBaseBaseInfoInput::eventFilter(obj, ev);
}

BankInput TfrmEditBank::Input() const
{
    BankInput in;
    in.BANKCODE = edtCode->text();
    in.BANKNAME = edtName->text();
    in.INITMONEY = edtInitMoney->text();
    in.BANKNOTE = edtNote->text();
    in.stateText = cbbState->currentText();
    return in;
}

void TfrmEditBank::LoadFieldCaptions()
{
    party::CopyGridCaptions(kList, {{QStringLiteral("BANKCODE"), lblCode},
                                    {QStringLiteral("BANKNAME"), lblName},
                                    {QStringLiteral("INITMONEY"), lblInitMoney},
                                    {QStringLiteral("BANKNOTE"), lblNote},
                                    {QStringLiteral("BANKSTATE"), lblState}});
}

void TfrmEditBank::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    btnEditCode->hide();
    edtCode->setEnabled(true);
    edtCode->setFocus();
    LoadFieldCaptions();
    ShowModal();
}

void TfrmEditBank::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    btnEditCode->show();
    edtCode->setEnabled(false);
    try {
        db::Query &q = dm->fdZlBank;
        if (!q.isOpen() || q.recNo() < 0)
            return;
        edtCode->setText(q.field(QStringLiteral("BANKCODE")).asString().trimmed());
        edtName->setText(q.field(QStringLiteral("BANKNAME")).asString().trimmed());
        // The exact stored amount: the mask's form when it holds every digit.
        edtInitMoney->setText(NumberText(BcdToMoney(q.field(QStringLiteral("INITMONEY"))), MoneySet));
        edtNote->setText(q.field(QStringLiteral("BANKNOTE")).asString().trimmed());
        cbbState->setCurrentIndex(q.field(QStringLiteral("BANKSTATE")).asBool() ? 0 : 1);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return;
    }
    edtName->setFocus();
    LoadFieldCaptions();
    ShowModal();
}

void TfrmEditBank::CheckInput()
{
    const CheckResult r = CheckBankInput(dm->fdCon, Input(), FOpt == otAdd);
    if (!r.ok())
        party::Refuse(this, r.message, r.control);
    // A fifth decimal is refused under the caption the dialog shows, never rounded.
    if (const auto refusal = db::DecimalsRefusal(lblInitMoney->text().trimmed(), edtInitMoney->text()))
        party::Refuse(this, *refusal, edtInitMoney->objectName());
    if (edtInitMoney->text().trimmed().isEmpty())
        edtInitMoney->setText(QStringLiteral("0"));
}

bool TfrmEditBank::SaveNewRecord()
{
    const BankInput in = Input();
    try {
        SaveNewBank(dm->fdCon, in);
    } catch (const std::exception &e) {
        return party::SaveFailed(QStringLiteral("提示：") + ErrorText(e));
    }
    m_lastCode = in.BANKCODE.trimmed();
    party::ReloadAndLocate(dm->fdZlBank, QStringLiteral("BANKCODE"), m_lastCode);
    return true;
}

bool TfrmEditBank::SaveEditRecord()
{
    const BankInput in = Input();
    try {
        SaveEditBank(dm->fdCon, in);
    } catch (const std::exception &e) {
        return party::SaveFailed(BankEditFailureText(e));
    }
    m_lastCode = in.BANKCODE.trimmed();
    party::ReloadAndLocate(dm->fdZlBank, QStringLiteral("BANKCODE"), m_lastCode);
    return true;
}

void TfrmEditBank::btnEditCodeClick()
{
    if (FOpt != otEdit)
        return;
    auto rename = [](const QString &from, const QString &to) { return RenameBankCode(dm->fdCon, from, to); };
    if (party::RenameKeyFromBox(InputBox, QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), edtCode,
                                rename, kBankRenamed)) {
        m_lastCode = edtCode->text().trimmed();
        close();
    }
}
