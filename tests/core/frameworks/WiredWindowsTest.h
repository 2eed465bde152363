// A connected data module with every subsystem's windows, editors and pickers registered, as the
// program wires them at its start; unwired again afterwards.
#pragma once

#include "support/DmFixture.h"
#include "support/Unwire.h"
#include "core/MainForm.h"
#include "wiring/Wiring.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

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

    // Makes every registered tab window in turn, not yet shown, and hands it to f with its class.
    template <class F>
    void forEachTabWindow(F f)
    {
        for (const QString &cls : RegisteredTabWindows()) {
            SCOPED_TRACE(cls.toStdString());
            const FormFactory make = TabWindowFactory(cls);
            const std::unique_ptr<QWidget> w(make ? make() : nullptr);
            ASSERT_TRUE(w);
            f(cls, w.get());
        }
    }
};
