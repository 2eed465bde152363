// What the bill editors' tests share (beside support/EditorProbe.h): a case on a real account set
// connected for windows, with the operator 张三, plain display formats, no audit, print or stock
// question after a save, the audits as the program wires them, the goods picker answered by the
// stub, and helpers that make an editor, save it answering the audit question and read the stored
// bill back.
#pragma once

#include "support/DmCase.h"
#include "support/EditorProbe.h"
#include "support/GoodsPickerStub.h"
#include "support/rules/Values.h"

#include "core/Globals.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"

#include <QLineEdit>
#include <QStringList>
#include <memory>

namespace lztest {

class BillEditorCase : public DmCase
{
protected:
    void SetUp() override
    {
        startEnv(false);
        openTestSet(false);
        connectForWindows();
        strUserName = QStringLiteral("张三");
        CountSet = QStringLiteral("0.");
        PriceSet = QStringLiteral("0.00");
        MoneySet = QStringLiteral("0.00");
        SaveAndSh = 0;
        SavedPopPrint = 0;
        iStockTip = 0;
        resetHooks();
        StubGoodsPicker(picks, wanted);
    }

    void TearDown() override
    {
        BillHooks() = BillEditorHooks();
        ShowGroupHook = nullptr;
        bills::ClearBillRegistries();
        endEnv();
    }

    // The editor hooks as a new program has them, and the audits as the program wires them.
    virtual void resetHooks()
    {
        BillHooks() = BillEditorHooks();
        ShowGroupHook = nullptr;
        wireAudits();
    }

    // An editor of the class, its modal run counted in *shown.
    template <class E>
    std::unique_ptr<TfrmBaseBillForm> probe()
    {
        auto e = std::make_unique<Probe<E>>();
        shown = &e->shown;
        return e;
    }

    // Saves, answering the audit question; the code the bill was stored under.
    QString save(TfrmBaseBillForm &e, bool audit)
    {
        msgs->queueAnswer(audit);
        EXPECT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
        return e.edtCode->text();
    }

    // A value of the stored head.
    QString head(bills::BillKindId kind, const QString &code, const QString &expr)
    {
        return scalar(QStringLiteral("SELECT ") + expr + QStringLiteral(" FROM ") + bills::KindOf(kind).headTable +
                          QStringLiteral(" WHERE BILLCODE=:c"),
                      {{"c", code}})
            .asString();
    }
    // A value of each stored line, in line order, joined with "/".
    QString lines(bills::BillKindId kind, const QString &code, const QString &expr)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT ") + expr + QStringLiteral(" FROM ") +
                                    bills::KindOf(kind).lineTable + QStringLiteral(" WHERE BILLCODE=:c ORDER BY SH"));
        q.setParam("c", code);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString();
        return out.join(QLatin1Char('/'));
    }

    QStringList picks, wanted;
    int *shown = nullptr;
};

} // namespace lztest
