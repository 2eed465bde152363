// The LAN server dialog and the cloud key dialog: what they show and what they write.
#include "StartupFixture.h"

#include "core/CommonStream.h"
#include "core/SysSet.h"
#include "shell/Unit_NetConfig.h"
#include "shell/Unit_YunConfig.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class ServerConfigTest : public StartupTest {};

TEST_F(ServerConfigTest, NetConfigDefaultsAndSave)
{
    TfrmNetConfig frm;
    EXPECT_EQ(frm.windowTitle(), "服务器配置程序");
    EXPECT_EQ(frm.edtServerIP->text(), "127.0.0.1");
    EXPECT_EQ(frm.edtPort->text(), "9291");
    EXPECT_EQ(frm.edtUser->text(), "SYSDBA");
    EXPECT_EQ(frm.edtPwd->text(), "847");
    EXPECT_EQ(frm.edtPwd->echoMode(), QLineEdit::Password);
    // The first-run password is easily guessed: the dialog says so, also in the compact view.
    QLabel *advice = frm.findChild<QLabel *>("lblPwdAdvice");
    ASSERT_NE(advice, nullptr);
    EXPECT_FALSE(advice->isHidden());
    EXPECT_LT(advice->geometry().bottom(), TfrmNetConfig::CompactHeight);
    EXPECT_TRUE(advice->text().contains("密码"));

    EXPECT_EQ(frm.height(), TfrmNetConfig::CompactHeight);
    frm.btnMoreClick();
    EXPECT_EQ(frm.height(), TfrmNetConfig::FullHeight);
    frm.btnMoreClick();
    EXPECT_EQ(frm.height(), TfrmNetConfig::CompactHeight);

    // A password shorter than 12 characters (trimmed): the dialog says it will not be saved.
    frm.edtPwd->setText(" 秘密123456789 ");
    EXPECT_FALSE(advice->isHidden());
    EXPECT_TRUE(advice->text().contains("12 个字符")) << advice->text().toStdString();
    EXPECT_TRUE(advice->text().contains("不能保存"));
    EXPECT_LT(advice->geometry().bottom(), TfrmNetConfig::CompactHeight);

    frm.edtServerIP->setText(" srv01 ");
    frm.edtPwd->setText(" 秘密1234567890 ");
    EXPECT_TRUE(advice->isHidden());
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "服务器配置信息保存成功，请重新启动本软件。");
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_EQ(readIni("Servercfg", "ServerIP"), "srv01");
    EXPECT_EQ(readIni("Servercfg", "ServerPort"), "9291");
    EXPECT_EQ(readIni("Servercfg", "LoginNetName"), "SYSDBA");
    EXPECT_NE(readIni("Servercfg", "PWD"), "秘密1234567890");   // stored as Base64
    const ServerCfg cfg = LoadServerCfg(app->path());
    EXPECT_EQ(cfg.PWD, "秘密1234567890");
    EXPECT_EQ(cfg.ServerPort, "9291");

    // The saved password is shown again, without advice; the first-run password has its own.
    TfrmNetConfig again;
    EXPECT_EQ(again.edtServerIP->text(), "srv01");
    EXPECT_EQ(again.edtPwd->text(), "秘密1234567890");
    EXPECT_TRUE(again.lblPwdAdvice->isHidden());
    again.edtPwd->setText("847");
    EXPECT_FALSE(again.lblPwdAdvice->isHidden());
    EXPECT_TRUE(again.lblPwdAdvice->text().startsWith("当前使用的是初次安装时的服务器密码"));
}

// The password is the database server's administrator password: the first-run value, an empty
// one and any shorter than 12 characters once trimmed are not saved, nor one with a line break,
// which the server's scripts never set; the window shows the password field with the reason.
TEST_F(ServerConfigTest, NetConfigRefusesGuessablePasswords)
{
    const struct { QString pwd; const char *reason; } cases[] = {
        {"847", "当前使用的是初次安装时的服务器密码"},
        {" 847 ", "当前使用的是初次安装时的服务器密码"},
        {"", "服务器密码少于 12 个字符"},
        {"            ", "服务器密码少于 12 个字符"},
        {"abcdefghijk", "服务器密码少于 12 个字符"},
        {"  秘密123456789  ", "服务器密码少于 12 个字符"},
        {"服务器密码很长\r很长的口令", "服务器密码中有回车或换行符"},
        {"服务器密码很长\n很长的口令", "服务器密码中有回车或换行符"},
    };
    for (const auto &c : cases) {
        TfrmNetConfig frm;
        frm.edtServerIP->setText("srv01");
        frm.edtPwd->setText(c.pwd);
        ASSERT_EQ(frm.edtPwd->text(), c.pwd);
        msgs->clear();
        EXPECT_FALSE(frm.btnSaveClick()) << c.pwd.toStdString();
        ASSERT_EQ(msgs->count(), 1) << c.pwd.toStdString();
        EXPECT_EQ(msgs->last().title, "系统警告");
        EXPECT_TRUE(msgs->last().msg.startsWith(c.reason)) << msgs->last().msg.toStdString();
        EXPECT_EQ(msgs->last().msg, frm.lblPwdAdvice->text());
        EXPECT_EQ(frm.height(), TfrmNetConfig::FullHeight);
        EXPECT_EQ(frm.focusWidget(), frm.edtPwd);
    }
    EXPECT_FALSE(QFileInfo::exists(app->path() + "SysSet.ini"));
}

