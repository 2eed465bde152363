// A connected data module with every subsystem's windows, editors and pickers registered, as the
// program wires them at its start; unwired again afterwards. Walks over the windows an operator
// fills in: every tab window with the master-data editor its list opens for 新增, the editor of
// every bill kind as a new entry, the pickers with a date range.
#pragma once

#include "support/DmFixture.h"
#include "support/Unwire.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseManager.h"
#include "core/Unit_SelectBill.h"
#include "core/Unit_SelectDBill.h"
#include "core/Unit_SelectOtherBill.h"
#include "core/rules/BillKinds.h"
#include "finance/FinanceEntry.h"
#include "masterdata/Unit_QueryPrice.h"
#include "wiring/Wiring.h"

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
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

    // Every tab window, the master-data editor its list opens for 新增 (modal: walked in its own
    // loop as "<list> 新增", and closed without saving), every new entry (forEveryNewEntry) and the
    // pickers with a date range the editors open, each handed to walk with its name. Any other modal window the walk opens is added to faults
    // and closed, so the walk goes on.
    void forEveryWindow(const std::function<void(QWidget *, const QString &)> &walk, QStringList &faults)
    {
        QString editorOf;   // the list whose editor is awaited
        QTimer modal;
        QObject::connect(&modal, &QTimer::timeout, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            if (editorOf.isEmpty()) {
                faults << QStringLiteral("the walk opened the modal window %1 (%2)")
                              .arg(QString::fromLatin1(d->metaObject()->className()), d->windowTitle());
            } else {
                const QString window = editorOf + QStringLiteral(" 新增");
                editorOf.clear();
                walk(d, window);
            }
            msgs->setDefaultAnswer(false);
            d->reject();
            msgs->setDefaultAnswer(true);
        });
        modal.start(20);
        forEachTabWindow([&](const QString &cls, QWidget *w) {
            walk(w, cls);
            if (auto *list = qobject_cast<TfrmBaseBaseInfoManager *>(w)) {
                editorOf = cls;
                list->AddRecord();
                editorOf.clear();
            }
            w->close();
        });
        forEveryNewEntry([&](const bills::BillKind &k, QWidget *w) { walk(w, k.editorForm); });
        TfrmSelectBill bills;
        walk(&bills, QStringLiteral("TfrmSelectBill"));
        TfrmSelectDBill orders;
        walk(&orders, QStringLiteral("TfrmSelectDBill"));
        TfrmSelectOtherBill others;
        walk(&others, QStringLiteral("TfrmSelectOtherBill"));
        TfrmQueryPrice prices;
        walk(&prices, QStringLiteral("TfrmQueryPrice"));
    }
};
