// A private program directory (copies of the template and the empty catalogue), recording
// message and progress hosts, and the globals and the termination flag reset around each case.
#pragma once

#include "support/RecordingHosts.h"
#include "support/TestEnv.h"
#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/UnitDm.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "shell/Unit_NetConfig.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearTerminateRequest();
        app = std::make_unique<lztest::TempAppDir>();
        strAppPath = app->path();
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        progress = std::make_unique<lztest::RecordingProgressHost>();
        previousDialog = setServerConfigDialog([this](int mode) { serverDialogs << mode; });
    }

    void TearDown() override
    {
        setServerConfigDialog(previousDialog);
        tdm.reset();
        dm = nullptr;
        progress.reset();
        msgs.reset();
        app.reset();
        ResetGlobals();
        ClearTerminateRequest();
    }

    // A data module connected stand-alone to a fresh set "TEST" (settings not loaded).
    void openSet()
    {
        app->makeAccountSet(QStringLiteral("TEST"));
        strDBName = QStringLiteral("TEST");
        DBType = 326;
        tdm = std::make_unique<Tdm>();
        dm = tdm.get();
        tdm->ConnToLocalFireBird();
    }

    // Writes keys into SysSet.ini of the program directory.
    void writeIni(const QString &section, const QString &key, const QString &value)
    {
        ini::IniFile(app->path() + QStringLiteral("SysSet.ini")).writeString(section, key, value);
    }
    QString readIni(const QString &section, const QString &key, const QString &def = QStringLiteral("<absent>"))
    {
        return ini::IniFile(app->path() + QStringLiteral("SysSet.ini")).readString(section, key, def);
    }

    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    std::unique_ptr<lztest::RecordingProgressHost> progress;
    std::unique_ptr<Tdm> tdm;
    ServerConfigDialogFn previousDialog;
    QList<int> serverDialogs;   // modes whose server dialog would have opened
};
