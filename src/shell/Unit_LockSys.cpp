/*
 * Keeps the program locked behind a modal window until the password matches strUserPwd or the
 * operator chooses to exit. m_canClose is the single gate: closeEvent, keyPressEvent and done
 * refuse with a warning while it is false. Only a successful unlock or a confirmed exit sets it,
 * and both must do so before calling accept() or reject(), since these end up in done().
 */
#include "shell/Unit_LockSys.h"

#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "shell/LoginLogic.h"
#include "shell/PasswordForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLockSys::TfrmLockSys(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmLockSys"));
    setWindowTitle(QStringLiteral("系统锁定"));
    // No title-bar buttons; application-modal so no other window can be used meanwhile.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);

    edtPwd = shell::NewPasswordEdit(this, "edtPwd");
    btnUnlock = new QPushButton(QStringLiteral("解锁"), this);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    btnUnlock->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("退出系统"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUnlock);
    buttons->addWidget(btnExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("系统已锁定，请输入密码："), this));
    lay->addWidget(edtPwd);
    lay->addLayout(buttons);

    connect(btnUnlock, &QPushButton::clicked, this, [this] { btnUnlockClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
}

bool TfrmLockSys::btnUnlockClick()
{
    // Compared with the password remembered in memory, which login and password change keep
    // current; no connection is passed, so the lock does not query the account set.
    if (shell::LockPasswordMatches(edtPwd->text(), strUserPwd)) {
        m_canClose = true;
        accept();
        return true;
    }
    WarnMsg(QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
    edtPwd->setFocus();
    edtPwd->selectAll();
    return false;
}

bool TfrmLockSys::btnExitClick()
{
    if (!AskMsg(QStringLiteral("退出系统吗？")))
        return false;
    // Guarded because the window may exist without a data module; the exit must work then as well.
    if (dm)
        dm->fdCon.close();
    m_canClose = true;
    reject();
    RequestTerminate();
    // The main loop ends once this window's own loop has returned; the main window closes
    // without the exit dialog and without a backup.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
    return true;
}

void TfrmLockSys::closeEvent(QCloseEvent *e)
{
    if (m_canClose) {
        QDialog::closeEvent(e);
        return;
    }
    // Refused here without reaching done(), so one attempt to close gives one warning.
    e->ignore();
    WarnMsg(QStringLiteral("请输入正确的密码解锁。"));
}

void TfrmLockSys::keyPressEvent(QKeyEvent *e)
{
    // Escape would close a dialog; here it is one more refused attempt.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        WarnMsg(QStringLiteral("请输入正确的密码解锁。"));
        return;
    }
    TfrmBase::keyPressEvent(e);
}

void TfrmLockSys::done(int r)
{
    // The last barrier: accept() and reject() both come through here, whoever calls them.
    // Returning without QDialog::done leaves the window visible and its modal loop running.
    if (!m_canClose) {
        WarnMsg(QStringLiteral("请输入正确的密码解锁。"));
        return;
    }
    QDialog::done(r);
}
