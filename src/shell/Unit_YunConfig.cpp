#include "shell/Unit_YunConfig.h"

#include "core/CommonStream.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "core/UnitDm.h"
#include "shell/Unit_NetConfig.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmYunConfig::TfrmYunConfig(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmYunConfig"));
    setWindowTitle(QStringLiteral("云端服务器配置"));
    setModal(true);
    resize(480, 300);

    Label1 = new QLabel(QStringLiteral("请输入沐森软件云端身份验证密匙："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    mmoKey = new QPlainTextEdit(this);
    mmoKey->setObjectName(QStringLiteral("mmoKey"));
    mmoKey->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnSave = new QPushButton(QStringLiteral("保存配置"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(mmoKey, 1);
    lay->addWidget(btnSave, 0, Qt::AlignRight);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

    strAppPath = sys::programDir();
    const ini::IniFile f(sysSetPath(strAppPath));
    mmoKey->setPlainText(f.readString(kSecServercfg, QStringLiteral("UKEY")));
}

bool TfrmYunConfig::btnSaveClick()
{
    if (mmoKey->toPlainText().trimmed().isEmpty()) {
        TipMsg(QStringLiteral("请输入密匙。"));
        return false;
    }
    // A key pasted over several lines is one line of Base64 text.
    QString key = mmoKey->toPlainText();
    key.remove(QLatin1Char('\r'));
    key.remove(QLatin1Char('\n'));
    key = key.trimmed();
    // Every workstation reaches the cloud host's database as its administrator with the password
    // of the key: a key whose password can be guessed is not stored.
    const QStringList items = SplitCloudKey(Base64ToStr(key));
    if (items.size() < 5) {
        WarnMsg(QStringLiteral("云端密匙无效：应至少有5项，实际只有%1项。请核对密匙。").arg(items.size()));
        return false;
    }
    // The key is read as UTF-8 text, as the server takes the password: a key made from another
    // encoding (GBK) carries other characters than the server's password (its bytes that are not
    // UTF-8 decode as U+FFFD).
    if (items.at(4).contains(QChar::ReplacementCharacter)) {
        WarnMsg(QStringLiteral("云端密匙中的服务器密码不是 UTF-8 文字（密匙可能是用 GBK 等其他编码生成的），与服务器上的"
                               "密码不同，不能保存。请向云端服务器的管理员索取用 UTF-8 生成的密匙。"));
        return false;
    }
    if (items.at(4).trimmed().size() < kMinServerPasswordLength) {
        WarnMsg(QStringLiteral("云端密匙中的服务器密码少于 %1 个字符，很容易被猜到，不能保存。"
                               "请向云端服务器的管理员索取密码至少 %1 个字符的密匙。")
                    .arg(kMinServerPasswordLength));
        return false;
    }
    if (ServerPasswordHasLineBreak(items.at(4).trimmed())) {
        WarnMsg(QStringLiteral("云端密匙中的服务器密码有回车或换行符，服务器上设置密码时不接受这样的密码，不能保存。"
                               "请向云端服务器的管理员核对密匙。"));
        return false;
    }
    return SaveServerSettings(*this, [this, &key] {
        ini::IniFile f(sysSetPath(strAppPath));
        f.writeString(kSecServercfg, QStringLiteral("UKEY"), key);
    });
}
