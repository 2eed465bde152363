// Every window of the program an operator types into, made in turn as the operator opens it and
// handed to a visitor, shown and active, with the name a fault is told by: each registered tab
// window (the lists, reports and statistics of the menus), the editor each master-data list opens
// for 新增 (modal: visited in its own loop, then closed unsaved), the editor of every bill kind
// with a new bill (given to `newBill` first, where given), and the pickers with a date range that
// the editors open; then `more` runs, for windows of the caller's own. The subsystems must be
// registered (core/frameworks/WiredWindowsTest.h); a modal window opened by anything else is a
// fault, closed so that the walk goes on.
#pragma once

#include "support/RecordingHosts.h"

#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseManager.h"
#include "core/Unit_SelectBill.h"
#include "core/Unit_SelectDBill.h"
#include "core/Unit_SelectOtherBill.h"
#include "core/rules/BillKinds.h"
#include "masterdata/Unit_QueryPrice.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace lztest {

inline void ForEachProgramWindow(RecordingMsgHost &msgs, const std::function<void(QWidget *, const QString &)> &visit,
                                 const std::function<void(TfrmBaseBillForm &)> &newBill = {},
                                 const std::function<void()> &more = {})
{
    auto shown = [&visit](QWidget *w, const QString &name) {
        w->show();
        QApplication::setActiveWindow(w->window());
        QCoreApplication::processEvents();
        visit(w, name);
    };
    QString editorOf;   // the list whose 新增 editor is awaited
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!w)
            return;
        if (editorOf.isEmpty()) {
            ADD_FAILURE() << "the modal window " << w->metaObject()->className() << " ("
                          << w->windowTitle().toStdString() << ") opened";
        } else {
            const QString name = editorOf + QStringLiteral(" 新增");
            editorOf.clear();
            shown(w, name);
        }
        msgs.setDefaultAnswer(false);
        w->reject();
        msgs.setDefaultAnswer(true);
    });
    modal.start(20);

    for (const QString &cls : RegisteredTabWindows()) {
        const FormFactory make = TabWindowFactory(cls);
        const std::unique_ptr<QWidget> w(make ? make() : nullptr);
        if (!w) {
            ADD_FAILURE() << cls.toStdString() << " is registered but makes no window";
            continue;
        }
        shown(w.get(), cls);
        if (auto *list = qobject_cast<TfrmBaseBaseInfoManager *>(w.get())) {
            editorOf = cls;
            list->AddRecord();
            editorOf.clear();
        }
        w->close();
    }
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        const FormFactory make = EditorWindowFactory(k.id);
        if (!make)
            continue;
        const std::unique_ptr<QWidget> w(make());
        if (auto *bill = qobject_cast<TfrmBaseBillForm *>(w.get())) {
            bill->NewBill();
            if (newBill)
                newBill(*bill);
        }
        shown(w.get(), k.editorForm);
        w->close();
    }
    {
        TfrmSelectBill bills;
        shown(&bills, QStringLiteral("TfrmSelectBill"));
        TfrmSelectDBill orders;
        shown(&orders, QStringLiteral("TfrmSelectDBill"));
        TfrmSelectOtherBill others;
        shown(&others, QStringLiteral("TfrmSelectOtherBill"));
        TfrmQueryPrice prices;
        shown(&prices, QStringLiteral("TfrmQueryPrice"));
    }
    if (more)
        more();
}

} // namespace lztest
