// A connected data module with every subsystem's windows, editors and pickers registered, as the
// program wires them at its start; unwired again afterwards; the editor of every bill kind as a
// new entry, in turn.
#pragma once

#include "support/DmFixture.h"
#include "support/Unwire.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "finance/FinanceEntry.h"
#include "wiring/Wiring.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>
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

    // The editor of the kind as a new entry, shown and active.
    static std::unique_ptr<QWidget> openNewEntry(bills::BillKindId kind)
    {
        std::unique_ptr<QWidget> w(EditorWindowFactory(kind)());
        if (auto *bill = qobject_cast<TfrmBaseBillForm *>(w.get()))
            bill->NewBill();
        else
            static_cast<TfrmFinanceEntry *>(w.get())->NewInput();
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        return w;
    }

    // The editor of every bill kind that has one, as a new entry, shown and active, in turn.
    static void forEveryNewEntry(const std::function<void(const bills::BillKind &, QWidget *)> &walk)
    {
        for (const bills::BillKind &k : bills::AllBillKinds()) {
            if (!EditorWindowFactory(k.id))
                continue;
            SCOPED_TRACE(k.editorForm.toStdString());
            const std::unique_ptr<QWidget> w = openNewEntry(k.id);
            walk(k, w.get());
            w->close();
        }
    }
};
