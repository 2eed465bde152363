// A data module on a private account set with recording message and progress hosts, the
// administrator as the operator (the pickers' rights are tests/core/rights'), and helpers to seed
// goods, partners, employees, categories and stock.
#pragma once

#include "support/DmCase.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "masterdata/PickerHooks.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// The node of a category tree with exactly this text, anywhere in the tree; nullptr when none.
inline QTreeWidgetItem *findNode(QTreeWidget *tv, const QString &text)
{
    const auto items = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

class PickerTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(false);
        openTestSet(true);
        strUserCode = QStringLiteral("admin");
    }

    void TearDown() override
    {
        for (auto w : {PickerEditor::Goods, PickerEditor::Custom, PickerEditor::Employee})
            SetPickerAddEditor(w, {});
        ClearRegistry();
        endEnv();
    }

    int addClass(const QString &table, int parent, const QString &name)
    {
        return int(scalar(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (:p, :n) RETURNING ID")
                              .arg(table),
                          {{"p", parent}, {"n", name}})
                       .asInt());
    }

    void addGoods(const QString &code, const QString &name, bool inUse, int classId = 0,
                  const QString &imcode = {}, const QString &note = {})
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, CLASSID, IMCODE, SPNOTE, SPINPRICE, SPOUTPRICE) "
             "VALUES (:c, :n, :s, :cls, :im, :note, 1.5, 2.5)",
             {{"c", code}, {"n", name}, {"s", inUse}, {"cls", classId}, {"im", imcode}, {"note", note}});
    }

    void addStock(const QString &ck, const QString &code, const QString &qty)
    {
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES (:ck, :c, :q)",
             {{"ck", ck}, {"c", code}, {"q", db::Decimal4::fromString(qty)}});
    }

    void addCustom(const QString &code, const QString &name, bool inUse, int classId = 0,
                   const QString &imcode = {}, const QString &man = {})
    {
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, CLASSID, IMCODE, CUSMAN) "
             "VALUES (:c, :n, :s, :cls, :im, :man)",
             {{"c", code}, {"n", name}, {"s", inUse}, {"cls", classId}, {"im", imcode}, {"man", man}});
    }

    void addEmp(const QString &code, const QString &name, bool inService, int classId = 0,
                const QString &imcode = {})
    {
        exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE, CLASSID, IMCODE) "
             "VALUES (:c, :n, :s, :cls, :im)",
             {{"c", code}, {"n", name}, {"s", inService}, {"cls", classId}, {"im", imcode}});
    }

    // The values of one column over the rows of a dataset.
    static QStringList column(db::DataSet &ds, const QString &field)
    {
        QStringList out;
        if (!ds.isOpen())
            return out;
        ds.fetchAll();
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, field).asString();
        return out;
    }

    // Runs fn on the modal window once the modal loop that the caller starts next is running
    // (the window may process events while it shows, before it counts as modal).
    static void onModal(std::function<void(QWidget *)> fn)
    {
        auto *timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, fn] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w && ++*tries < 500)
                return;
            timer->stop();
            timer->deleteLater();
            if (!w) {
                ADD_FAILURE() << "no modal window";
                return;
            }
            fn(w);
        });
        timer->start(10);
    }
};
