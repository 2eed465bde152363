// A private program directory (copies of the template and the empty catalogue), recording
// message and progress hosts, and the globals and the termination flag reset around each case.
#pragma once

#include "support/DmCase.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "shell/Unit_NetConfig.h"

#include <QList>

class StartupTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(true);
        previousDialog = setServerConfigDialog([this](int mode) { serverDialogs << mode; });
    }

    void TearDown() override
    {
        setServerConfigDialog(previousDialog);
        endEnv();
    }

    // A data module connected stand-alone to a fresh set "TEST" (settings not loaded).
    void openSet() { openTestSet(true); }

    // Writes keys into SysSet.ini of the program directory.
    void writeIni(const QString &section, const QString &key, const QString &value)
    {
        ini::IniFile(app->path() + QStringLiteral("SysSet.ini")).writeString(section, key, value);
    }
    QString readIni(const QString &section, const QString &key, const QString &def = QStringLiteral("<absent>"))
    {
        return ini::IniFile(app->path() + QStringLiteral("SysSet.ini")).readString(section, key, def);
    }

    ServerConfigDialogFn previousDialog;
    QList<int> serverDialogs;   // modes whose server dialog would have opened
};