TEST_F(ServerConfigTest, NetConfigRefusesEmptyFields)
{
    const struct { const char *field; QString msg; } cases[] = {
        {"ip", "服务器名或IP地址不能为空。"},
        {"port", "请输入服务器端口号。"},
        {"user", "数据库用户名不能为空。默认为：SYSDBA"},
    };
    for (const auto &c : cases) {
        TfrmNetConfig frm;   // compact view: the hidden fields are checked all the same
        QLineEdit *e = QString(c.field) == "ip" ? frm.edtServerIP
                     : QString(c.field) == "port" ? frm.edtPort : frm.edtUser;
        e->setText("  ");
        EXPECT_FALSE(frm.btnSaveClick());
        EXPECT_EQ(msgs->last().msg, c.msg);
        EXPECT_EQ(msgs->last().title, "系统警告");
    }
    EXPECT_FALSE(QFileInfo::exists(app->path() + "SysSet.ini"));
}

// The port box takes the digits an input method gives (full-width included) and refuses by name,
// at 保存, what is no port; it never drops a key in silence.
TEST_F(ServerConfigTest, NetConfigPortTakesTypedDigitsAndRefusesWhatIsNoPort)
{
    struct Case { QStringList commits; QString shown; QString stored; };   // stored empty: refused
    const Case cases[] = {
        {{"９２９１"}, "9291", "9291"},
        {{"9", "2", "９", "1"}, "9291", "9291"},
        {{"3", "0", "5", "0"}, "3050", "3050"},
        {{"9291", "。", "5"}, "9291.5", ""},
        {{"1，5"}, "1,5", ""},
        {{"0"}, "0", ""},
        {{"70000"}, "70000", ""},
    };
    for (const Case &c : cases) {
        TfrmNetConfig frm;
        frm.edtPwd->setText("秘密1234567890");
        frm.edtPort->clear();
        for (const QString &t : c.commits) {
            QInputMethodEvent commit;
            commit.setCommitString(t);
            QApplication::sendEvent(frm.edtPort, &commit);
        }
        EXPECT_EQ(frm.edtPort->text(), c.shown) << c.commits.join('|').toStdString();
        const bool saved = frm.btnSaveClick();
        EXPECT_EQ(saved, !c.stored.isEmpty()) << c.commits.join('|').toStdString();
        if (saved) {
            EXPECT_EQ(readIni("Servercfg", "ServerPort"), c.stored);
        } else {
            EXPECT_EQ(msgs->last().msg,
                      QStringLiteral("服务器端口号“%1”无效，请输入 1 到 65535 之间的整数。").arg(c.shown));
            EXPECT_EQ(frm.edtPort->text(), c.shown);   // what was typed stays
        }
    }
}

TEST_F(ServerConfigTest, YunConfigStoresTheKeyOnOneLine)
{
    writeIni("Servercfg", "UKEY", "old");
    TfrmYunConfig frm;
    EXPECT_EQ(frm.windowTitle(), "云端服务器配置");
    EXPECT_EQ(frm.mmoKey->toPlainText(), "old");
    EXPECT_EQ(frm.strAppPath, app->path());

    frm.mmoKey->setPlainText("  \n ");
    EXPECT_FALSE(frm.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "请输入密匙。");
    EXPECT_EQ(readIni("Servercfg", "UKEY"), "old");

    // A key pasted over several lines, its password of 12 characters with blanks inside quotes.
    const QString key = StrToBase64(QStringLiteral("lzerp tenant 1 cloud.example.com \"pass word 12\""));
    ASSERT_TRUE(key.size() > 8);
    frm.mmoKey->setPlainText(" " + key.left(8) + "\r\n" + key.mid(8) + "\n ");
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(readIni("Servercfg", "UKEY"), key);
    EXPECT_EQ(msgs->last().msg, "服务器配置信息保存成功，请重新启动本软件。");
}

// Every workstation reaches the cloud host's database as its administrator with the key's
// password: a key without one, or with one shorter than 12 characters once trimmed, is not saved,
// nor one whose password the server would hold otherwise (bytes of another encoding than UTF-8, a
// line break).
TEST_F(ServerConfigTest, YunConfigRefusesAKeyWithAGuessablePassword)
{
    writeIni("Servercfg", "UKEY", "old");
    const struct { QByteArray decoded; const char *reason; } cases[] = {
        {"lzerp tenant 1 cloud.example.com", "云端密匙无效：应至少有5项，实际只有4项。"},
        {"abcdefghij", "云端密匙无效：应至少有5项，实际只有1项。"},
        {"lzerp tenant 1 cloud.example.com 847", "云端密匙中的服务器密码少于 12 个字符"},
        {"lzerp tenant 1 cloud.example.com abcdefghijk extra", "云端密匙中的服务器密码少于 12 个字符"},
        {"lzerp tenant 1 cloud.example.com \"  abcdefghijk  \"", "云端密匙中的服务器密码少于 12 个字符"},
        {"lzerp tenant 1 cloud.example.com \"\"", "云端密匙中的服务器密码少于 12 个字符"},
        // 服务器密码 in GBK
        {"lzerp tenant 1 cloud.example.com \xb7\xfe\xce\xf1\xc6\xf7\xc3\xdc\xc2\xeb-0123456789",
         "云端密匙中的服务器密码不是 UTF-8 文字"},
        {"lzerp tenant 1 cloud.example.com \"服务器密码很长\r\n很长的口令\"", "云端密匙中的服务器密码有回车或换行符"},
    };
    for (const auto &c : cases) {
        TfrmYunConfig frm;
        frm.mmoKey->setPlainText(QString::fromLatin1(c.decoded.toBase64()));
        msgs->clear();
        EXPECT_FALSE(frm.btnSaveClick()) << c.decoded.toStdString();
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().title, "系统警告");
        EXPECT_TRUE(msgs->last().msg.startsWith(c.reason)) << msgs->last().msg.toStdString();
        EXPECT_EQ(readIni("Servercfg", "UKEY"), "old");
    }
}
