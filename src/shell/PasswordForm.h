// What the operator's password dialogs ("找回密码", "修改当前用户密码", the hint question dialog)
// share: the password boxes, the dialog's frame and the check of the new password typed twice.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <initializer_list>
#include <optional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace shell {

// A password box: hidden echo, at most kMaxPasswordLength characters.
QLineEdit *NewPasswordEdit(QWidget *parent, const char *name);

// The dialog's frame: the labelled rows above, the buttons at the bottom right.
void LayOutPasswordDialog(QWidget *dialog, const QList<QPair<QString, QWidget *>> &rows,
                          std::initializer_list<QPushButton *> buttons);

// The new password typed twice: the trimmed first entry when both agree; otherwise a warning,
// the second box selected and focused, and nothing.
std::optional<QString> ConfirmedNewPassword(QLineEdit *pwd, QLineEdit *again);

} // namespace shell
