// "修改当前用户密码": the logged-in operator changes the own password.
#pragma once

#include "core/UnitBaseForm.h"

class QLineEdit;
class QPushButton;

class TfrmModPWD : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmModPWD(QWidget *parent = nullptr);

    // "保存(&S)": true when the new password was stored (the dialog then closes).
    bool btnSaveClick();

    QLineEdit *edtUser;
    QLineEdit *edtOldPwd;
    QLineEdit *edtNewPwd;
    QLineEdit *edtNewPwd2;
    QPushButton *btnSave;
    QPushButton *btnClose;
};
