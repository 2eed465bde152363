// The six purchasing and sales editors on a real account set (support/BillEditorCase.h): any of
// them made by its kind, with goods, two warehouses, the audits of every kind as the program wires
// them (the editor's audits recorded with where they were started), the goods picker answered by
// the stub, and helpers that type into cells as the operator does and read back what was stored.
#pragma once

#include "support/BillEditorCase.h"
#include "support/EditorCells.h"

#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "purchasing/Unit_CKJHBill.h"
#include "purchasing/Unit_CKJHDBill.h"
#include "purchasing/Unit_CKTHBill.h"
#include "sales/Unit_SXCHBill.h"
#include "sales/Unit_SXCHDBill.h"
#include "sales/Unit_SXTHBill.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <memory>
#include <vector>

namespace trade {

using bills::BillKindId;

using lztest::D;
using lztest::kAskAudit;
using lztest::Probe;

inline const std::vector<BillKindId> &TradeKinds()
{
    static const std::vector<BillKindId> kinds{BillKindId::JH, BillKindId::TH, BillKindId::JD,
                                               BillKindId::XS, BillKindId::XT, BillKindId::XD};
    return kinds;
}

inline bool IsSales(BillKindId k)
{
    return k == BillKindId::XS || k == BillKindId::XT || k == BillKindId::XD;
}

inline bool IsOrder(BillKindId k)
{
    return k == BillKindId::JD || k == BillKindId::XD;
}

class TradeEditorTest : public lztest::BillEditorCase
{
protected:
    void SetUp() override
    {
        BillEditorCase::SetUp();
        SXPrice = 1;
        JHPrice = 1;
        addGoods("G1", "6901", "5", "9");
        addGoods("G2", "6902", "3.3", "4.4");
        addWarehouse(QStringLiteral("主仓"));
        addWarehouse(QStringLiteral("北仓"));
    }

    void resetHooks() override
    {
        BillEditorCase::resetHooks();
        // The program's auditor, noting which kind was audited and where it was started.
        bills::RegisterBillAuditor([this](const bills::BillKind &kind, const QString &code, bool audit,
                                          bills::AuditOrigin origin) {
            audits << kind.code + (origin == bills::AuditOrigin::Editor ? QStringLiteral("|editor")
                                                                        : QStringLiteral("|list"));
            bills::AuditStoredBill(tdm->fdCon, kind.id, code, audit, origin, strUserName);
        });
    }

    void addGoods(const char *code, const char *sn, const char *in, const char *out)
    {
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE, SPNOTE)"
                            " VALUES (:c, :n, :s, :i, :o, TRUE, :nt)"),
             {{"c", QString::fromLatin1(code)}, {"n", QStringLiteral("品名") + QLatin1String(code)},
              {"s", QString::fromLatin1(sn)}, {"i", D(in)}, {"o", D(out)},
              {"nt", QStringLiteral("备注") + QLatin1String(code)}});
    }
    void addWarehouse(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", name}});
    }
    void setStock(const QString &ck, const char *code, const char *qty, const char *cost)
    {
        exec(QStringLiteral("UPDATE OR INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE)"
                            " VALUES (:w, :c, 'x', :q, :p) MATCHING (CKNAME, SPCODE)"),
             {{"w", ck}, {"c", QString::fromLatin1(code)}, {"q", D(qty)}, {"p", D(cost)}});
    }
    // "qty@cost" of the stock row, "none" without one.
    QString stock(const QString &ck, const char *code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c"));
        q.setParam("w", ck);
        q.setParam("c", QString::fromLatin1(code));
        q.open();
        if (q.isEmpty())
            return QStringLiteral("none");
        return q.value(0, 0).asDecimal().toString(4) + QLatin1Char('@') + q.value(0, 1).asDecimal().toString(4);
    }

    // The editor of the kind, its modal run counted in *shown.
    std::unique_ptr<TfrmBaseBillForm> make(BillKindId kind)
    {
        switch (kind) {
        case BillKindId::JH:
            return probe<TfrmCKJHBill>();
        case BillKindId::TH:
            return probe<TfrmCKTHBill>();
        case BillKindId::JD:
            return probe<TfrmCKJHDBill>();
        case BillKindId::XS:
            return probe<TfrmSXCHBill>();
        case BillKindId::XT:
            return probe<TfrmSXTHBill>();
        default:
            return probe<TfrmSXCHDBill>();
        }
    }
    static QString partnerOf(BillKindId kind)
    {
        return IsSales(kind) ? QStringLiteral("C1)客户一") : QStringLiteral("S1)供应商一");
    }

    // A new bill of the kind with handler, warehouse and partner.
    std::unique_ptr<TfrmBaseBillForm> newBill(BillKindId kind, const QString &ck = QStringLiteral("主仓"))
    {
        auto e = make(kind);
        e->AddRecord();
        e->edtEmp->setText(QStringLiteral("李四"));
        warehouseOf(*e)->setCurrentText(ck);
        e->Head().edtCustom->setText(partnerOf(kind));
        return e;
    }

    static QComboBox *warehouseOf(TfrmBaseBillForm &e)
    {
        return e.findChild<QComboBox *>(QStringLiteral("cbbStock"));
    }
    static int col(const TfrmBaseBillForm &e, const char *field)
    {
        return e.ColumnOfField(QLatin1String(field));
    }
    static bool has(const TfrmBaseBillForm &e, const char *field)
    {
        return col(e, field) >= 0;
    }
    // What the cell shows, and the exact number behind it (-999 when none).
    static QString shownIn(const TfrmBaseBillForm &e, const char *field, int row)
    {
        return e.strGrid->cell(col(e, field), row);
    }
    static db::Decimal4 num(const TfrmBaseBillForm &e, const char *field, int row)
    {
        return e.strGrid->number(col(e, field), row).value_or(D("-999"));
    }

    // Types into the cell of a field through its in-cell editor (lztest::TypeCell).
    static void type(TfrmBaseBillForm &e, const char *field, int row, const QString &text)
    {
        SCOPED_TRACE(field);
        lztest::TypeCell(e, col(e, field), row, text);
    }

    int count(const QString &sql)
    {
        return int(scalar(sql).asInt());
    }

    QStringList audits;
};

} // namespace trade
