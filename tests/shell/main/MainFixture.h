// A main window on a private copy of the account-set template, with recording message boxes, a
// recording link opener, and small tab windows registered under the names of real classes.
#pragma once

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitDm.h"
#include "shell/UnitMain.h"
#include "support/QtPrinters.h"
#include "support/RecordingHosts.h"
#include "support/rules/TestEnv.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A tab window that closes as the list windows do: it gives up its tab and frees itself.
class StubTab : public QWidget
{
public:
    explicit StubTab(const QString &caption) { setWindowTitle(caption); }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (IMainForm *mf = MainForm())
            mf->CloseMPISheet(this);
        deleteLater();
        e->accept();
    }
};

class MainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearRegistry();
        app = std::make_unique<lztest::TempAppDir>();
        app->makeAccountSet(QStringLiteral("TEST"));
        strDBName = QStringLiteral("TEST");
        strAppPath = app->path();
        strUserCode = QStringLiteral("admin");
        strUserName = QStringLiteral("管理员");
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        tdm = std::make_unique<Tdm>();
        dm = tdm.get();
        tdm->ConnToLocalFireBird();
        shelllinks::SetLinkOpener([this](const QString &url) {
            links << url;
            return true;
        });
    }

    void TearDown() override
    {
        frm.reset();
        shelllinks::SetLinkOpener(nullptr);
        ClearRegistry();
        tdm.reset();
        dm = nullptr;
        msgs.reset();
        app.reset();
        ResetGlobals();
    }

    // Registers a stub window for the class with the caption given.
    void registerStub(const QString &cls, const QString &caption)
    {
        RegisterTabWindow(cls, [caption] { return new StubTab(caption); });
    }

    void makeMain()
    {
        frm = std::make_unique<TfrmMain>();
    }

    // Lets deferred deletions happen.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    QStringList tabTexts() const
    {
        QStringList out;
        for (int i = 0; i < frm->MainPage()->count(); ++i)
            out << frm->MainPage()->tabText(i);
        return out;
    }

    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    std::unique_ptr<Tdm> tdm;
    std::unique_ptr<TfrmMain> frm;
    QStringList links;
};
