#include "masterdata/Unit_ZlEmployeeEdit.h"

#include "core/Globals.h"
#include "core/IMCode.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/PartyWindows.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace masterdata;

namespace {

const QString kList = QStringLiteral("TfrmZlEmployee");

} // namespace

TfrmEditEmployee::TfrmEditEmployee(QWidget *parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditEmployee"));
    resize(460, 440);
    auto edit = [this](const char *name) { return party::NewLineEdit(Body, name); };

    lblCode->setText(QStringLiteral("职员工号"));
    btnAutoCode = new QCheckBox(QStringLiteral("工号自动编码"), Body);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    party::PutBesideCode(this, {btnAutoCode});

    edtName = edit("edtName");
    lblName = AddField(QStringLiteral("职员姓名"), edtName);
    cbbSex = party::NewChoiceBox(Body, "cbbSex", {QStringLiteral("男性"), QStringLiteral("女性")});
    lblSex = AddField(QStringLiteral("性别"), cbbSex);
    dDate = new QDateEdit(Body);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dDate->setDate(QDate::currentDate());
    lblDate = AddField(QStringLiteral("入职日期"), dDate);
    cbbState = party::NewChoiceBox(Body, "cbbState", {QStringLiteral("在职"), QStringLiteral("离职")});
    lblState = AddField(QStringLiteral("职员状态"), cbbState);
    edtClass = edit("edtClass");
    edtClass->setReadOnly(true);
    party::AddPickerButton(edtClass, [this] { edtClassRightButtonClick(); });
    lblClass = AddField(QStringLiteral("所属部门"), edtClass);
    edtPhone = edit("edtPhone");
    lblPhone = AddField(QStringLiteral("联系电话"), edtPhone);
    edtAddr = edit("edtAddr");
    lblAddr = AddField(QStringLiteral("联系地址"), edtAddr);
    mmNote = new QPlainTextEdit(Body);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setTabChangesFocus(true);
    lblNote = AddField(QStringLiteral("备注说明 "), mmNote);
    edtIMCode = edit("edtIMCode");
    edtIMCode->setReadOnly(true);
    lblIMCode = AddField(QStringLiteral("拼音简码"), edtIMCode);
    btnDefault = new QCheckBox(QStringLiteral("设为单据的默认经手人"), Body);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    BodyLayout->addRow(QString(), btnDefault);

    // In the order a loaded row fills them: the pinyin after the name, so the stored one shows.
    m_fields.Text(QStringLiteral("EMPCODE"), edtCode, lblCode, &EmployeeInput::EMPCODE);
    m_fields.Text(QStringLiteral("EMPNAME"), edtName, lblName, &EmployeeInput::EMPNAME);
    // A sex the list does not offer shows none.
    m_fields.Value(
        QStringLiteral("EMPSEX"), lblSex, &EmployeeInput::EMPSEX, [this] { return db::Value(cbbSex->currentText()); },
        [this](const db::Value &v) { cbbSex->setCurrentIndex(cbbSex->findText(v.asString().trimmed())); });
    m_fields.Date(QStringLiteral("EMPINDATE"), dDate, lblDate, &EmployeeInput::EMPINDATE);
    m_fields.State(QStringLiteral("EMPSTATE"), cbbState, lblState, &EmployeeInput::stateText, 0);
    m_fields.Class(QStringLiteral("CLASSID"), edtClass, &EmployeeInput::classText, QStringLiteral("ZlEmployeeClass"));
    m_fields.Text(QStringLiteral("EMPPHONE"), edtPhone, lblPhone, &EmployeeInput::EMPPHONE);
    m_fields.Text(QStringLiteral("EMPADDR"), edtAddr, lblAddr, &EmployeeInput::EMPADDR);
    m_fields.Value(
        QStringLiteral("EMPNOTE"), lblNote, &EmployeeInput::EMPNOTE, [this] { return db::Value(mmNote->toPlainText()); },
        [this](const db::Value &v) { mmNote->setPlainText(v.asString().trimmed()); });
    m_fields.Shown(QStringLiteral("IMCODE"), edtIMCode, lblIMCode);

    connect(btnAutoCode, &QCheckBox::clicked, this, &TfrmEditEmployee::btnAutoCodeClick);
    connect(edtName, &QLineEdit::textChanged, this, &TfrmEditEmployee::edtNameChange);
}

