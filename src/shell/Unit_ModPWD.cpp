#include "shell/Unit_ModPWD.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "platform/db/Error.h"
#include "shell/LoginLogic.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModPWD::TfrmModPWD(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));
    setModal(true);

    auto pwd = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(shell::kMaxPasswordLength);
        return e;
    };
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setReadOnly(true);
    edtOldPwd = pwd("edtOldPwd");
    edtNewPwd = pwd("edtNewPwd");
    edtNewPwd2 = pwd("edtNewPwd2");
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前操作员"), edtUser);
    form->addRow(QStringLiteral("旧密码"), edtOldPwd);
    form->addRow(QStringLiteral("输入新密码"), edtNewPwd);
    form->addRow(QStringLiteral("再次输入新密码"), edtNewPwd2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    edtUser->setText(strUserName.trimmed());
}

bool TfrmModPWD::btnSaveClick()
{
    const QString user = edtUser->text().trimmed();
    if (user.isEmpty()) {
        WarnMsg(QStringLiteral("当前操作员不能为空。"), QStringLiteral("系统警告"));
        return false;
    }
    if (edtOldPwd->text().trimmed() != strUserPwd.trimmed()) {
        WarnMsg(QStringLiteral("旧密码不正确。"), QStringLiteral("系统警告"));
        edtOldPwd->setFocus();
        return false;
    }
    const QString newPwd = edtNewPwd->text().trimmed();
    if (newPwd != edtNewPwd2->text().trimmed()) {
        WarnMsg(QStringLiteral("两次输入的新密码不一致，请重新输入。"), QStringLiteral("系统警告"));
        edtNewPwd2->selectAll();
        edtNewPwd2->setFocus();
        return false;
    }
    try {
        shell::SetUserPassword(dm->fdCon, user, newPwd);
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::Error *>(&e);
        ErrMsg(QStringLiteral("修改失败，错误信息：") + (dbe ? dbe->message() : QString::fromUtf8(e.what())),
               QStringLiteral("错误提示"));
        return false;
    }
    // The remembered password follows the change, so the lock screen and a second change in
    // this run expect the new one.
    strUserPwd = newPwd;
    TipMsg(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"), QStringLiteral("友情提示"));
    accept();
    return true;
}
