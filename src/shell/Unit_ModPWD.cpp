/*
 * Changes the password of the operator who is logged in. The name comes from strUserName when the
 * dialog is created, and the old password is compared with strUserPwd in memory instead of being
 * looked up. After the new entry is confirmed it is written to the database first and copied to
 * strUserPwd second, so both must have been filled by a login beforehand.
 */
#include "shell/Unit_ModPWD.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "shell/LoginLogic.h"
#include "shell/PasswordForm.h"

#include <QLineEdit>
#include <QPushButton>

TfrmModPWD::TfrmModPWD(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));
    setModal(true);

    auto pwd = [this](const char *name) { return shell::NewPasswordEdit(this, name); };
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    // Read-only, because the account to change must remain the one whose password is held in
    // strUserPwd.
    edtUser->setReadOnly(true);
    edtOldPwd = pwd("edtOldPwd");
    edtNewPwd = pwd("edtNewPwd");
    edtNewPwd2 = pwd("edtNewPwd2");
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    shell::LayOutPasswordDialog(this,
                                {{QStringLiteral("当前操作员"), edtUser},
                                 {QStringLiteral("旧密码"), edtOldPwd},
                                 {QStringLiteral("输入新密码"), edtNewPwd},
                                 {QStringLiteral("再次输入新密码"), edtNewPwd2}},
                                {btnSave, btnClose});

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    edtUser->setText(strUserName.trimmed());
}

bool TfrmModPWD::btnSaveClick()
{
    const QString user = edtUser->text().trimmed();
    if (user.isEmpty()) {
        WarnMsg(QStringLiteral("当前操作员不能为空。"));
        return false;
    }
    // Both sides are trimmed, so spaces around the entry do not matter: "abc " matches a
    // remembered "abc".
    if (edtOldPwd->text().trimmed() != strUserPwd.trimmed()) {
        WarnMsg(QStringLiteral("旧密码不正确。"));
        edtOldPwd->setFocus();
        return false;
    }
    // No value ends the attempt with the dialog still open, so the operator can correct the
    // entries.
    const std::optional<QString> confirmed = shell::ConfirmedNewPassword(edtNewPwd, edtNewPwd2);
    if (!confirmed)
        return false;
    const QString newPwd = *confirmed;
    try {
        shell::SetUserPassword(dm->fdCon, user, newPwd);
    } catch (const std::exception &e) {
        // Returning here skips the assignment below: when the write fails, strUserPwd keeps the
        // old password and the dialog stays open for another try.
        ErrMsg(QStringLiteral("修改失败，错误信息：") + ExceptionText(e));
        return false;
    }
    // The remembered password follows the change, so the lock screen and a second change in
    // this run expect the new one.
    strUserPwd = newPwd;
    TipMsg(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
    accept();
    return true;
}