QString TfrmEditEmployee::drawCode()
{
    return dm->GetAutoCode(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), QStringLiteral("E"));
}

EmployeeInput TfrmEditEmployee::Input() const
{
    EmployeeInput in = m_fields.Read();
    in.makeDefault = btnDefault->isChecked();
    return in;
}

void TfrmEditEmployee::LoadFieldCaptions()
{
    party::CopyGridCaptions(kList, m_fields.Labels());
}

void TfrmEditEmployee::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    dDate->setDate(QDate::currentDate());
    btnAutoCode->setEnabled(true);
    edtCode->setEnabled(true);
    edtCode->setFocus();
    party::StartAutoCode(AutoEmpCode, btnAutoCode, edtCode, edtName, [this] { return drawCode(); },
                         [this] { btnAutoCodeClick(); });
    LoadFieldCaptions();
    ShowModal();
}

void TfrmEditEmployee::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // The number is edited in place here.
    edtCode->setEnabled(true);
    btnAutoCode->setEnabled(false);
    try {
        db::Query &q = dm->fdZlEmployee;
        if (!q.isOpen() || q.recNo() < 0)
            return;
        auto text = [&q](const char *f) { return q.field(QLatin1String(f)).asString().trimmed(); };
        btnDefault->setChecked(IsDefaultEmployee(text("EmpName")));
        m_oldCode = text("EmpCode");
        m_fields.Show(q);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return;
    }
    LoadFieldCaptions();
    ShowModal();
}

void TfrmEditEmployee::CheckInput()
{
    const CheckResult r = CheckEmployeeInput(dm->fdCon, Input(), FOpt == otAdd);
    if (!r.ok())
        party::Refuse(this, r.message, r.control);
}

void TfrmEditEmployee::SaveDefaultEmp()
{
    // The logic writes the setting once the row is stored; here the box only goes back.
    btnDefault->setChecked(false);
}

bool TfrmEditEmployee::SaveNewRecord()
{
    const EmployeeInput in = Input();
    QString code;
    try {
        std::function<QString()> draw;
        if (btnAutoCode->isChecked())
            draw = [this] { return drawCode(); };
        code = SaveNewEmployee(dm->fdCon, in, draw);
    } catch (const std::exception &e) {
        SaveDefaultEmp();
        return party::SaveFailed(QStringLiteral("提示：") + ErrorText(e));
    }
    SaveDefaultEmp();
    party::ReloadAndLocate(dm->fdZlEmployee, QStringLiteral("EMPCODE"), code);
    return true;
}

bool TfrmEditEmployee::SaveEditRecord()
{
    const EmployeeInput in = Input();
    try {
        SaveEditEmployee(dm->fdCon, m_oldCode, in);
    } catch (const std::exception &e) {
        SaveDefaultEmp();
        return party::SaveFailed(EmployeeEditFailureText(e));
    }
    SaveDefaultEmp();
    m_oldCode = in.EMPCODE.trimmed();
    party::ReloadAndLocate(dm->fdZlEmployee, QStringLiteral("EMPCODE"), in.EMPCODE);
    return true;
}

void TfrmEditEmployee::btnAutoCodeClick()
{
    party::ToggleAutoCode(btnAutoCode, edtCode, AutoEmpCode, QStringLiteral("AutoEmpCode"),
                          [this] { return drawCode(); });
}

void TfrmEditEmployee::edtNameChange()
{
    edtIMCode->setText(GetIMCode(edtName->text()));
}

void TfrmEditEmployee::edtClassRightButtonClick()
{
    // No choice empties the category, as the picker's result says.
    if (const auto cls = party::PickClass(QStringLiteral("ZlEmployeeClass")))
        edtClass->setText(*cls);
}
