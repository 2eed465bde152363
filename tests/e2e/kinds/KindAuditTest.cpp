// The kind table against the program as the main window starts it: every kind has an auditor, and
// a stored bill of every kind audits and un-audits from its list (the bill-list frame described by
// the kind alone) and from the editor's path with the same heads and the same stock.
#include "support/DmCase.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "platform/db/Query.h"
#include "wiring/Wiring.h"
#include "support/rules/KindDrafts.h"
#include "support/rules/Values.h"

#include <QDir>

namespace {

using bills::BillKind;
using db::Decimal4;

using lztest::D;

class KindAuditTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin(QStringLiteral("张三"));
        openTestSet(true);
        QDir().mkpath(app->path() + QStringLiteral("GridDB"));
        RegisterAllSubsystems();
        // Every goods in both warehouses at 100 × 5: bills at that price leave the cost at 5, so
        // an audit and its un-audit restore the stock exactly.
        for (const char *sp : {"G0", "G1", "G2"})
            exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :c)"), {{"c", QString::fromLatin1(sp)}});
        for (const char *ck : {"甲仓", "乙仓"})
            for (const char *sp : {"G0", "G1", "G2"})
                exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES (:w, :c, 100, 5)"),
                     {{"w", QString::fromUtf8(ck)}, {"c", QString::fromLatin1(sp)}});
        exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('K1', '客户一', TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) "
                            "VALUES ('B1', '现金', TRUE, 0, 0)"));
    }
    void TearDown() override
    {
        ClearRegistry();
        bills::ClearBillRegistries();
        endEnv();
    }

    // A draft of the kind, today (lztest::KindDraft): its warehouses, partner, head product and
    // lines as its row declares them, every goods at price 5.
    QString store(const BillKind &k)
    {
        bills::BillDocument d = lztest::KindDraft(k, QStringLiteral("K1"), QStringLiteral("客户一"));
        // A receipt or payment without lines settles nothing: its total, the sum of its lines, is 0.
        if (k.id == bills::BillKindId::SK || k.id == bills::BillKindId::FK)
            d.setHead(k.moneyColumn, D("0"));
        return bills::InsertBill(tdm->fdCon, d, QStringLiteral("李四"));
    }

    // The head row and every stock row, as text.
    QString head(const BillKind &k, const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT * FROM %1 WHERE BILLCODE=:c").arg(k.headTable));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        QStringList out;
        for (int c = 0; c < q.fieldCount(); ++c)
            out << q.fieldDef(c).name + QLatin1Char('=') + q.value(0, c).asString();
        return out.join(QLatin1Char('|'));
    }
    QString stock()
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO ORDER BY CKNAME, SPCODE"));
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << QStringLiteral("%1/%2:%3@%4")
                       .arg(q.value(r, 0).asString(), q.value(r, 1).asString(), q.value(r, 2).asDecimal().toString(4),
                            q.value(r, 3).asDecimal().toString(4));
        return out.join(QLatin1Char(' '));
    }
    QString auditState(const BillKind &k, const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT ISSH, SHMAN FROM %1 WHERE BILLCODE=:c").arg(k.headTable));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        return QStringLiteral("%1/%2").arg(q.value(0, 0).asBool() ? "T" : "F", q.value(0, 1).asString());
    }
    QString state(const BillKind &k, const QString &code) { return head(k, code) + QStringLiteral(" || ") + stock(); }

    // The list of the kind on the bill-list frame, its bill current.
    std::unique_ptr<TfrmBaseDataManager> listWith(const BillKind &k, const QString &code)
    {
        auto w = std::make_unique<TfrmBaseDataManager>();
        TBillListSpec s;
        s.kind = k.id;
        w->SetBillListSpec(s);
        w->FormShow();
        select(*w, code);
        return w;
    }
    void select(TfrmBaseDataManager &w, const QString &code)
    {
        db::DataSet *ds = w.DBGridMain->dataSet();
        ASSERT_TRUE(ds->locate(QStringLiteral("BILLCODE"), db::Value(code))) << code.toStdString();
        w.DBGridMain->setCurrentRow(ds->recNo());
    }
};

TEST_F(KindAuditTest, EveryKindAuditsTheSameFromItsListAndFromItsEditor)
{
    for (const BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        ASSERT_TRUE(bills::HasBillAuditor(k.id));
        const QString code = store(k);
        auto list = listWith(k, code);
        const QString draft = state(k, code);
        const QString stockBefore = stock();

        msgs->clear();
        list->ConfirRecord();
        if (!k.hasAuditState) {
            // Opening balances are in force once saved: both paths say so and change nothing.
            const QString why = k.name + QStringLiteral("不需要审核，保存后即已生效。");
            EXPECT_EQ(msgs->texts(), QStringList{why});
            EXPECT_EQ(state(k, code).toStdString(), draft.toStdString());
            try {
                bills::AuditStoredBill(k.id, code, true, bills::AuditOrigin::Editor);
                ADD_FAILURE() << "audited from the editor";
            } catch (const bills::AuditRefusal &e) {
                EXPECT_EQ(e.message(), why);
            }
            EXPECT_EQ(state(k, code).toStdString(), draft.toStdString());
            continue;
        }
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("审核成功")});
        const QString fromList = state(k, code);
        EXPECT_EQ(auditState(k, code), QStringLiteral("T/张三"));
        EXPECT_EQ(stock() != stockBefore, k.movesStock());

        select(*list, code);
        msgs->clear();
        list->CancelRecord();
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("去审成功。")});
        const QString undone = state(k, code);
        EXPECT_EQ(auditState(k, code), QStringLiteral("F/张三"));
        EXPECT_EQ(stock(), stockBefore);

        // The editor the list opens audits; the list shows it when the editor closes.
        bills::AuditStoredBill(k.id, code, true, bills::AuditOrigin::Editor);
        EXPECT_EQ(state(k, code).toStdString(), fromList.toStdString());
        list->ReloadKeeping(code);
        msgs->clear();
        list->CancelRecord();
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("去审成功。")});
        EXPECT_EQ(state(k, code).toStdString(), undone.toStdString());
    }
}

} // namespace
