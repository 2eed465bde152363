// The production and assembly windows on a real account set (support/BillEditorCase.h): editors
// of the six kinds made by kind (their modal runs only counted), their lists, goods, warehouses and
// a department, the audits of every kind as the program wires them, the pickers answered without
// windows, and helpers that enter a bill through its editor and read stock and stored bills back.
#pragma once

#include "support/BillEditorCase.h"

#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "production/ProductionRegistry.h"
#include "production/Unit_BOM.h"
#include "production/Unit_BOMBill.h"
#include "production/Unit_LRCH.h"
#include "production/Unit_LRCHBill.h"
#include "production/Unit_LRTH.h"
#include "production/Unit_LRTHBill.h"
#include "production/Unit_SCRK.h"
#include "production/Unit_SCRKBill.h"
#include "production/Unit_SPZZ.h"
#include "production/Unit_SpCX.h"
#include "production/Unit_SpCXBill.h"
#include "production/Unit_SpZZBill.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <memory>
#include <vector>

namespace prod {

using bills::BillKindId;

using lztest::D;
using lztest::kAskAudit;
using lztest::Probe;

// A line of a bill by field: goods, price, quantity, and for assemblies and disassemblies the
// line's warehouse.
struct Line
{
    const char *code;
    const char *price;
    const char *qty;
    const char *ck = nullptr;
};

// The head of a bill: the warehouse and, for assemblies and disassemblies, the product.
struct Head
{
    const char *ck = "主仓";  // null: as the new bill has it
    const char *product = nullptr;
    const char *qty = nullptr;
    const char *price = nullptr;  // disassemblies: the product's price
};

class ProductionTest : public lztest::BillEditorCase
{
protected:
    void SetUp() override
    {
        BillEditorCase::SetUp();
        for (const char *g : {"G1", "G2", "G3", "P1", "P2"})
            addGoods(g);
        for (const char *w : {"主仓", "北仓", "成品仓"})
            exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", QString::fromUtf8(w)}});
        exec(QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '装配车间')"));
        SelectClassHook = [](const QString &) { return QStringLiteral("1)装配车间"); };
        BillHooks().selectEmployee = [] { return std::optional<QString>(QStringLiteral("王五")); };
    }

    void TearDown() override
    {
        SelectClassHook = nullptr;
        BillEditorCase::TearDown();
    }

    void resetHooks() override
    {
        BillEditorCase::resetHooks();
        RegisterProductionEditors();
    }

