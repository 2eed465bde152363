// What the master-data record editors (goods, partner, employee, warehouse, settlement account)
// share: the record is the current row of the list's query in the data module; an add starts with
// the code box open (or drawn, with the automatic code on), an edit with it locked beside the
// rename button; the labels take the open list's column titles; a save reports a failure with
// "系统警告" and leaves the dialog open, and a successful one puts the saved record in front of the
// operator in the list. The save flow itself (messages, "继续录入", closing) is the base's.
//
// A concrete editor builds its widgets, declares its fields on Fields(), offers a rename or an
// automatic code where it has one, and says how its rules check and store the input.
#pragma once

#include "core/UnitBaseInput.h"
#include "masterdata/MasterDataCommon.h"
#include "masterdata/RecordFields.h"

#include <QString>
#include <exception>
#include <functional>

class QCheckBox;
class Tdm;

namespace db {
class DataSet;
class Query;
}

// The list a record editor edits: its tab class (whose column titles caption the labels; empty
// when the editor captions them itself), its query in the data module and the key column a saved
// record is found by.
struct TRecordList
{
    QString listClass;
    db::Query Tdm::*query;
    QString keyField;
};

class TfrmRecordEditor : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    void AddRecord() override;
    // ACode is not used: the record is the current row of the list's query; without one nothing
    // is shown.
    void EditRecord(const QString &ACode) override;
    // The rules' refusal (focus on its control), a fifth decimal, then the rules' question.
    void CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditRecord() override;

    // The labels take the list's column titles when that list is open.
    void LoadFieldCaptions();
    // The key of the record saved or renamed last in this editor; empty when none was.
    QString LastCode() const { return m_lastCode; }

    // The widgets an editor may have (null where it has none).
    QLineEdit *edtName = nullptr;       // takes the focus when an edit locks the code
    QLineEdit *edtIMCode = nullptr;     // the pinyin of the name, kept in step with it
    QCheckBox *btnAutoCode = nullptr;   // see OfferAutoCode
    QPushButton *btnEditCode = nullptr; // see OfferRename
    QCheckBox *btnDefault = nullptr;    // see OfferDefault

    // The rename's input box (title, prompt); empty when cancelled. Tests replace it.
    std::function<QString(const QString &title, const QString &prompt)> InputBox;

public Q_SLOTS:
    void btnAutoCodeClick();
    void btnEditCodeClick();
    void edtNameChange();

protected:
    TfrmRecordEditor(const TRecordList &list, QWidget *parent);

    HeadFields &Fields() const { return *m_head; }
    // The code is edited in place; otherwise an edit locks it (and the rename changes it).
    bool CodeInPlace = false;

    // The rename button ("修改编码" ...), shown only while editing, and its step: the new key from
    // InputBox(title, prompt), rename(old, new) through the rules, then done is told and the
    // editor closes.
    void OfferRename(const QString &caption, const QString &title, const QString &prompt, const QString &done,
                     std::function<bool(const QString &, const QString &)> rename);
    // The automatic-code box (on parent, by default the body): its choice kept in setting and under key in the system settings; a
    // code is drawn as "<head><number>" over field of table.
    struct TAutoCode
    {
        int *setting;
        QString key, table, field, head;
    };
    void OfferAutoCode(const QString &caption, const TAutoCode &autoCode, QWidget *parent = nullptr);
    QString DrawCode() const;
    // The drawing of a new record's code while the automatic code is ticked; empty otherwise.
    std::function<QString()> CodeDraw();
    // The box that makes the record the default of new bills, on a row of its own: the rules
    // write the setting with the row, and the box is cleared after every save, failed or not.
    void OfferDefault(const QString &caption);

    // The editor's own steps of an add, after the code box is opened; by default the automatic
    // code starts.
    virtual void StartAdd();
    // The editor's own steps before the current row is shown in the fields.
    virtual void ShowRecord(const db::DataSet &row) {}
    // A row that cannot be read: shown here by default.
    virtual void RowUnreadable(const std::exception &e);
    // The rules' check of the input; an editor that checks in its own way overrides CheckInput.
    virtual masterdata::CheckResult CheckRecord(bool adding);
    // The rules' insert (adding) or update of the input as typed; returns the key the list shows.
    virtual QString StoreRecord(bool adding) = 0;
    // The warning of a failed update.
    virtual QString EditFailureText(const std::exception &e) const;
    // Puts the saved record in front of the operator: the open list is run again on it.
    virtual void ReloadList(const QString &key);

private:
    bool saved(const std::function<QString()> &save, const std::function<QString(const std::exception &)> &failure);

    TRecordList m_list;
    HeadFields *m_head;
    TAutoCode m_autoCode{};
    QString m_renameTitle, m_renamePrompt, m_renamed;
    std::function<bool(const QString &, const QString &)> m_rename;
    QString m_lastCode;
};
