// The LAN server dialog and the cloud key dialog: what they show and what they write.
#include "StartupFixture.h"

#include "core/SysSet.h"
#include "shell/Unit_NetConfig.h"
#include "shell/Unit_YunConfig.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class ServerConfigTest : public StartupTest {};

TEST_F(ServerConfigTest, NetConfigDefaultsAndSave)
{
    TfrmNetConfig frm;
    EXPECT_EQ(frm.windowTitle(), "服务器配置程序");
    EXPECT_EQ(frm.edtServerIP->text(), "127.0.0.1");
    EXPECT_EQ(frm.edtPort->text(), "9296");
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

    // A password shorter than the service takes without AllowShortPassword=1: the dialog says so.
    frm.edtPwd->setText(" 秘密1234567 ");
    EXPECT_FALSE(advice->isHidden());
    EXPECT_TRUE(advice->text().contains("12 个字符")) << advice->text().toStdString();
    EXPECT_TRUE(advice->text().contains("AllowShortPassword=1"));
    EXPECT_LT(advice->geometry().bottom(), TfrmNetConfig::CompactHeight);

    frm.edtServerIP->setText(" srv01 ");
    frm.edtPwd->setText(" 秘密1234567890 ");
    EXPECT_TRUE(advice->isHidden());
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(msgs->last().msg, "服务器配置信息保存成功，请重新启动本软件。");
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_EQ(readIni("Servercfg", "ServerIP"), "srv01");
    EXPECT_EQ(readIni("Servercfg", "ServerPort"), "9296");
    EXPECT_EQ(readIni("Servercfg", "LoginNetName"), "SYSDBA");
    EXPECT_NE(readIni("Servercfg", "PWD"), "秘密1234567890");   // stored as Base64
    const ServerCfg cfg = LoadServerCfg(app->path());
    EXPECT_EQ(cfg.PWD, "秘密1234567890");
    EXPECT_EQ(cfg.ServerPort, "9296");

    // An empty password is stored as such and shown again.
    TfrmNetConfig again;
    EXPECT_EQ(again.edtServerIP->text(), "srv01");
    EXPECT_TRUE(again.lblPwdAdvice->isHidden());
    // The first-run password keeps its own advice.
    again.edtPwd->setText("847");
    EXPECT_FALSE(again.lblPwdAdvice->isHidden());
    EXPECT_TRUE(again.lblPwdAdvice->text().startsWith("当前使用的是初次安装时的服务器密码"));
    again.edtPwd->clear();
    EXPECT_TRUE(again.btnSaveClick());
    EXPECT_EQ(readIni("Servercfg", "PWD"), "");
    EXPECT_EQ(LoadServerCfg(app->path()).PWD, "");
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

    frm.mmoKey->setPlainText(" YWJj ZGVm\r\nZ2hp\nams= ");
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(readIni("Servercfg", "UKEY"), "YWJj ZGVmZ2hpams=");
    EXPECT_EQ(msgs->last().msg, "服务器配置信息保存成功，请重新启动本软件。");
}
