/*
 * Builds the wording of error messages, the frame of a small record dialog and the save flow that
 * runs in it. The dialog's constructor lays out the body, a rule and the button row, then puts the
 * code box in as the first row through the same AddField that later rows use. FOpt carries the
 * mode: AddRecord, EditRecord and ApplyViewMode set it, and btnSaveClick picks the insert or the
 * update by it. Viewing takes the edit path with m_viewing set, and ShowModal turns the filled
 * dialog read-only just before its event loop starts.
 */
#include "UnitBaseInput.h"

#include "Common.h"
#include "Globals.h"
#include "MsgBox.h"
#include "UnitDm.h"
#include "platform/db/Error.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString ExceptionText(const std::exception &e)
{
    if (auto *dbe = dynamic_cast<const db::Error *>(&e))
        return dbe->operatorText();
    return QString::fromUtf8(e.what());
}

QString FailureText(const QString &failed, const std::exception &e)
{
    auto *dbe = dynamic_cast<const db::Error *>(&e);
    // A lost answer puts an empty string in front, so only the text of the exception remains.
    return (dbe && dbe->isAnswerLost() ? QString() : failed) + ExceptionText(e);
}

// ---- TfrmBaseInput ---------------------------------------------------------------------------

TfrmBaseInput::TfrmBaseInput(QWidget *parent) : TfrmBase(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // As wide as the designed dialog; as high as its rows need, so a one-field editor stays small.
    setMinimumWidth(419);

    auto *outer = new QVBoxLayout(this);
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    BodyLayout = new QFormLayout(Body);
    outer->addWidget(Body, 1);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    outer->addWidget(Bevel1);

    // The buttons sit directly on the dialog, so view mode can leave "关闭" usable.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 4);
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnAdd = new QPushButton(QStringLiteral("新增(&A)"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnSave, btnAdd, btnClose}) {
        // Push buttons inside a QDialog are auto-default unless told otherwise, and one of them
        // could become the default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    edtCode = new QLineEdit(Body);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    lblCode = AddField(QStringLiteral("编码"), edtCode);

    // The focus chain runs btnSave, btnAdd, btnClose, edtCode. Widgets created later join its end,
    // so added fields follow edtCode and the last one leads back to btnSave, unless an editor sets
    // its own order.
    setTabOrder(btnSave, btnAdd);
    setTabOrder(btnAdd, btnClose);
    setTabOrder(btnClose, edtCode);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBaseInput::btnCloseClick);
    // Input methods are chosen per desktop session on this platform; the IME setting has
    // nothing to switch here.
}

QLabel *TfrmBaseInput::AddField(const QString &label, QWidget *field)
{
    auto *l = new QLabel(label, Body);
    // The label is named after the field, "edtCode" giving "edtCodeLabel", so a field needs its
    // object name before it is passed in.
    if (!field->objectName().isEmpty())
        l->setObjectName(field->objectName() + QStringLiteral("Label"));
    l->setBuddy(field);
    BodyLayout->addRow(l, field);
    return l;
}

void TfrmBaseInput::btnCloseClick()
{
    close();
}

// ---- TfrmBaseBaseInfoInput -------------------------------------------------------------------

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(QWidget *parent) : TfrmBaseInput(parent)
{
    btnAdd->setEnabled(false);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnSaveClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnAddClick);
    edtCode->setFocus();
}

// The result steers btnSaveClick: true brings the success message and the next step, false leaves
// the dialog open without a message, so an override returning false has to inform the operator
// itself.
bool TfrmBaseBaseInfoInput::SaveNewRecord()
{
    return true;
}

bool TfrmBaseBaseInfoInput::SaveEditRecord()
{
    return true;
}

void TfrmBaseBaseInfoInput::CheckInput() {}

void TfrmBaseBaseInfoInput::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    // Clears the controls, so an override that filled them before calling this version would lose
    // its values.
    ClearForm(this);
}

