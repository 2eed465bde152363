// A connected data module with every subsystem's windows, editors and pickers registered, as the
// program wires them at its start; unwired again afterwards.
#pragma once

#include "support/DmFixture.h"
#include "support/Unwire.h"
#include "wiring/Wiring.h"

class WiredWindowsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        RegisterAllSubsystems();
    }
    void TearDown() override
    {
        lztest::UnwireAllSubsystems();
        DmTest::TearDown();
    }
};
