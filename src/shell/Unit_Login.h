// The login dialog "系统登陆": the operator is chosen from the operators in use and proves the
// password; on success the operator globals are set and LastLoginUser is remembered.
#pragma once

#include <QComboBox>
#include "core/UnitBaseForm.h"
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The operator list: a name can only be chosen. Every key opens the list, and the items are
// reloaded from the database each time it drops down.
class TLoginUserBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TLoginUserBox(QWidget *parent = nullptr);
    void showPopup() override;
    std::function<QStringList()> loadItems;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TfrmLogin : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // Whether the last login attempt succeeded.
    bool CanLogin() const { return m_canLogin; }

    // Clears the success flag, presets LastLoginUser and focuses the password (run on show).
    void FormShow();
    // "登 陆(&L)": true when the operator is logged in (the dialog then closes).
    bool btnLoginClick();
    // "找回密码": the recovery dialog, modally.
    void lblGetPwdClick();
    // "退 出(&C)".
    void btnExitClick();

    TLoginUserBox *cmbUserName;
    QLineEdit *edtPassWord;
    QLabel *lblTip;
    QLabel *lblGetPwd;
    QPushButton *btnLogin;
    QPushButton *btnExit;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_canLogin = false;
};
