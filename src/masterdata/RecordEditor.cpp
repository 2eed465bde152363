/*
 * Runs the add and edit dialogs of a master-data record. AddRecord and EditRecord set the widgets
 * up for their mode and then open the dialog. CheckInput, SaveNewRecord and SaveEditRecord are the
 * overrides that check and store what was typed, with both saves going through saved(). Concrete
 * editors call the Offer... methods while building their widgets, and later steps test those
 * widget pointers for null. Fields are shown through m_head, and the list is reached through the
 * data module's query named in m_list.
 */
#include "masterdata/RecordEditor.h"

#include "core/IMCode.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/PartyWindows.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace masterdata;

TfrmRecordEditor::TfrmRecordEditor(const TRecordList &list, QWidget *parent)
    : TfrmBaseBaseInfoInput(parent), m_list(list), m_head(new HeadFields(this))
{
}

// Call once per editor: each call makes another button and another connection.
void TfrmRecordEditor::OfferRename(const QString &caption, const QString &title, const QString &prompt,
                                   const QString &done, std::function<bool(const QString &, const QString &)> rename)
{
    btnEditCode = party::NewRenameButton(Body, caption);
    m_renameTitle = title;
    m_renamePrompt = prompt;
    m_renamed = done;
    m_rename = std::move(rename);
    // This overwrites InputBox, so a replacement has to be set after OfferRename.
    InputBox = party::AskText;
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmRecordEditor::btnEditCodeClick);
}

// autoCode.setting is kept as a pointer and read later by StartAdd and btnAutoCodeClick, so it
// must be non-null and outlive the editor. The box is put in no layout here; the caller places it.
void TfrmRecordEditor::OfferAutoCode(const QString &caption, const TAutoCode &autoCode, QWidget *parent)
{
    btnAutoCode = new QCheckBox(caption, parent ? parent : Body);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    m_autoCode = autoCode;
    // clicked fires for the operator but not for setChecked, which is why StartAdd hands
    // btnAutoCodeClick over as a callback.
    connect(btnAutoCode, &QCheckBox::clicked, this, &TfrmRecordEditor::btnAutoCodeClick);
}

QString TfrmRecordEditor::DrawCode() const
{
    return dm->GetAutoCode(m_autoCode.table, m_autoCode.field, m_autoCode.head);
}

// The tick is read when this is called, not when the result runs. The returned function uses this
// editor and must not outlive it.
std::function<QString()> TfrmRecordEditor::CodeDraw()
{
    if (btnAutoCode && btnAutoCode->isChecked())
        return [this] { return DrawCode(); };
    return {};
}

void TfrmRecordEditor::OfferDefault(const QString &caption)
{
    btnDefault = new QCheckBox(caption, Body);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    BodyLayout->addRow(QString(), btnDefault);
}

void TfrmRecordEditor::LoadFieldCaptions()
{
    if (!m_list.listClass.isEmpty())
        party::CopyGridCaptions(m_list.listClass, m_head->HeadLabels());
}

void TfrmRecordEditor::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    if (btnEditCode)
        btnEditCode->hide();
    if (btnAutoCode)
        btnAutoCode->setEnabled(true);
    edtCode->setEnabled(true);
    // The dialog is not open yet, so isVisible would be false; isVisibleTo tells whether the box
    // will show once it is.
    if (edtCode->isVisibleTo(this))
        edtCode->setFocus();
    // Runs after the code box is enabled, so whatever StartAdd does to that box stands.
    StartAdd();
    LoadFieldCaptions();
    ShowModal();
}

void TfrmRecordEditor::StartAdd()
{
    if (btnAutoCode)
        party::StartAutoCode(*m_autoCode.setting, btnAutoCode, edtCode, edtName, [this] { return DrawCode(); },
                             [this] { btnAutoCodeClick(); });
}

