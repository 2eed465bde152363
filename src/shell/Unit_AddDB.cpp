/*
 * Asks for the name and note of a new account set and has it created. A press of the confirm
 * button first checks the name: a refused one gives a warning and leaves the dialog open, an
 * accepted one goes on to creation. After the creation attempt the dialog closes with its accepted
 * result, whatever came of it.
 */
#include "shell/Unit_AddDB.h"

#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "shell/AccountSets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Why a new set cannot have the name.
QString refusal(shell::NewSetNameCheck check)
{
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a new check result is added.
    switch (check) {
    case shell::NewSetNameCheck::Empty:
        return QStringLiteral("请输入账套名称，请使用数字或字母。");
    case shell::NewSetNameCheck::Reserved:
        return QStringLiteral("该名称为系统内置账套，不能使用这个名称，请重新输入。");
    case shell::NewSetNameCheck::Invalid:
        // The name becomes a file name: path separators and the like are refused.
        return QStringLiteral("账套名称不能用作文件名：最多64个字符，不能以“.”开头，"
                              "不能含有 / \\ : * ? \" < > | 等字符，请使用数字或字母。");
    case shell::NewSetNameCheck::Exists:
        return QStringLiteral("该账套文件已存在，请重新输入。");
    case shell::NewSetNameCheck::Ok:
        break;
    }
    // Reached for Ok, which has no refusal text.
    return QString();
}

} // namespace

// The catalogue is kept as a reference, so the connection must outlive the dialog; the folder path
// is copied.
TfrmAddDB::TfrmAddDB(db::Connection &catalogue, const QString &dataDir, QWidget *parent)
    : TfrmBase(parent), m_catalogue(catalogue), m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("frmAddDB"));
    setWindowTitle(QStringLiteral("新建账套"));
    setModal(true);
    resize(400, 260);

    edtDBName = new QLineEdit(this);
    edtDBName->setObjectName(QStringLiteral("edtDBName"));
    mmoNote = new QPlainTextEdit(this);
    mmoNote->setObjectName(QStringLiteral("mmoNote"));
    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("账套名称："), edtDBName);
    form->addRow(QStringLiteral("账套说明："), mmoNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form, 1);
    lay->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmAddDB::btnOKClick()
{
    // Surrounding blanks are dropped once, here, so the check and the creation see the same name:
    // " A1 " is tested and created as "A1".
    const QString name = edtDBName->text().trimmed();
    const shell::NewSetNameCheck check = shell::CheckNewSetName(m_dataDir, name);
    if (check != shell::NewSetNameCheck::Ok) {
        WarnMsg(refusal(check));
        // An empty name is typed in; any other is selected to be typed over.
        if (check == shell::NewSetNameCheck::Empty)
            edtDBName->setFocus();
        else
            edtDBName->selectAll();
        return false;
    }

    // A false result and an exception both end in an error message; only the exception adds its
    // own text.
    try {
        if (shell::CreateAccountSet(m_catalogue, m_dataDir, name, mmoNote->toPlainText()))
            TipMsg(QStringLiteral("建立账套成功。"));
        else
            ErrMsg(QStringLiteral("建立账套失败。"));
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("建立账套失败。") + ExceptionText(e));
    }
    // Runs after failure as well, so the accepted result does not tell the caller that a set was
    // made.
    accept();
    return true;
}
