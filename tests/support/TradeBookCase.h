// The report windows' tests on the main window: the test set holding the trade book
// (support/rules/TradeReportFixture.h), the operator admin, every subsystem registered, and the
// main window at 1366 x 768 once a test shows it (a test may set rights first).
#pragma once

#include "e2e/mainroad/UiDriver.h"
#include "support/DmCase.h"
#include "support/rules/TradeReportFixture.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/BillEditorFrame.h"
#include "core/rules/BillKinds.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <memory>

namespace lztest {

class TradeBookCase : public DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin();
        openTestSet(true);
        tradereports::FillTradeReportFixture(tdm->fdCon);
        RegisterAllSubsystems();
    }
    void TearDown() override
    {
        frm.reset();
        ClearRegistry();
        BillHooks() = BillEditorHooks();
        bills::ClearBillRegistries();
        endEnv();
    }

    void showMainWindow()
    {
        frm = std::make_unique<TfrmMain>();
        frm->resize(1366, 768);
        frm->show();
        ASSERT_TRUE(mainroad::waitFor([this] { return frm->isVisible(); }));
    }

    // Runs a menu command that opens a tab window of the class; the window, or nullptr.
    QWidget *openFromMenu(const char *menuItem, const char *className)
    {
        QAction *a = frm->MenuItem(QString::fromLatin1(menuItem));
        EXPECT_TRUE(a && a->isEnabled()) << menuItem;
        if (!a)
            return nullptr;
        a->trigger();
        QApplication::processEvents();
        return TabWindow(QString::fromLatin1(className));
    }

    std::unique_ptr<TfrmMain> frm;
};

} // namespace lztest
