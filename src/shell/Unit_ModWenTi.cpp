#include "shell/Unit_ModWenTi.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "platform/db/Error.h"
#include "shell/LoginLogic.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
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

QComboBox *questionList(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(shell::PresetHintQuestions());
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
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setMaxLength(shell::kMaxPasswordLength);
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

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前操作员"), edtUser);
    form->addRow(QStringLiteral("操作员密码"), edtPwd);
    form->addRow(QStringLiteral("旧的密码问题"), cmbOldWenTi);
    form->addRow(QStringLiteral("旧的密码答案"), edtOldDaan);
    form->addRow(QStringLiteral("新的密码问题 "), cmbNewWenTi);
    form->addRow(QStringLiteral("新的密码答案"), edtNewDaan);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormShow();
}

void TfrmModWenTi::FormShow()
{
    edtUser->setText(strUserName);
    try {
        if (const auto question = shell::HintQuestion(dm->fdCon, strUserName.trimmed()))
            cmbOldWenTi->setEditText(*question);
    } catch (const std::exception &e) {
        ErrMsg(errorText(e), QStringLiteral("错误提示"));
    }
}

bool TfrmModWenTi::btnOKClick()
{
    const QString user = edtUser->text().trimmed();
    if (user.isEmpty()) {
        WarnMsg(QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"),
                QStringLiteral("系统警告"));
        return false;
    }
    try {
        const bool proven =
            shell::CheckStoredPassword(dm->fdCon, user, edtPwd->text().trimmed())
            && shell::CheckHintAnswer(dm->fdCon, user, cmbOldWenTi->currentText().trimmed(),
                                      edtOldDaan->text().trimmed());
        if (!proven) {
            WarnMsg(QStringLiteral("密码或密码提示问题错误，请重新输入。"), QStringLiteral("系统警告"));
            return false;
        }
        shell::SetUserHint(dm->fdCon, user, cmbNewWenTi->currentText().trimmed(),
                           edtNewDaan->text().trimmed());
    } catch (const std::exception &e) {
        ErrMsg(errorText(e), QStringLiteral("错误提示"));
        return false;
    }
    PlainMsg(QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"), QStringLiteral("友情提示"));
    accept();
    return true;
}
