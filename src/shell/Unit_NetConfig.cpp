/*
 * Lets the operator correct the stored LAN server settings and holds the helpers that open and
 * finish the server dialogs. TfrmNetConfig fills its fields from the settings, judges the password
 * while it is typed, and on saving checks address, port, user and password before anything is
 * written. PwdRefusal serves both the advice label and the save, so the two agree.
 * SaveServerSettings receives the writing as a function and handles the messages and the closing.
 * ShowServerConfigDialog picks the dialog by mode, unless a replacement function is set, and opens
 * it through RunModal.
 */
#include "shell/Unit_NetConfig.h"

#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "platform/db/Decimal4.h"
#include "platform/sys/ProgramDir.h"
#include "platform/ui/NumberKeys.h"
#include "shell/Unit_YunConfig.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kWidth = 430;

// A static inside the function is built at first use, so it is ready whatever the order in which
// other static objects are built. It is returned by reference so that setServerConfigDialog can
// assign it; while it is empty the real dialogs are shown.
ServerConfigDialogFn &replacement()
{
    static ServerConfigDialogFn fn;
    return fn;
}

QLabel *label(QWidget *parent, const QString &text, int x, int y, int w = 150)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 22);
    return l;
}

} // namespace

TfrmNetConfig::TfrmNetConfig(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));
    setModal(true);

    // Fixed positions: the full view only grows the window over the fields below the fold.
    auto *hint = label(this, QStringLiteral("请输入服务器端电脑的IP地址或计算机名称"), 24, 20, 380);
    hint->setObjectName(QStringLiteral("lblServerIP"));
    edtServerIP = new QLineEdit(this);
    edtServerIP->setObjectName(QStringLiteral("edtServerIP"));
    edtServerIP->setGeometry(24, 48, 380, 26);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("gbType"));
    box->setGeometry(24, 88, 380, 56);
    rbLan = new QRadioButton(QStringLiteral("局域网服务器"), box);
    rbLan->setObjectName(QStringLiteral("rbLan"));
    rbLan->setGeometry(16, 18, 200, 24);
    // The only choice in the group, checked from the start; btnSaveClick writes nothing unless it
    // is checked.
    rbLan->setChecked(true);

    btnSave = new QPushButton(QStringLiteral("保存(&Y)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setGeometry(24, 170, 110, 32);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(158, 170, 110, 32);
    btnMore = new QPushButton(QStringLiteral("更多(&M)..."), this);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setGeometry(292, 170, 110, 32);

    // From here the fields lie below the compact window: the port field starts at 298, past the
    // height of 285. They are cut off, not hidden. The last one ends at 378 + 26 = 404, inside the
    // full height of 446, and a field added below must fit there too.
    label(this, QStringLiteral("服务器端口号："), 24, 300);
    edtPort = new QLineEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setGeometry(180, 298, 224, 26);
    // Full-width digits from an input method are the digits they stand for; what is no port is
    // refused by name at 保存, never dropped as it is typed.
    ui::FilterNumberKeys(edtPort, ui::NumberSign::Dropped);
    label(this, QStringLiteral("数据库用户名："), 24, 340);
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setGeometry(180, 338, 224, 26);
    label(this, QStringLiteral("SA用户密码："), 24, 380);
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setGeometry(180, 378, 224, 26);
    edtPwd->setEchoMode(QLineEdit::Password);

    // In the compact view too: the operator should not have to open "更多" to learn of it.
    lblPwdAdvice = new QLabel(this);
    lblPwdAdvice->setObjectName(QStringLiteral("lblPwdAdvice"));
    // Ends at 212 + 60 = 272, so it fits above the compact height of 285.
    lblPwdAdvice->setGeometry(24, 212, 380, 60);
    lblPwdAdvice->setWordWrap(true);
    lblPwdAdvice->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblPwdAdvice->hide();

    // A fixed size keeps the operator from dragging the window to a height btnMoreClick does not
    // know.
    setFixedSize(kWidth, CompactHeight);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMore, &QPushButton::clicked, this, [this] { btnMoreClick(); });
    // Fires for a text set by the program as well as for typing.
    connect(edtPwd, &QLineEdit::textChanged, this, [this](const QString &pwd) { ShowPwdAdvice(pwd); });

    // Runs after the connections, so filling the password field already updates the advice.
    FormShow();
}

void TfrmNetConfig::FormShow()
{
    const QString appPath = sys::programDir();
    // Without a stored port this shows the one the connecting code assumes, where the server listens.
    const ServerCfg cfg = LoadServerCfg(appPath);
    edtPort->setText(cfg.ServerPort);
    edtUser->setText(cfg.LoginNetName);
    edtPwd->setText(cfg.PWD);
    // Called directly as well, because textChanged stays silent when the text does not change, as
    // with an empty stored password in the still empty field.
    ShowPwdAdvice(cfg.PWD);
    edtServerIP->setText(cfg.ServerIP);
}

