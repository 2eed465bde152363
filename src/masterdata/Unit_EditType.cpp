/*
 * Adds or renames one lookup value in a modal dialog with a single text box. The caller sets FType
 * before AddRecord, since a new value is stored under that list; EditRecord takes its id and text
 * from the current row of dm->fdZlType. Both saves write through the lookup rules and then call
 * reopenAt, so the list behind the dialog shows the result.
 */
#include "masterdata/Unit_EditType.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/LookupLogic.h"
#include "masterdata/MasterDataCommon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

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

// The query keeps the statement and list number set by TfrmGroup::OpenList, so reopening reads the
// same list again. The row is then found by id, as reopening does not keep the position.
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
            // The id is remembered before the dialog opens, and SaveEditRecord relies on it. A
            // closed or empty list opens no dialog.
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

namespace {

// A save of the lookup rules: a refusal or failure is warned ("提示：...") and the dialog stays.
// An InputError reads as its message.
bool saveLookup(const std::function<void()> &save)
{
    try {
        save();
        return true;
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + masterdata::ErrorText(e));
    }
    return false;
}

} // namespace

bool TfrmEditType::SaveNewRecord()
{
    return saveLookup([this] {
        const int id = masterdata::AddLookupValue(dm->fdCon, FType, edtName->text());
        reopenAt(id);
        edtName->setFocus();
    });
}

bool TfrmEditType::SaveEditRecord()
{
    return saveLookup([this] {
        masterdata::EditLookupValue(dm->fdCon, m_id, edtName->text());
        reopenAt(m_id);
    });
}
