/*
 * Replaces the hint question and answer that password recovery relies on. FormShow fills in the
 * operator and the stored question at creation; btnOKClick then demands the password and the old
 * question with its answer, both checked against the database, before it writes the new pair. The
 * steps share the connection in dm and the name in strUserName, so a login must have come first.
 */
#include "shell/Unit_ModWenTi.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "shell/LoginLogic.h"
#include "shell/PasswordForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds a box offering the preset questions while still accepting free wording. NoInsert keeps
// typed text out of the list; it is read back through currentText() all the same.
QComboBox *questionList(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(shell::PresetHintQuestions());
    // Filling the box selects its first entry; clearing the text makes it start blank, so a preset
    // is not submitted without having been chosen.
    c->setEditText(QString());
    return c;
}

} // namespace

TfrmModWenTi::TfrmModWenTi(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));
    setModal(true);

    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setReadOnly(true);
    edtPwd = shell::NewPasswordEdit(this, "edtPwd");
    cmbOldWenTi = questionList(this, "cmbOldWenTi");
    edtOldDaan = new QLineEdit(this);
    edtOldDaan->setObjectName(QStringLiteral("edtOldDaan"));
    cmbNewWenTi = questionList(this, "cmbNewWenTi");
    edtNewDaan = new QLineEdit(this);
    edtNewDaan->setObjectName(QStringLiteral("edtNewDaan"));
    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    shell::LayOutPasswordDialog(this,
                                {{QStringLiteral("当前操作员"), edtUser},
                                 {QStringLiteral("操作员密码"), edtPwd},
                                 {QStringLiteral("旧的密码问题"), cmbOldWenTi},
                                 {QStringLiteral("旧的密码答案"), edtOldDaan},
                                 {QStringLiteral("新的密码问题 "), cmbNewWenTi},
                                 {QStringLiteral("新的密码答案"), edtNewDaan}},
                                {btnOK, btnCancel});

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Has to come last, because it writes into the fields created above.
    FormShow();
}

void TfrmModWenTi::FormShow()
{
    edtUser->setText(strUserName);
    try {
        // Saves the operator from retyping the old question. When none is found or the query
        // fails, the box stays blank, the dialog remains usable and the question can be entered by
        // hand.
        if (const auto question = shell::HintQuestion(dm->fdCon, strUserName.trimmed()))
            cmbOldWenTi->setEditText(*question);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

bool TfrmModWenTi::btnOKClick()
{
    const QString user = edtUser->text().trimmed();
    if (user.isEmpty()) {
        WarnMsg(QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"));
        return false;
    }
    try {
        // The password is checked first, and a wrong one ends the test without looking at the hint
        // answer. One shared warning covers both cases, so it does not reveal which part failed.
        const bool proven =
            shell::CheckStoredPassword(dm->fdCon, user, edtPwd->text().trimmed())
            && shell::CheckHintAnswer(dm->fdCon, user, cmbOldWenTi->currentText().trimmed(),
                                      edtOldDaan->text().trimmed());
        if (!proven) {
            WarnMsg(QStringLiteral("密码或密码提示问题错误，请重新输入。"));
            return false;
        }
        // Reached only with both proofs given. An exception here or in the checks keeps the dialog
        // open with its entries, and the success message is not shown.
        shell::SetUserHint(dm->fdCon, user, cmbNewWenTi->currentText().trimmed(),
                           edtNewDaan->text().trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return false;
    }
    PlainMsg(QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"));
    accept();
    return true;
}
