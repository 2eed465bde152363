// A data module on a private copy of the account-set template, with recording message and
// progress hosts, and the globals reset around each case.
#pragma once

#include "support/RecordingHosts.h"
#include "support/TestEnv.h"
#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/UnitDm.h"

#include <gtest/gtest.h>
#include <memory>

class DmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearTerminateRequest();
        app = std::make_unique<lztest::TempAppDir>();
        app->makeAccountSet(QStringLiteral("TEST"));
        strDBName = QStringLiteral("TEST");
        DBType = 326;
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        progress = std::make_unique<lztest::RecordingProgressHost>();
        tdm = std::make_unique<Tdm>();
        dm = tdm.get();
    }

    void TearDown() override
    {
        tdm.reset();
        dm = nullptr;
        progress.reset();
        msgs.reset();
        app.reset();
        ResetGlobals();
        ClearTerminateRequest();
    }

    // Opens the account set stand-alone (no settings loaded).
    void connect() { tdm->ConnToLocalFireBird(); }

    int64_t exec(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return tdm->fdCon.execute(sql, params);
    }
    db::Value scalar(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return tdm->fdCon.scalar(sql, params);
    }

    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    std::unique_ptr<lztest::RecordingProgressHost> progress;
    std::unique_ptr<Tdm> tdm;
};
