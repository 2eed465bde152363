// "系统锁定": covers the program until the logged-in operator types the login password again,
// or ends the program.
#pragma once

#include "core/UnitBaseForm.h"

class QLineEdit;
class QPushButton;

class TfrmLockSys : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLockSys(QWidget *parent = nullptr);

    // "解锁": true when the password was right (the window then closes).
    bool btnUnlockClick();
    // "退出系统": after the question, disconnects the account set, closes and ends the program.
    bool btnExitClick();

    QLineEdit *edtPwd;
    QPushButton *btnUnlock;
    QPushButton *btnExit;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    bool m_canClose = false;
};
