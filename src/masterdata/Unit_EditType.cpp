#include "masterdata/Unit_EditType.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/LookupLogic.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmEditType::TfrmEditType(QWidget *parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditType"));
    // The value is the only field: no code box, and Enter in the name saves.
    edtCode->setVisible(false);
    lblCode->setVisible(false);
    setEnterMovesFocus(false);
    edtName = new QLineEdit(Body);
    edtName->setObjectName(QStringLiteral("edtName"));
    AddField(QStringLiteral("输入名称"), edtName);
    connect(edtName, &QLineEdit::returnPressed, this, &TfrmEditType::btnSaveClick);
    edtName->setFocus();
}

void TfrmEditType::reopenAt(int id)
{
    db::Query &q = dm->fdZlType;
    q.close();
    q.open();
    q.locate(QStringLiteral("ID"), db::Value(id));
}

void TfrmEditType::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    ShowModal();
}

void TfrmEditType::EditRecord(const QString &ACode)
{
    try {
        TfrmBaseBaseInfoInput::EditRecord(ACode);
        db::Query &q = dm->fdZlType;
        if (q.isOpen() && !q.isEmpty()) {
            m_id = q.field(QStringLiteral("ID")).asInt32();
            edtName->setText(q.field(QStringLiteral("TYPENAME")).asString().trimmed());
            ShowModal();
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmEditType::CheckInput()
{
    const masterdata::CheckResult r = masterdata::CheckLookupInput(edtName->text());
    if (!r.ok()) {
        WarnMsg(r.message);
        edtName->setFocus();
        Abort();
    }
}

bool TfrmEditType::SaveNewRecord()
{
    try {
        const int id = masterdata::AddLookupValue(dm->fdCon, FType, edtName->text());
        reopenAt(id);
        edtName->setFocus();
        return true;
    } catch (const masterdata::InputError &e) {
        WarnMsg(QStringLiteral("提示：") + e.message());
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e));
    }
    return false;
}

bool TfrmEditType::SaveEditRecord()
{
    try {
        masterdata::EditLookupValue(dm->fdCon, m_id, edtName->text());
        reopenAt(m_id);
        return true;
    } catch (const masterdata::InputError &e) {
        WarnMsg(QStringLiteral("提示：") + e.message());
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e));
    }
    return false;
}