    void addGoods(const char *code)
    {
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE, SPNOTE, SPDW)"
                            " VALUES (:c, :n, :s, 2, 3, TRUE, :nt, '个')"),
             {{"c", QString::fromLatin1(code)}, {"n", QStringLiteral("品名") + QLatin1String(code)},
              {"s", QStringLiteral("69") + QLatin1String(code)}, {"nt", QStringLiteral("备注") + QLatin1String(code)}});
    }

    // Stock rows as "warehouse/code qty@cost" (cost "-" when empty), in order.
    QString stock()
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO ORDER BY CKNAME, SPCODE"));
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << QStringLiteral("%1/%2 %3@%4")
                       .arg(q.value(r, 0).asString(), q.value(r, 1).asString(), q.value(r, 2).asDecimal().toString(),
                            q.value(r, 3).isNull() ? QStringLiteral("-") : q.value(r, 3).asDecimal().toString());
        return out.join(QStringLiteral(", "));
    }
    void setStock(const QString &text)
    {
        exec(QStringLiteral("DELETE FROM STOCKINFO"));
        // "warehouse/code qty@cost, ..."
        for (const QString &row : text.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QString where = row.section(QLatin1Char(' '), 0, 0);
            const QString figures = row.section(QLatin1Char(' '), 1, 1);
            exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:w, :c, 'x', :q, :p)"),
                 {{"w", where.section(QLatin1Char('/'), 0, 0)},
                  {"c", where.section(QLatin1Char('/'), 1, 1)},
                  {"q", db::Decimal4::fromString(figures.section(QLatin1Char('@'), 0, 0))},
                  {"p", figures.section(QLatin1Char('@'), 1, 1) == QLatin1String("-")
                            ? db::Value()
                            : db::Value(db::Decimal4::fromString(figures.section(QLatin1Char('@'), 1, 1)))}});
        }
    }

    // The editor of the kind, its modal run counted in *shown.
    std::unique_ptr<TfrmBaseBillForm> make(BillKindId kind)
    {
        switch (kind) {
        case BillKindId::LR:
            return probe<TfrmLRCHBill>();
        case BillKindId::LT:
            return probe<TfrmLRTHBill>();
        case BillKindId::SC:
            return probe<TfrmSCRKBill>();
        case BillKindId::ZZ:
            return probe<TfrmSpZZBill>();
        case BillKindId::CX:
            return probe<TfrmSpCXBill>();
        default:
            return probe<TfrmBOMBill>();
        }
    }
    // The list window of the kind, opened and loaded.
    std::unique_ptr<TfrmBaseDataManager> list(BillKindId kind)
    {
        std::unique_ptr<TfrmBaseDataManager> w;
        switch (kind) {
        case BillKindId::LR:
            w = std::make_unique<TfrmLRCH>();
            break;
        case BillKindId::LT:
            w = std::make_unique<TfrmLRTH>();
            break;
        case BillKindId::SC:
            w = std::make_unique<TfrmSCRK>();
            break;
        case BillKindId::ZZ:
            w = std::make_unique<TfrmSPZZ>();
            break;
        case BillKindId::CX:
            w = std::make_unique<TfrmSpCX>();
            break;
        default:
            w = std::make_unique<TfrmBOM>();
        }
        w->FormShow();
        return w;
    }
    static void select(TfrmBaseDataManager &w, const QString &code)
    {
        db::DataSet *ds = w.DBGridMain->dataSet();
        ASSERT_TRUE(ds->locate(QStringLiteral("BILLCODE"), db::Value(code))) << code.toStdString();
        w.DBGridMain->setCurrentRow(ds->recNo());
    }

    // A new bill of the kind entered in its editor: handler, department and person (material
    // bills), warehouse, product (assemblies, disassemblies, bills of materials) and lines.
    std::unique_ptr<TfrmBaseBillForm> enter(BillKindId kind, const Head &h, const std::vector<Line> &lines)
    {
        auto e = make(kind);
        e->AddRecord();
        e->edtEmp->setText(QStringLiteral("李四"));
        if (auto *dept = e->findChild<QLineEdit *>(QStringLiteral("edtDept")))
            dept->setText(QStringLiteral("1)装配车间"));
        if (auto *person = e->findChild<QLineEdit *>(QStringLiteral("edtLRMan")))
            person->setText(QStringLiteral("王五"));
        auto *ck = e->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        if (ck && h.ck)
            ck->setCurrentText(QString::fromUtf8(h.ck));
        if (h.product) {
            e->Head().edtSpCode->setText(QString::fromLatin1(h.product));
            e->Head().edtSpName->setText(QStringLiteral("品名") + QLatin1String(h.product));
            HeadFields::SetBoxNumber(e->Head().edtQty, D(h.qty), CountSet);
            if (h.price)
                HeadFields::SetBoxNumber(e->Head().edtPrice, D(h.price), PriceSet);
        }
        std::vector<goods::LineValues> values;
        for (const Line &l : lines) {
            goods::LineValues v{{QStringLiteral("SPCODE"), QString::fromLatin1(l.code)},
                                {QStringLiteral("SPNAME"), QStringLiteral("品名") + QLatin1String(l.code)},
                                {QStringLiteral("SPPRICE"), D(l.price)},
                                {QStringLiteral("SPQTY"), D(l.qty)}};
            if (l.ck)
                v.emplace_back(QStringLiteral("CKNAME"), QString::fromUtf8(l.ck));
            values.push_back(std::move(v));
        }
        e->Goods().FillGridLines(values);
        e->RecalcTotals();
        return e;
    }
};

} // namespace prod
