// The employee editor TfrmEditEmployee: adds employees with automatic or typed numbers, edits the
// current row of the data module's fdZlEmployee (the number in place, nothing follows it), puts
// the employee in a department and can make the employee the default handler of new bills. The
// rules are EmployeeLogic's.
#pragma once

#include "masterdata/EmployeeLogic.h"
#include "masterdata/RecordEditor.h"

class QDateEdit;
class QPlainTextEdit;

class TfrmEditEmployee : public TfrmRecordEditor
{
    Q_OBJECT
public:
    explicit TfrmEditEmployee(QWidget *parent = nullptr);

    masterdata::EmployeeInput Input() const;

    QComboBox *cbbSex;
    QDateEdit *dDate;
    QComboBox *cbbState;
    QLineEdit *edtClass;
    QLineEdit *edtPhone, *edtAddr;
    QPlainTextEdit *mmNote;
    QLabel *lblName, *lblSex, *lblDate, *lblState, *lblClass, *lblPhone, *lblAddr, *lblNote, *lblIMCode;

public Q_SLOTS:
    void edtClassRightButtonClick();

protected:
    void StartAdd() override;
    void ShowRecord(const db::DataSet &row) override;
    masterdata::CheckResult CheckRecord(bool adding) override;
    QString StoreRecord(bool adding) override;
    QString EditFailureText(const std::exception &e) const override;

private:
    QString m_oldCode;   // the number the edited row had when it was loaded
    masterdata::RecordFields<masterdata::EmployeeInput> m_fields{Fields()};
};
