/*
 * Lets an operator set a new password by answering the hint question stored for the name. Leaving
 * the name field, or pressing Enter in it, looks up the question; submitting checks that the
 * fields are filled, has the question and answer verified, and only then writes the password. Both
 * steps use the connection in dm, so dm must be set before the dialog is used. A successful submit
 * does not close the dialog.
 */
#include "shell/Unit_GetPassWord.h"

#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "shell/LoginLogic.h"
#include "shell/PasswordForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TfrmGetPassWord::TfrmGetPassWord(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmGetPassWord"));
    setWindowTitle(QStringLiteral("找回密码"));
    setModal(true);
    // Enter has its own meaning in some fields here (see eventFilter).
    setEnterMovesFocus(false);

    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    // Stays editable: the text standing here on submit is what gets checked, whether it was looked
    // up or typed.
    edtWenTi = new QLineEdit(this);
    edtWenTi->setObjectName(QStringLiteral("edtWenTi"));
    edtDaan = new QLineEdit(this);
    edtDaan->setObjectName(QStringLiteral("edtDaan"));
    edtNewPwd = shell::NewPasswordEdit(this, "edtNewPwd");
    edtNewPwd2 = shell::NewPasswordEdit(this, "edtNewPwd2");
    btnOK = new QPushButton(QStringLiteral("提交(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    shell::LayOutPasswordDialog(this,
                                {{QStringLiteral("操作员名称"), edtUserName},
                                 {QStringLiteral("密码提示问题"), edtWenTi},
                                 {QStringLiteral("密码提示答案"), edtDaan},
                                 {QStringLiteral("输入新密码"), edtNewPwd},
                                 {QStringLiteral("再次输入新密码"), edtNewPwd2}},
                                {btnOK, btnClose});

    // The question and the first new-password field are left out on purpose: the last branch of
    // eventFilter submits for any watched field it does not name.
    for (QLineEdit *e : {edtUserName, edtDaan, edtNewPwd2})
        e->installEventFilter(this);
    connect(edtUserName, &QLineEdit::editingFinished, this, [this] { edtUserNameExit(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmGetPassWord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtUserName) {
                // The filter swallows this key, so the line edit cannot emit editingFinished for
                // it. The lookup is therefore called directly, before the focus jumps past the
                // question to the answer.
                edtUserNameExit();
                edtDaan->setFocus();
            } else if (watched == edtDaan) {
                // The new password comes next; Enter never submits it unset.
                edtNewPwd->setFocus();
            } else {
                // Only edtNewPwd2 gets here. Going through click() makes Enter and the mouse run
                // the same btnOKClick.
                btnOK->click();
            }
            // Consumed, so the dialog does not also press a default button for the same key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGetPassWord::edtUserNameExit()
{
    const QString name = edtUserName->text().trimmed();
    if (name.isEmpty())
        return;
    try {
        // Without a result the question field keeps its present text, and the operator can still
        // type one.
        if (const auto question = shell::HintQuestion(dm->fdCon, name))
            edtWenTi->setText(*question);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

bool TfrmGetPassWord::btnOKClick()
{
    const QString name = edtUserName->text().trimmed();
    const QString question = edtWenTi->text().trimmed();
    const QString answer = edtDaan->text().trimmed();
    if (name.isEmpty()) {
        WarnMsg(QStringLiteral("请输入操作员。"));
        edtUserName->setFocus();
        return false;
    }
    if (question.isEmpty()) {
        WarnMsg(QStringLiteral("请输入密码提示问题。"));
        edtWenTi->setFocus();
        return false;
    }
    if (answer.isEmpty()) {
        WarnMsg(QStringLiteral("请输入密码提示答案。"));
        edtDaan->setFocus();
        return false;
    }
    // No value means the two entries did not yield a usable new password; the submit stops before
    // the database is touched.
    const std::optional<QString> confirmed = shell::ConfirmedNewPassword(edtNewPwd, edtNewPwd2);
    if (!confirmed)
        return false;
    const QString newPwd = *confirmed;
    try {
        // Must come before the write, as it is the only proof of identity here. A refusal is a
        // plain warning that does not tell which entry was wrong, while a database failure arrives
        // as an exception and is reported below.
        if (!shell::CheckHintAnswer(dm->fdCon, name, question, answer)) {
            WarnMsg(QStringLiteral("密码找回失败，请正确填入您的信息。"));
            return false;
        }
        shell::SetUserPassword(dm->fdCon, name, newPwd);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("找回失败：") + ExceptionText(e));
        return false;
    }
    TipMsg(QStringLiteral("恭喜您！密码已找回成功，请记住新密码。"));
    return true;
}