void TfrmBaseBaseInfoInput::EditRecord(const QString &)
{
    FOpt = otEdit;
    btnAdd->setEnabled(false);
    setWindowTitle(QStringLiteral("修改记录"));
}

// An override of EditRecord ends in ShowModal, so the flag stays set while the dialog is open. It
// is reset on an exception too; otherwise a later EditRecord on the same object would open
// read-only.
void TfrmBaseBaseInfoInput::ViewRecord(const QString &ACode)
{
    m_viewing = true;
    try {
        EditRecord(ACode);
    } catch (...) {
        m_viewing = false;
        throw;
    }
    m_viewing = false;
}

void TfrmBaseBaseInfoInput::ApplyViewMode()
{
    SetFormReadOnly(this);
    // Replaces the otEdit that EditRecord set, so btnSaveClick refuses to store anything.
    FOpt = otView;
    setWindowTitle(QStringLiteral("查看记录"));
}

int TfrmBaseBaseInfoInput::ShowModal()
{
    if (m_viewing)
        ApplyViewMode();
    return exec();
}

void TfrmBaseBaseInfoInput::btnAddClick()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearForm(this);
    // isVisibleTo asks whether the box would show once the dialog does, so the test also works
    // while the dialog itself is hidden.
    if (edtCode->isVisibleTo(this) && edtCode->isEnabled())
        edtCode->setFocus();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);

    struct Auto { const char *form; int *setting; const char *table; const char *field; const char *head; };
    const Auto autos[] = {
        {"frmeditsp", &AutoSpCode, "ZlSpInfo", "SpCode", "S"},
        {"frmeditcustom", &AutoCusCode, "ZlCustom", "CusCode", "K"},
        {"frmeditemployee", &AutoEmpCode, "ZlEmployee", "EmpCode", "E"},
    };
    const QString name = objectName().toLower();
    // A form named "frmEditSp" matches the first row after lowering; with AutoSpCode at 1 the code
    // box gets GetAutoCode("ZlSpInfo", "SpCode", "S"). With another setting or form name, or
    // without dm, the box stays as ClearForm left it.
    for (const Auto &a : autos)
        if (name == QLatin1String(a.form) && *a.setting == 1 && dm)
            edtCode->setText(dm->GetAutoCode(QString::fromLatin1(a.table), QString::fromLatin1(a.field),
                                             QString::fromLatin1(a.head)));
}

void TfrmBaseBaseInfoInput::btnSaveClick()
{
    try {
        CheckInput();
    } catch (const EAbort &) {
        // CheckInput has shown its own message before aborting, so the save ends silently and the
        // input stays for correction.
        return;
    }
    switch (FOpt) {
    case otAdd: {
        bool ok = false;
        try {
            ok = SaveNewRecord();
        } catch (const EAbort &) {
            return;
        } catch (const std::exception &e) {
            ErrMsg(FailureText(QStringLiteral("保存失败，错误信息："), e));
            return;
        }
        if (ok) {
            TipMsg(QStringLiteral("保存成功，可继续录入下笔记录。"));
            // Starts the next record in the same dialog: mode, caption, cleared controls and,
            // where set, a new automatic code.
            btnAddClick();
        }
        break;
    }
    case otEdit: {
        bool ok = false;
        try {
            ok = SaveEditRecord();
        } catch (const EAbort &) {
            return;
        } catch (const std::exception &e) {
            ErrMsg(FailureText(QStringLiteral("修改失败，错误信息："), e));
            return;
        }
        if (ok) {
            TipMsg(QStringLiteral("保存成功，即将关闭该窗口。"));
            // Closing rejects the dialog just as btnClose does, so the result of exec() does not
            // tell whether the record was stored.
            close();
        }
        break;
    }
    case otView:
        ErrMsg(QStringLiteral("保存失败，不是新增或修改状态。"));
        break;
    }
}
