/*
 * Supplies the password dialogs with their input boxes and layout, and turns the two entries of a
 * new password into one accepted value or a warning.
 */
#include "shell/PasswordForm.h"

#include "core/MsgBox.h"
#include "shell/LoginLogic.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

QLineEdit *NewPasswordEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kMaxPasswordLength);
    return e;
}

void LayOutPasswordDialog(QWidget *dialog, const QList<QPair<QString, QWidget *>> &rows,
                          std::initializer_list<QPushButton *> buttons)
{
    // Created without a parent; addLayout below passes ownership to the dialog's main layout. The
    // dialog must not have a layout yet.
    auto *form = new QFormLayout;
    for (const auto &row : rows)
        form->addRow(row.first, row.second);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    for (QPushButton *b : buttons)
        bar->addWidget(b);
    auto *lay = new QVBoxLayout(dialog);
    lay->addLayout(form);
    lay->addLayout(bar);
}

std::optional<QString> ConfirmedNewPassword(QLineEdit *pwd, QLineEdit *again)
{
    // Both entries are trimmed before comparing, so outer blanks make no difference. Two empty
    // entries agree and return an empty string, not nothing, so refusing an empty password is up
    // to the caller.
    const QString newPwd = pwd->text().trimmed();
    if (newPwd != again->text().trimmed()) {
        WarnMsg(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        again->selectAll();
        again->setFocus();
        return std::nullopt;
    }
    return newPwd;
}

} // namespace shell
