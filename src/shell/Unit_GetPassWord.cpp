#include "shell/Unit_GetPassWord.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "platform/db/Error.h"
#include "shell/LoginLogic.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString errorText(const std::exception &e)
{
    if (const auto *dbe = dynamic_cast<const db::Error *>(&e))
        return dbe->message();
    return QString::fromUtf8(e.what());
}

QLineEdit *passwordEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(shell::kMaxPasswordLength);
    return e;
}

} // namespace

TfrmGetPassWord::TfrmGetPassWord(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmGetPassWord"));
    setWindowTitle(QStringLiteral("找回密码"));
    setModal(true);
    // Enter has its own meaning in some fields here (see eventFilter).
    setEnterMovesFocus(false);

    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtWenTi = new QLineEdit(this);
    edtWenTi->setObjectName(QStringLiteral("edtWenTi"));
    edtDaan = new QLineEdit(this);
    edtDaan->setObjectName(QStringLiteral("edtDaan"));
    edtNewPwd = passwordEdit(this, "edtNewPwd");
    edtNewPwd2 = passwordEdit(this, "edtNewPwd2");
    btnOK = new QPushButton(QStringLiteral("提交(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员名称"), edtUserName);
    form->addRow(QStringLiteral("密码提示问题"), edtWenTi);
    form->addRow(QStringLiteral("密码提示答案"), edtDaan);
    form->addRow(QStringLiteral("输入新密码"), edtNewPwd);
    form->addRow(QStringLiteral("再次输入新密码"), edtNewPwd2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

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
                edtUserNameExit();
                edtDaan->setFocus();
            } else if (watched == edtDaan) {
                // The new password comes next; Enter never submits it unset.
                edtNewPwd->setFocus();
            } else {
                btnOK->click();
            }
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
        if (const auto question = shell::HintQuestion(dm->fdCon, name))
            edtWenTi->setText(*question);
    } catch (const std::exception &e) {
        ErrMsg(errorText(e), QStringLiteral("错误提示"));
    }
}

bool TfrmGetPassWord::btnOKClick()
{
    const QString name = edtUserName->text().trimmed();
    const QString question = edtWenTi->text().trimmed();
    const QString answer = edtDaan->text().trimmed();
    if (name.isEmpty()) {
        WarnMsg(QStringLiteral("请输入操作员。"), QStringLiteral("系统警告"));
        edtUserName->setFocus();
        return false;
    }
    if (question.isEmpty()) {
        WarnMsg(QStringLiteral("请输入密码提示问题。"), QStringLiteral("系统警告"));
        edtWenTi->setFocus();
        return false;
    }
    if (answer.isEmpty()) {
        WarnMsg(QStringLiteral("请输入密码提示答案。"), QStringLiteral("系统警告"));
        edtDaan->setFocus();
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
        if (!shell::CheckHintAnswer(dm->fdCon, name, question, answer)) {
            WarnMsg(QStringLiteral("密码找回失败，请正确填入您的信息。"), QStringLiteral("系统警告"));
            return false;
        }
        shell::SetUserPassword(dm->fdCon, name, newPwd);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("找回失败：") + errorText(e), QStringLiteral("错误提示"));
        return false;
    }
    TipMsg(QStringLiteral("恭喜您！密码已找回成功，请记住新密码。"), QStringLiteral("友情提示"));
    return true;
}
