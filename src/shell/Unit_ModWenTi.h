// "修改当前操作员的密码提示问题": the logged-in operator sets a new hint question and answer
// after proving the password and the old question and answer.
#pragma once

#include "core/UnitBaseForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmModWenTi : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmModWenTi(QWidget *parent = nullptr);

    // Shows the operator and the stored question (run at creation).
    void FormShow();
    // "确定(&Y)": true when the new question was stored (the dialog then closes).
    bool btnOKClick();

    QLineEdit *edtUser;
    QLineEdit *edtPwd;
    QComboBox *cmbOldWenTi;
    QLineEdit *edtOldDaan;
    QComboBox *cmbNewWenTi;
    QLineEdit *edtNewDaan;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