// Only a break inside the password reaches the last test, since trimming removes those at the
// ends. The same trimming makes "  abc  " count as 3 characters.
QString TfrmNetConfig::PwdRefusal(const QString &pwd)
{
    // Measured as the service measures it: trimmed, in the units of QString::size().
    const QString p = pwd.trimmed();
    // Tested first, so this value gets its own explanation even where a later rule would refuse it
    // too.
    if (p == FirstRunServerPassword())
        return QStringLiteral("当前使用的是初次安装时的服务器密码，它也是数据库服务器的管理员密码，很容易被猜到，"
                              "不能保存。请在“更多”中填写服务器上设置的至少 %1 个字符的密码。")
            .arg(kMinServerPasswordLength);
    // The text holds %1 twice, and the one arg call fills both places.
    if (p.size() < kMinServerPasswordLength)
        return QStringLiteral("服务器密码少于 %1 个字符，很容易被猜到，不能保存。请在“更多”中填写服务器上设置的"
                              "至少 %1 个字符的密码。")
            .arg(kMinServerPasswordLength);
    // A password with a line break is never the server's.
    if (ServerPasswordHasLineBreak(p))
        return QStringLiteral("服务器密码中有回车或换行符，服务器上设置密码时不接受这样的密码，不能保存。"
                              "请在“更多”中填写服务器上设置的密码。");
    return {};
}

void TfrmNetConfig::ShowPwdAdvice(const QString &pwd)
{
    const QString refusal = PwdRefusal(pwd);
    lblPwdAdvice->setText(refusal);
    lblPwdAdvice->setVisible(!refusal.isEmpty());
}

// Switches between 285 and 446; at any other height it does nothing. btnSaveClick uses it to
// uncover the password field.
void TfrmNetConfig::btnMoreClick()
{
    if (height() == FullHeight)
        setFixedSize(width(), CompactHeight);
    else if (height() == CompactHeight)
        setFixedSize(width(), FullHeight);
}

// The checks run in a fixed order and stop at the first failure, which warns and puts the cursor
// in the field concerned. Nothing is written until all have passed.
bool TfrmNetConfig::btnSaveClick()
{
    if (!rbLan->isChecked())
        return false;
    if (edtServerIP->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("服务器名或IP地址不能为空。"));
        edtServerIP->setFocus();
        return false;
    }
    if (edtPort->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("请输入服务器端口号。"));
        edtPort->setFocus();
        return false;
    }
    // The text must be a number, whole and in range: 8080 passes, while 80.5, 0 and 65536 are
    // refused. An unreadable text and a fraction both end as an empty port, which is tested before
    // the value is read.
    const auto typed = db::Decimal4::parseTyped(edtPort->text().trimmed());
    const auto port = typed ? typed->whole() : std::nullopt;
    if (!port || *port < 1 || *port > 65535) {
        WarnMsg(QStringLiteral("服务器端口号“%1”无效，请输入 1 到 65535 之间的整数。").arg(edtPort->text().trimmed()));
        edtPort->setFocus();
        return false;
    }
    if (edtUser->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("数据库用户名不能为空。默认为：SYSDBA"));
        edtUser->setFocus();
        return false;
    }
    // The password is the database server's administrator password: one that can be guessed
    // is never stored, the first-run value included.
    if (const QString refusal = PwdRefusal(edtPwd->text()); !refusal.isEmpty()) {
        WarnMsg(refusal);
        // btnMoreClick toggles, so without this test a window already at full height would shrink
        // and cut off the field that gets the focus next.
        if (height() != FullHeight)
            btnMoreClick();
        edtPwd->setFocus();
        return false;
    }
    // Capturing port by reference works because SaveServerSettings runs the function before it
    // returns. The port is written from the checked number, not from the typed text.
    return SaveServerSettings(*this, [this, &port] {
        SaveServerCfg(sys::programDir(), edtServerIP->text(), QString::number(*port),
                      edtUser->text(), edtPwd->text());
    });
}

bool ServerPasswordHasLineBreak(const QString &pwd)
{
    return pwd.contains(QLatin1Char('\r')) || pwd.contains(QLatin1Char('\n'));
}

// The write function reports failure by throwing. The dialog then stays open with its entries, so
// the operator can try again.
bool SaveServerSettings(QDialog &dlg, const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::exception &e) {
        ErrMsg(QString::fromUtf8(e.what()));
        return false;
    }
    TipMsg(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    dlg.accept();
    return true;
}

// The check comes before exec, so no new modal loop starts while the program is ending. To the
// caller this looks like a cancelled dialog and needs no case of its own.
int RunModal(QDialog &dlg)
{
    if (TerminateRequested())
        return QDialog::Rejected;
    return dlg.exec();
}

// The old function is moved out before the new one is stored. Passing the returned one back in
// later restores the earlier state.
ServerConfigDialogFn setServerConfigDialog(ServerConfigDialogFn fn)
{
    ServerConfigDialogFn previous = std::move(replacement());
    replacement() = std::move(fn);
    return previous;
}

void ShowServerConfigDialog(int dbType)
{
    // A replacement receives every mode, including those for which no dialog exists below.
    if (replacement()) {
        replacement()(dbType);
        return;
    }
    if (dbType == kDBTypeNet) {
        // Lives on the stack without a parent, so it is destroyed when the block ends, however it
        // was closed.
        TfrmNetConfig dlg;
        RunModal(dlg);
    } else if (dbType == kDBTypeCloud) {
        TfrmYunConfig dlg;
        RunModal(dlg);
    }
}
