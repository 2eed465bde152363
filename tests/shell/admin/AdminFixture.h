// A data module connected to a private copy of the account-set template, the program directory
// pointing at the temporary directory, and recording message and progress hosts.
#pragma once

#include "support/RecordingHosts.h"
#include "support/TestEnv.h"
#include "core/Globals.h"
#include "core/UnitDm.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class AdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        app = std::make_unique<lztest::TempAppDir>();
        app->makeAccountSet(QStringLiteral("TEST"));
        strAppPath = app->path();
        strDBName = QStringLiteral("TEST");
        DBType = 326;
        strUserCode = QStringLiteral("admin");
        strUserName = QStringLiteral("admin");
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        progress = std::make_unique<lztest::RecordingProgressHost>();
        tdm = std::make_unique<Tdm>();
        dm = tdm.get();
        tdm->ConnToLocalFireBird();
    }

    void TearDown() override
    {
        tdm.reset();
        dm = nullptr;
        progress.reset();
        msgs.reset();
        app.reset();
        ResetGlobals();
    }

    int64_t exec(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return tdm->fdCon.execute(sql, params);
    }
    db::Value scalar(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return tdm->fdCon.scalar(sql, params);
    }
    int64_t count(const QString &table) { return scalar("SELECT COUNT(*) FROM " + table).asInt(); }
    QString iniText() const
    {
        QFile f(app->path() + "SysSet.ini");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    std::unique_ptr<lztest::RecordingProgressHost> progress;
    std::unique_ptr<Tdm> tdm;
};
