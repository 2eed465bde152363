// The set-up most database cases share: the globals (and the termination request) reset, a
// temporary program directory, recording message and progress hosts, and a data module on a
// private copy of the account-set template "TEST" that is the global dm. Fixtures derive from
// DmCase and call the steps they need from their SetUp and TearDown.
#pragma once

#include "support/QtPrinters.h"
#include "support/RecordingHosts.h"
#include "support/rules/TestEnv.h"
#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/UnitDm.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace lztest {

class DmCase : public ::testing::Test
{
protected:
    // Resets the globals, makes the program directory (strAppPath points at it when
    // programDirIsApp) and the recording hosts.
    void startEnv(bool programDirIsApp);
    // The start of a case that opens the program's windows: startEnv(true), the window registries
    // forgotten, the administrator (shown by `name`) as the operator.
    void startWindowsAsAdmin(const QString &name = QStringLiteral("管理员"));
    // Makes the account set "TEST" in the program directory and a data module for it; connects
    // stand-alone (settings not loaded) when connect.
    void openTestSet(bool connect);
    // Frees the data module, the hosts and the directory, and resets the globals.
    void endEnv();
    // Opens the account set stand-alone (no settings loaded).
    void connect() { tdm->ConnToLocalFireBird(); }
    // Connects, with the program directory ready for list windows (their saved grid layouts) and
    // the administrator as the operator.
    void connectForWindows();
    // The audits as the program wires them: every rules library's hook table and the auditor of
    // every kind on the data module's connection (forgetting the bill-kind registries first).
    void wireAudits();

    int64_t exec(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {});
    db::Value scalar(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {});

    std::unique_ptr<TempAppDir> app;
    std::unique_ptr<RecordingMsgHost> msgs;
    std::unique_ptr<RecordingProgressHost> progress;
    std::unique_ptr<Tdm> tdm;
};

} // namespace lztest
