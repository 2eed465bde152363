// The employee editor TfrmEditEmployee: adds employees with automatic or typed numbers, edits the
// current row of the data module's fdZlEmployee (the number in place, nothing follows it), puts
// the employee in a department and can make the employee the default handler of new bills. The
// rules are EmployeeLogic's.
#pragma once

#include "core/UnitBaseInput.h"
#include "masterdata/EmployeeLogic.h"
#include "masterdata/RecordFields.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TfrmEditEmployee : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    explicit TfrmEditEmployee(QWidget *parent = nullptr);

    void AddRecord() override;
    // ACode is not used: the record is the current row of fdZlEmployee.
    void EditRecord(const QString &ACode) override;
    void CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditRecord() override;

    // The labels take the employee list's column titles when that list is open.
    void LoadFieldCaptions();
    // The default-handler step of both saves: with btnDefault ticked the name becomes the default
    // handler (the logic writes it once the row is stored); the box is cleared after.
    void SaveDefaultEmp();
    masterdata::EmployeeInput Input() const;

    QLineEdit *edtName;
    QComboBox *cbbSex;
    QDateEdit *dDate;
    QComboBox *cbbState;
    QLineEdit *edtClass;
    QLineEdit *edtPhone, *edtAddr;
    QPlainTextEdit *mmNote;
    QLineEdit *edtIMCode;
    QCheckBox *btnAutoCode;
    QCheckBox *btnDefault;
    QLabel *lblName, *lblSex, *lblDate, *lblState, *lblClass, *lblPhone, *lblAddr, *lblNote, *lblIMCode;

public Q_SLOTS:
    void btnAutoCodeClick();
    void edtNameChange();
    void edtClassRightButtonClick();

private:
    QString drawCode();
    QString m_oldCode;   // the number the edited row had when it was loaded
    masterdata::RecordFields<masterdata::EmployeeInput> m_fields{this};
};
