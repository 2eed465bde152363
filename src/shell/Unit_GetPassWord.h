// "找回密码": an operator who answers the hint question correctly sets a new password. Stored
// passwords are hashes, so the old one cannot be shown.
#pragma once

#include "core/UnitBaseForm.h"

class QLineEdit;
class QPushButton;

class TfrmGetPassWord : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmGetPassWord(QWidget *parent = nullptr);

    // Leaving the name field: shows the operator's hint question.
    void edtUserNameExit();
    // "提交(&Y)": true when the new password was stored.
    bool btnOKClick();

    QLineEdit *edtUserName;
    QLineEdit *edtWenTi;
    QLineEdit *edtDaan;
    QLineEdit *edtNewPwd;
    QLineEdit *edtNewPwd2;
    QPushButton *btnOK;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