void TfrmRecordEditor::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    if (btnAutoCode)
        btnAutoCode->setEnabled(false);
    // Before the rename shows: a locked code box hands the focus on as the form had it.
    edtCode->setEnabled(CodeInPlace);
    if (btnEditCode)
        btnEditCode->show();
    // Showing the row is guarded as a whole: if any column fails to read, RowUnreadable reports it
    // and the dialog does not open on half-filled fields.
    try {
        db::Query &q = dm->*m_list.query;
        // With the query closed or no current row, the edit ends silently without opening.
        if (!q.isOpen() || q.recNo() < 0)
            return;
        ShowRecord(q);
        ShowRow(*m_head, q);
    } catch (const std::exception &e) {
        RowUnreadable(e);
        return;
    }
    if (edtName && !CodeInPlace)
        edtName->setFocus();
    LoadFieldCaptions();
    ShowModal();
}

void TfrmRecordEditor::RowUnreadable(const std::exception &e)
{
    ErrMsg(ErrorText(e));
}

CheckResult TfrmRecordEditor::CheckRecord(bool)
{
    return {};
}

// The yes/no question comes last, so the operator is not asked to confirm input that a refusal
// would stop anyway.
void TfrmRecordEditor::CheckInput()
{
    const CheckResult r = CheckRecord(FOpt == otAdd);
    if (!r.ok())
        party::Refuse(this, r.message, r.control);
    // A fifth decimal, or a text that is no number, is refused under the caption the dialog shows.
    if (const auto refusal = m_head->TypedNumberRefusal())
        party::Refuse(this, refusal->second, refusal->first->objectName());
    if (!r.confirm.isEmpty() && !AskMsg(r.confirm))
        Abort();
}

bool TfrmRecordEditor::saved(const std::function<QString()> &save,
                             const std::function<QString(const std::exception &)> &failure)
{
    QString key;
    try {
        key = save();
    } catch (const std::exception &e) {
        return party::SaveFailed(failure(e), btnDefault);
    }
    // The rules have written the default setting with the row; the box only goes back.
    if (btnDefault)
        btnDefault->setChecked(false);
    // Reached after a successful store and outside the try, so an error in reloading the list is
    // not reported as a failed save.
    m_lastCode = key.trimmed();
    ReloadList(key);
    return true;
}

bool TfrmRecordEditor::SaveNewRecord()
{
    return saved([this] { return StoreRecord(true); },
                 [](const std::exception &e) { return QStringLiteral("提示：") + ErrorText(e); });
}

bool TfrmRecordEditor::SaveEditRecord()
{
    return saved([this] { return StoreRecord(false); }, [this](const std::exception &e) { return EditFailureText(e); });
}

QString TfrmRecordEditor::EditFailureText(const std::exception &e) const
{
    return QStringLiteral("提示：") + ErrorText(e);
}

void TfrmRecordEditor::ReloadList(const QString &key)
{
    party::ReloadAndLocate(dm->*m_list.query, m_list.keyField, key);
}

void TfrmRecordEditor::btnAutoCodeClick()
{
    party::ToggleAutoCode(btnAutoCode, edtCode, *m_autoCode.setting, m_autoCode.key, [this] { return DrawCode(); });
}

// The rename applies to an existing record, so it does nothing during an add or when no rename was
// offered. LastCode is taken from edtCode afterwards, which relies on the box holding the new key
// by then.
void TfrmRecordEditor::btnEditCodeClick()
{
    if (FOpt != otEdit || !m_rename)
        return;
    if (party::RenameKeyFromBox(InputBox, m_renameTitle, m_renamePrompt, edtCode, m_rename, m_renamed)) {
        m_lastCode = edtCode->text().trimmed();
        close();
    }
}

void TfrmRecordEditor::edtNameChange()
{
    // An editor that sets edtIMCode must set edtName too, as it is read here unchecked.
    if (edtIMCode)
        edtIMCode->setText(GetIMCode(edtName->text()));
}
