/*
 * Builds the employee form and binds its controls to the columns of ZLEMPLOYEE and the members of
 * EmployeeInput through m_fields. Two things lie outside these bindings: the default-handler
 * button, which ShowRecord sets and Input() reads, and m_oldCode, the number under which the row
 * is stored. Because the number can be changed in the form, ShowRecord must have noted the old one
 * before StoreRecord saves an edit. Checking, saving and the wording of failures are left to the
 * EmployeeLogic functions.
 */
#include "masterdata/Unit_ZlEmployeeEdit.h"

#include "core/Globals.h"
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

TfrmEditEmployee::TfrmEditEmployee(QWidget *parent)
    : TfrmRecordEditor({QStringLiteral("TfrmZlEmployee"), &Tdm::fdZlEmployee, QStringLiteral("EMPCODE")}, parent)
{
    // Controls first, bindings last: each m_fields call takes the pointers to its field and label,
    // so both must exist by then.
    setObjectName(QStringLiteral("frmEditEmployee"));
    resize(460, 440);
    auto edit = [this](const char *name) { return party::NewLineEdit(Body, name); };

    lblCode->setText(QStringLiteral("职员工号"));
    // The number is edited in place here.
    CodeInPlace = true;
    OfferAutoCode(QStringLiteral("工号自动编码"),
                  {&AutoEmpCode, QStringLiteral("AutoEmpCode"), QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"),
                   QStringLiteral("E")});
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
    cbbState = party::NewChoiceBox(Body, "cbbState", {kEmployeeStateWords.yes, kEmployeeStateWords.no});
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
    // Tab moves on to the next field instead of being written into the note.
    mmNote->setTabChangesFocus(true);
    lblNote = AddField(QStringLiteral("备注说明 "), mmNote);
    edtIMCode = edit("edtIMCode");
    edtIMCode->setReadOnly(true);
    lblIMCode = AddField(QStringLiteral("拼音简码"), edtIMCode);
    OfferDefault(QStringLiteral("设为单据的默认经手人"));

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
    // The note box is no line edit, so it is bound by a pair of functions. The text is read as
    // typed, while a loaded value is trimmed before it is shown.
    m_fields.Value(
        QStringLiteral("EMPNOTE"), lblNote, &EmployeeInput::EMPNOTE, [this] { return db::Value(mmNote->toPlainText()); },
        [this](const db::Value &v) { mmNote->setPlainText(v.asString().trimmed()); });
    // Without an EmployeeInput member this column is shown but is no part of what Input() returns.
    m_fields.Shown(QStringLiteral("IMCODE"), edtIMCode, lblIMCode);

    connect(edtName, &QLineEdit::textChanged, this, &TfrmRecordEditor::edtNameChange);
}

EmployeeInput TfrmEditEmployee::Input() const
{
    EmployeeInput in = m_fields.Read();
    // The default mark is no column of the bindings, so it is added by hand after m_fields has
    // read the rest.
    in.makeDefault = btnDefault->isChecked();
    return in;
}

void TfrmEditEmployee::StartAdd()
{
    // A date edit has no blank state. Setting today here keeps a new record from starting with the
    // date of an employee shown earlier in the same editor.
    dDate->setDate(QDate::currentDate());
    TfrmRecordEditor::StartAdd();
}

void TfrmEditEmployee::ShowRecord(const db::DataSet &row)
{
    auto text = [&row](const char *f) { return row.field(QLatin1String(f)).asString().trimmed(); };
    // The default handler is looked up by name, not by number.
    btnDefault->setChecked(IsDefaultEmployee(text("EmpName")));
    // Kept because edtCode may be changed before the save, after which the form no longer knows
    // which row it came from.
    m_oldCode = text("EmpCode");
}

CheckResult TfrmEditEmployee::CheckRecord(bool adding)
{
    return CheckEmployeeInput(dm->fdCon, Input(), adding);
}

QString TfrmEditEmployee::StoreRecord(bool adding)
{
    const EmployeeInput in = Input();
    if (adding)
        return SaveNewEmployee(dm->fdCon, in, CodeDraw());
    // The row is found by its old number and gets the new one from the input. With E001 loaded and
    // E002 typed, the save receives E001 and an input holding E002.
    SaveEditEmployee(dm->fdCon, m_oldCode, in);
    // After a successful save the row is known by its new number, so a second save from the same
    // form has to start from that. If the save throws, this line is not reached and the old number
    // still holds.
    m_oldCode = in.EMPCODE.trimmed();
    return in.EMPCODE;
}

QString TfrmEditEmployee::EditFailureText(const std::exception &e) const
{
    return EmployeeEditFailureText(e);
}

// The field changes only when the picker returns a value; an empty text counts as one and clears
// the department.
void TfrmEditEmployee::edtClassRightButtonClick()
{
    // No choice empties the category, as the picker's result says.
    if (const auto cls = party::PickClass(QStringLiteral("ZlEmployeeClass")))
        edtClass->setText(*cls);
}
