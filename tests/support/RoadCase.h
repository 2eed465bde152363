// What the road tests share: a real account set with the administrator as the operator and the
// handler of new bills, every subsystem registered, the main window shown (at the case's screen
// size when it sets one), and every hook a road may set put back afterwards; and the helpers they
// read grids and datasets with.
#pragma once

#include "e2e/mainroad/UiDriver.h"
#include "support/DmCase.h"
#include "support/Unwire.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/BillEditorFrame.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "masterdata/PickerHooks.h"
#include "platform/db/DataSet.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"

#include <QAbstractItemView>
#include <QSize>
#include <QTableView>
#include <memory>

namespace lztest {

// The row of a dataset whose field holds the value (trimmed), -1 when none.
inline int RowOf(db::DataSet &ds, const QString &field, const QString &value)
{
    ds.fetchAll();
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.value(r, field).asString().trimmed() == value)
            return r;
    return -1;
}

// Left click in the middle of a grid row, on its first visible column.
inline void ClickRow(QAbstractItemView *grid, int row)
{
    auto *table = qobject_cast<QTableView *>(grid);
    int col = 0;
    while (table && col < grid->model()->columnCount() && table->isColumnHidden(col))
        ++col;
    const QModelIndex idx = grid->model()->index(row, col);
    grid->scrollTo(idx);
    mainroad::mouseClick(grid->viewport(), grid->visualRect(idx).center());
}

class RoadCase : public DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin();
        ManType = 1;   // the handler of new bills is the operator
        openTestSet(true);
        seed();
        RegisterAllSubsystems();
        wired();
        frm = std::make_unique<TfrmMain>();
        if (screen.isValid())
            frm->resize(screen);
        frm->show();
        ASSERT_TRUE(mainroad::waitFor([this] { return frm->isVisible(); }));
    }

    void TearDown() override
    {
        frm.reset();
        lztest::UnwireAllSubsystems();
        endEnv();
    }

    // The account set's rows the road starts from, before the subsystems are registered.
    virtual void seed() {}
    // What the road answers without windows, set once the program wired its own pickers.
    virtual void wired() {}

    // The main window's size; invalid: as it opens.
    QSize screen;
    std::unique_ptr<TfrmMain> frm;
};

} // namespace lztest
