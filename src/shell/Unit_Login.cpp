/*
 * Logs an operator in and publishes the result to the rest of the program. The user box fetches
 * the names when it drops down; btnLoginClick then checks the name and password against the
 * database, fills strUserName, strUserCode and strUserPwd, and closes the dialog. The globals
 * change only after a successful check, so a failed attempt leaves them as they were. CanLogin()
 * has to be read after the dialog closes and before it is shown again, because showing resets the
 * flag.
 */
#include "shell/Unit_Login.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "platform/db/Error.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"
#include "shell/LoginLogic.h"
#include "shell/PasswordForm.h"
#include "shell/Unit_GetPassWord.h"
#include "shell/Unit_NetConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginUserBox::TLoginUserBox(QWidget *parent) : QComboBox(parent)
{
    // Editable only so the remembered name can stand in the box before the list was loaded;
    // the text itself cannot be typed into.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
}

void TLoginUserBox::showPopup()
{
    // An unset loader is allowed: the box then opens with the items it already has.
    if (loadItems) {
        const QString text = currentText();
        const QStringList names = loadItems();
        // Rebuilding the list changes the current item several times; listeners must not see these
        // steps as choices made by the operator.
        blockSignals(true);
        clear();
        addItems(names);
        // clear() drops the shown name and filling an empty box selects its first item, so the
        // previous text has to be put back. If it is in the new list its row is selected;
        // otherwise it stays as mere text.
        const int i = findText(text);
        if (i >= 0)
            setCurrentIndex(i);
        else
            setEditText(text);
        blockSignals(false);
    }
    QComboBox::showPopup();
}

bool TLoginUserBox::eventFilter(QObject *watched, QEvent *event)
{
    // Handles keys delivered to the inner line edit itself, which would not pass through
    // keyPressEvent first. Both places must keep the same exception for Tab and Backtab.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
            showPopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TLoginUserBox::keyPressEvent(QKeyEvent *e)
{
    // Tab still moves on; every other key opens the list.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        QComboBox::keyPressEvent(e);
        return;
    }
    e->accept();
    showPopup();
}

// ---------------------------------------------------------------------------------------------

TfrmLogin::TfrmLogin(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint
                   & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    // Enter has its own meaning in some fields here (see eventFilter).
    setEnterMovesFocus(false);

    cmbUserName = new TLoginUserBox(this);
    cmbUserName->setObjectName(QStringLiteral("cmbUserName"));
    // Runs at each drop-down, not now, so creating the dialog does not read the operators.
    cmbUserName->loadItems = [] { return shell::LoginUserNames(dm->fdCon); };
    edtPassWord = shell::NewPasswordEdit(this, "edtPassWord");
    edtPassWord->installEventFilter(this);
    lblTip = new QLabel(QStringLiteral("初次使用密码为空，请直接点击登陆！"), this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setStyleSheet(QStringLiteral("color: red;"));
    // The link target is only a placeholder that makes the text clickable; the handler ignores it.
    lblGetPwd = new QLabel(QStringLiteral("<a href=\"#\">找回密码</a>"), this);
    lblGetPwd->setObjectName(QStringLiteral("lblGetPwd"));
    btnLogin = new QPushButton(QStringLiteral("登 陆(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("退 出(&C)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("操作员"), this), 0, 0);
    grid->addWidget(cmbUserName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密    码"), this), 1, 0);
    grid->addWidget(edtPassWord, 1, 1);
    grid->addWidget(lblGetPwd, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(lblTip);
    lay->addLayout(buttons);

    connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    connect(lblGetPwd, &QLabel::linkActivated, this, [this] { lblGetPwdClick(); });

    // Also run here, so the name is preset even before the first showEvent.
    FormShow();
}

void TfrmLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmLogin::FormShow()
{
    // Reset on each showing, so a success from an earlier use of the same dialog cannot be taken
    // for a new one.
    m_canLogin = false;
    cmbUserName->setEditText(LastLoginUser.trimmed());
    edtPassWord->setFocus();
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtPassWord && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnLogin->click();
            // Consumed, since btnLogin is the default button and the dialog would otherwise press
            // it a second time for the same key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmLogin::btnLoginClick()
{
    const QString name = cmbUserName->currentText().trimmed();
    if (name.isEmpty()) {
        TipMsg(QStringLiteral("操作员名称不能为空。"));
        cmbUserName->showPopup();
        return false;
    }
    // Trimmed before the check and remembered in that form, so " abc " logs in as "abc" and
    // strUserPwd holds "abc".
    const QString password = edtPassWord->text().trimmed();
    // Declared outside the try block because the progress window lives only inside it: the window
    // is gone before a message is shown, and the result is still readable.
    std::optional<QString> code;
    try {
        ProgressWindow progress(QStringLiteral("正在登入系统..."));
        code = shell::CheckLogin(dm->fdCon, name, password);
    } catch (const db::Error &e) {
        ErrMsg(e.operatorText());
        return false;
    }
    // An empty result is a refusal, not a failure; the message does not say whether the name or
    // the password was wrong.
    if (!code) {
        TipMsg(QStringLiteral("操作员或密码不正确。"));
        edtPassWord->selectAll();
        edtPassWord->setFocus();
        return false;
    }
    strUserName = name;
    strUserCode = *code;
    strUserPwd = password;
    m_canLogin = true;
    try {
        ini::IniFile f(sysSetPath(sys::programDir()));
        f.writeString(kSecSysSet, QStringLiteral("LastLoginUser"), name);
    } catch (const std::exception &e) {
        // The login stands; only the preset of the next start is lost.
        ErrMsg(QString::fromUtf8(e.what()));
    }
    accept();
    return true;
}

void TfrmLogin::lblGetPwdClick()
{
    // Its result is not needed: recovery neither logs anyone in nor fills the operator globals, so
    // the operator still has to log in here afterwards.
    TfrmGetPassWord dlg;
    RunModal(dlg);
}

void TfrmLogin::btnExitClick()
{
    m_canLogin = false;
    reject();
}
