// The modal dialog that enters a new operator or edits one. Passwords and the hint answer are
// stored only as hashes and never shown back: in edit mode their boxes start empty, and an
// empty entry keeps the stored value.
#pragma once

#include "core/UnitBaseForm.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmEditUser : public TfrmBase
{
    Q_OBJECT
public:
    enum TOpType { otAdd, otEdit };

    // Chooses an employee: returns false when cancelled, else fills code and name. The real
    // employee picker is installed by the start-up code; unset, a plain list of the employees
    // is offered.
    using EmpPickerFn = std::function<bool(QString &empCode, QString &empName)>;
    static EmpPickerFn setEmpPicker(EmpPickerFn fn);

    explicit TfrmEditUser(QWidget *parent = nullptr);

    // Prepare the dialog without showing it (tests call these, then btnSaveClick).
    void PrepareAdd();
    // Fills the dialog from the stored row of the operator; false when there is none.
    bool PrepareEdit(const QString &AUserCode);
    // Prepare and show modally.
    void AddUser();
    void EditUser(const QString &AUserCode);

    // The operator box button.
    void btnSelectEmpClick();
    // "保存(&S)": validates and saves; true when saved (the dialog is accepted).
    bool btnSaveClick();

    static bool IsPasswordChar(QChar c);

    TOpType Opt = otAdd;
    QString FCode;

    QLineEdit *edtUser;
    QPushButton *btnSelectEmp;
    QLineEdit *edtPass1, *edtPass2;
    QComboBox *cbbState;
    QPlainTextEdit *mmNote;
    QComboBox *cbbWenTi;
    QLineEdit *edtDaAn;
    QPushButton *btnSave, *btnExit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool CheckUserInput();
    bool SaveNewUser();
    bool SaveEditUser();
};
