// The LAN server dialog "服务器配置程序": corrects the Servercfg keys of SysSet.ini after a failed
// connection; what it saves takes effect at the next start. Also the one entry that opens the
// server dialog of a connection mode.
#pragma once

#include "core/UnitBaseForm.h"
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmNetConfig : public TfrmBase
{
    Q_OBJECT
public:
    static constexpr int CompactHeight = 285;
    static constexpr int FullHeight = 446;

    explicit TfrmNetConfig(QWidget *parent = nullptr);

    // Fills the fields from SysSet.ini (the shown defaults for missing keys).
    void FormShow();
    // "保存(&Y)": validates (a password PwdRefusal refuses is not saved: the window shows the
    // password field), writes the four keys, tells the operator and closes; false when nothing
    // was written.
    bool btnSaveClick();
    // "更多(&M)...": toggles between the compact and the full height.
    void btnMoreClick();
    // Why `pwd` cannot be saved as the server password (the first-run value, shorter than
    // kMinServerPasswordLength once trimmed, or holding a line break); empty when it can.
    static QString PwdRefusal(const QString &pwd);
    // Shows lblPwdAdvice with PwdRefusal(pwd) while there is one, else hides it.
    void ShowPwdAdvice(const QString &pwd);

    QLineEdit *edtServerIP;
    QRadioButton *rbLan;
    QLineEdit *edtPort;
    QLineEdit *edtUser;
    QLineEdit *edtPwd;
    // Shown while the password field holds a password "保存" refuses: the first-run server
    // password, which is also the database server's administrator password and known to
    // everybody, or one shorter than kMinServerPasswordLength.
    QLabel *lblPwdAdvice;
    QPushButton *btnSave;
    QPushButton *btnCancel;
    QPushButton *btnMore;
};

// True when the server password `pwd` holds a carriage return or a line feed: the scripts that
// set the server's password take it as one line without a carriage return.
bool ServerPasswordHasLineBreak(const QString &pwd);

// Shows the server dialog of the mode modally and frees it: 929 TfrmNetConfig, 912
// TfrmYunConfig, any other mode nothing. Skipped while the application is terminating.
void ShowServerConfigDialog(int dbType);

// Replaces what ShowServerConfigDialog does (tests record the call instead of a modal window);
// an empty function restores the dialogs. Returns the previous replacement.
using ServerConfigDialogFn = std::function<void(int dbType)>;
ServerConfigDialogFn setServerConfigDialog(ServerConfigDialogFn fn);

// The end of a server dialog's "保存": runs write; a failure is shown and gives false, else the
// operator is told the settings take effect at the next start and the dialog is accepted.
bool SaveServerSettings(QDialog &dlg, const std::function<void()> &write);

// Runs a dialog modally unless the application is terminating; then it closes at once without
// a result (QDialog::Rejected).
int RunModal(QDialog &dlg);
