// A new receipt saved through its editor while another workstation is auditing a document it
// names: the save waits for that audit and goes through after its commit, as a change meeting a
// held row does; it is not given up because the other was auditing.
#include "support/DmCase.h"
#include "support/ModalStep.h"
#include "support/rules/LockWaits.h"
#include "support/rules/Values.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/Unit_SXSKBill.h"
#include "platform/db/Transaction.h"
#include "platform/ui/StringGrid.h"
#include "wiring/Wiring.h"

#include <QComboBox>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using lztest::D;

using lztest::Quiet;

// Runs `work` here, on the windows' thread, and commits `held` from a thread of its own once the
// attachment `waiter` has begun a record lock wait, so that the commit comes while the work waits
// for it. False when the work ended without beginning one (`held` is committed after it then).
bool commitOnceWaitedFor(db::Transaction &held, qint64 waiter, const std::function<void()> &work)
{
    db::Connection probe;
    probe.open(held.connection().params());
    const qint64 before = lztest::LockWaitsOf(probe, waiter).waits;
    std::atomic_bool ended{false}, waited{false};
    std::thread watch([&] {
        while (!(waited = lztest::LockWaitsOf(probe, waiter).waits > before) && !ended)
            QThread::msleep(2);
        held.commit();
    });
    work();
    ended = true;
    watch.join();
    return waited;
}

class SettlementSaveWaitTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin();
        ManType = 1;
        openTestSet(true);
        RegisterAllSubsystems();
        // A wait for the other workstation ends with its commit, however busy the machine.
        lztest::ReopenWithoutLockTimeLimit(tdm->fdCon);
        SaveAndSh = 0;
        SavedPopPrint = 0;
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K1', '甲', TRUE, 0, 0)");
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) VALUES ('B1', '现金', TRUE, 0, 0)");
        exec("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, "
             "BILLTYPE) VALUES ('XS.1', CURRENT_DATE, 'K1', '甲', 100, 0, 100, 0, TRUE, 'XS')");
    }
    void TearDown() override
    {
        ClearRegistry();
        bills::ClearBillRegistries();
        endEnv();
    }
};

} // namespace

TEST_F(SettlementSaveWaitTest, ANewReceiptWaitsForTheAuditOfItsDocumentElsewhereAndIsSaved)
{
    // The other workstation's receipt of 30 from XS.1, audited in a transaction not yet committed:
    // the audit holds XS.1.
    db::Connection other;
    other.open(dm->fdCon.params());
    bills::BillDocument theirs;
    theirs.kind = bills::BillKindId::SK;
    theirs.setHead("DDATE", QDate::currentDate());
    theirs.setHead("BILLMAN", QStringLiteral("李四"));
    theirs.setHead("CUSCODE", QStringLiteral("K1"));
    theirs.setHead("CUSNAME", QStringLiteral("甲"));
    theirs.setHead("BANKCODE", QStringLiteral("B1"));
    theirs.setHead("BANKNAME", QStringLiteral("现金"));
    theirs.setHead("BILLMONEY", D("30"));
    theirs.lines.push_back(
        {1, {{"BUSBILLCODE", QStringLiteral("XS.1")}, {"BILLTYPE", QStringLiteral("销售送货单")}, {"GETEDMONEY", D("30")}}});
    const QString theirCode = bills::InsertBill(other, theirs, QStringLiteral("乙机"));
    db::Transaction auditing(other);
    bills::AuditStoredBill(other, bills::BillKindId::SK, theirCode, true, bills::AuditOrigin::List,
                           QStringLiteral("乙机"));

    // Here: a new receipt settling the rest of XS.1, saved while that audit runs.
    Quiet<TfrmSXSKBill> e;
    e.AddRecord();
    e.SetPartner(QStringLiteral("K1"), QStringLiteral("甲"));
    e.cbbBank->setCurrentText(QStringLiteral("B1)现金"));
    e.strGrid->setCurrentCell(1, 1);
    PickedDocument xs1;
    xs1.code = QStringLiteral("XS.1");
    xs1.billMoney = xs1.due = D("100");
    xs1.settled = D("30");
    xs1.outstanding = D("70");
    e.FillPickedDocuments({xs1});
    msgs->clear();
    msgs->queueAnswer(false);  // no audit now
    TfrmBaseBillForm::SaveResult saved = TfrmBaseBillForm::SaveResult::Invalid;
    EXPECT_TRUE(commitOnceWaitedFor(auditing, lztest::AttachmentId(dm->fdCon), [&] { saved = e.RunSaveFlow(); }))
        << "the save did not wait for the audit";

    EXPECT_EQ(saved, TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
    const QString code = e.edtCode->text();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKFKBILL_2 WHERE BILLCODE = :c AND BUSBILLCODE = 'XS.1'", {{"c", code}}).asInt(),
              1);
    // The other's audit went through as well.
    EXPECT_EQ(scalar("SELECT GETEDMONEY FROM BUSBILL WHERE BILLCODE = 'XS.1'").asDecimal(), D("30"));
    EXPECT_TRUE(*bills::StoredAuditState(dm->fdCon, bills::BillKindId::SK, theirCode));
}
