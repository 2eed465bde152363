// A data module on a private copy of the account-set template, with recording message and
// progress hosts, and the globals reset around each case.
#pragma once

#include "support/DmCase.h"
#include "core/AppTerminate.h"
#include "core/Globals.h"

#include <QDir>

class DmTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(false);
        openTestSet(false);
    }

    void TearDown() override { endEnv(); }

    // Opens the account set stand-alone (no settings loaded).
    void connect() { tdm->ConnToLocalFireBird(); }

    // Connects, with the program directory ready for list windows (their saved grid layouts)
    // and the administrator as the operator.
    void connectForWindows()
    {
        connect();
        strAppPath = app->path();
        QDir().mkpath(app->path() + "GridDB");
        strUserCode = "admin";
    }
};
