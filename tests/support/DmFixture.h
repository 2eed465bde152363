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
};
