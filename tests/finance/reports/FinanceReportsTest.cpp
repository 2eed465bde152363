// The outstanding reports and the account journal against one fixture worked out by hand: their
// rows agree with the postings, every account's journal sums to its balance in the accounts list,
// a renamed partner is one row; the accounts and partners that postings name cannot be deleted;
// a set made before the finance ledgers gets them filled from its bills.
#include "support/DmCase.h"

#include "core/Globals.h"
#include "core/UnitDm.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/Unit_BankDetail.h"
#include "finance/Unit_YfGetCount.h"
#include "finance/Unit_YsGetCount.h"
#include "finance/rules/FinanceAudit.h"
#include "finance/rules/Ledgers.h"
#include "finance/rules/OpeningBalances.h"
#include "masterdata/BankLogic.h"
#include "masterdata/MasterDataCommon.h"
#include "masterdata/PartnerLogic.h"
#include "masterdata/Unit_ZlBank.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "shell/SetVersion.h"
#include "support/rules/Values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMap>

namespace {

using bills::BillKindId;
using db::Decimal4;

using lztest::D;

const QDate kDay(2024, 5, 10);

class FinanceReportsTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(true);
        strUserCode = QStringLiteral("admin");
        strUserName = QStringLiteral("管理员");
        openTestSet(true);
        // The goods bills here have no lines: they post no stock, only their amounts due matter.
        wireAudits();
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        endEnv();
    }

    void partner(const char *code, const char *name)
    {
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES (:c, :n, TRUE, 0, 0)",
             {{"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}});
    }
    void account(const char *code, const char *name, const char *opening)
    {
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, INPUTDATE) "
             "VALUES (:c, :n, TRUE, :i, 0, '2024-01-01 08:00:00')",
             {{"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}, {"i", D(opening)}});
    }
    void audit(BillKindId kind, const QString &code, bool on = true)
    {
        bills::AuditStoredBill(tdm->fdCon, kind, code, on, bills::AuditOrigin::List, strUserName);
    }
    // An audited goods bill of a partner (its name as the bill copies it).
    QString goods(BillKindId kind, const char *partnerCode, const char *partnerName, const char *billMoney,
                  const char *discount = "0", const QDate &day = kDay)
    {
        bills::BillDocument d;
        d.kind = kind;
        d.setHead("DDATE", day);
        d.setHead("CUSCODE", QString::fromUtf8(partnerCode));
        d.setHead("CUSNAME", QString::fromUtf8(partnerName));
        d.setHead("BILLMONEY", D(billMoney));
        d.setHead("YHMONEY", D(discount));
        d.setHead("YSMONEY", D(billMoney) - D(discount));
        const QString code = bills::InsertBill(tdm->fdCon, d, strUserName, day);
        audit(kind, code);
        return code;
    }
    QString opening(int type, const char *partnerCode, const char *amount, const QDate &day = kDay)
    {
        finance::OpeningInput in;
        in.billType = type;
        in.day = day;
        in.partner = QString::fromUtf8(partnerCode) + QStringLiteral(")名称");
        in.handler = QStringLiteral("张三");
        in.amount = QString::fromUtf8(amount);
        return finance::InsertOpening(tdm->fdCon, in, strUserName);
    }
    // An audited receipt or payment.
    QString settle(BillKindId kind, const char *partnerCode, const char *bank, bool fromAdvance,
                   const std::vector<std::tuple<const char *, QString, const char *>> &lines, const QDate &day = kDay)
    {
        bills::BillDocument d;
        d.kind = kind;
        d.setHead("DDATE", day);
        d.setHead("CUSCODE", QString::fromUtf8(partnerCode));
        d.setHead("BANKCODE", QString::fromUtf8(bank));
        d.setHead("YSYF", fromAdvance);
        Decimal4 sum;
        int sh = 0;
        for (const auto &[label, doc, amount] : lines) {
            bills::BillLine l;
            l.sh = ++sh;
            l.values = {{"BUSBILLCODE", doc}, {"BILLTYPE", QString::fromUtf8(label)}, {"GETEDMONEY", D(amount)}};
            d.lines.push_back(l);
            sum += D(amount);
        }
        d.setHead("BILLMONEY", sum);
        const QString code = bills::InsertBill(tdm->fdCon, d, strUserName, day);
        audit(kind, code);
        return code;
    }
    QString money(BillKindId kind, const char *partnerCode, const char *bank, const char *amount,
                  const QString &szType = QString(), const QDate &day = kDay)
    {
        bills::BillDocument d;
        d.kind = kind;
        d.setHead("DDATE", day);
        if (kind == BillKindId::SZ)
            d.setHead("SZTYPE", szType);
        else
            d.setHead("CUSCODE", QString::fromUtf8(partnerCode));
        d.setHead("BANKCODE", QString::fromUtf8(bank));
        d.setHead("BILLMONEY", D(amount));
        const QString code = bills::InsertBill(tdm->fdCon, d, strUserName, day);
        audit(kind, code);
        return code;
    }

    // The rows of a report window's grid: field values by row.
    static QList<QMap<QString, QString>> rows(ui::DataGrid *grid)
    {
        QList<QMap<QString, QString>> out;
        db::DataSet *ds = grid->dataSet();
        ds->fetchAll();
        for (int r = 0; r < ds->recordCount(); ++r) {
            QMap<QString, QString> m;
            for (int c = 0; c < ds->fieldCount(); ++c) {
                const db::Value v = ds->value(r, c);
                m[ds->fieldDef(c).name] = ds->fieldDef(c).type == db::FieldType::Decimal ? v.asDecimal().toString() : v.asString().trimmed();
            }
            out << m;
        }
        return out;
    }
    static Decimal4 sum(ui::DataGrid *grid, const QString &field, const QString &whereField = {}, const QString &is = {})
    {
        Decimal4 s;
        db::DataSet *ds = grid->dataSet();
        for (int r = 0; r < ds->recordCount(); ++r)
            if (whereField.isEmpty() || ds->value(r, whereField).asString().trimmed() == is)
                s += ds->value(r, field).asDecimal();
        return s;
    }
};

} // namespace

TEST_F(FinanceReportsTest, ReportsAgreeWithThePostingsOfAFixtureWorkedOutByHand)
{
    partner("K1", "华东商贸");
    partner("K2", "西城百货");
    partner("S1", "南方供应");
    account("B1", "现金", "1000");
    account("B2", "工商银行", "5000");

    // Customer K1: two deliveries (the second with a discount), a return, an opening receivable.
    const QString xs1 = goods(BillKindId::XS, "K1", "华东商贸", "100");
    const QString xs2 = goods(BillKindId::XS, "K1", "华东商贸", "200", "20");
    const QString xt1 = goods(BillKindId::XT, "K1", "华东商贸", "30");
    const QString ys1 = opening(1, "K1", "50");
    // K2: a delivery, settled in full, and one of last month (outside the period).
    const QString xs3 = goods(BillKindId::XS, "K2", "西城百货", "70");
    goods(BillKindId::XS, "K2", "西城百货", "999", "0", QDate(2024, 4, 30));
    // Supplier S1: a purchase receipt and an opening payable settled in full.
    const QString jh1 = goods(BillKindId::JH, "S1", "南方供应", "400");
    const QString yf1 = opening(2, "S1", "60");

    // Movements: receipts into B1, one from the advance; a payment out of B2; an advance receipt
    // into B2; daily income and expense; one movement of last month.
    settle(BillKindId::SK, "K1", "B1", false, {{"销售送货单", xs1, "100"}, {"销售退货单", xt1, "-30"}, {"期初应收款", ys1, "20"}});
    money(BillKindId::RS, "K1", "B2", "150");
    settle(BillKindId::SK, "K1", "B1", true, {{"销售送货单", xs2, "80"}});
    settle(BillKindId::SK, "K2", "B1", false, {{"销售送货单", xs3, "70"}});
    settle(BillKindId::FK, "S1", "B2", false, {{"采购进货单", jh1, "300"}, {"期初应付款", yf1, "60"}});
    money(BillKindId::SZ, "", "B1", "45", QStringLiteral("日常收入"));
    money(BillKindId::SZ, "", "B2", "12.5", QStringLiteral("日常支出"));
    money(BillKindId::SZ, "", "B1", "8", QStringLiteral("日常支出"), QDate(2024, 4, 2));

    // Worked out by hand, for May 2024:
    //   K1: bills 100 + 200 - 30 + 50 = 320; discount 20; due 280 + 50 - 30 = 300;
    //       settled 100 + 80 - 30 + 20 = 170; outstanding 130.
    //   K2: 70 / 0 / 70 / 70 / 0 (the delivery of April is outside).
    //   S1: 400 / 0 / 400 / 300 / 100 (the settled opening payable drops out).
    TfrmYsGetCount ys;
    ys.dDate1->setDate(QDate(2024, 5, 1));
    ys.dDate2->setDate(QDate(2024, 5, 31));
    ys.RefreshRecord();
    auto got = rows(ys.DBGrid);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0]["CUSCODE"], "K1");
    EXPECT_EQ(got[0]["CUSNAME"], "华东商贸");
    EXPECT_EQ(got[0]["BILLMONEY"], "320");
    EXPECT_EQ(got[0]["YHMONEY"], "20");
    EXPECT_EQ(got[0]["YSMONEY"], "300");
    EXPECT_EQ(got[0]["GETEDMONEY"], "170");
    EXPECT_EQ(got[0]["NOGETMONEY"], "130");
    EXPECT_EQ(got[1]["CUSCODE"], "K2");
    EXPECT_EQ(got[1]["BILLMONEY"], "70");
    EXPECT_EQ(got[1]["NOGETMONEY"], "0");
    TfrmYfGetCount yf;
    yf.dDate1->setDate(QDate(2024, 5, 1));
    yf.dDate2->setDate(QDate(2024, 5, 31));
    yf.RefreshRecord();
    got = rows(yf.DBGrid);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["CUSCODE"], "S1");
    EXPECT_EQ(got[0]["YSMONEY"], "400");
    EXPECT_EQ(got[0]["GETEDMONEY"], "300");
    EXPECT_EQ(got[0]["NOGETMONEY"], "100");

    // The journal of May: each account's balance when May begins, then May's movements.
    //   B1: 1000 - 8 (April) = 992; +90 (100 - 30 + 20 receipt), +70, +45 -> 1197
    //   B2: 5000; +150, -360, -12.5 -> 4777.5
    TfrmBankDetail j;
    j.dDate1->setDate(QDate(2024, 5, 1));
    j.dDate2->setDate(QDate(2024, 5, 31));
    j.RefreshRecord();
    const QString account = QStringLiteral("帐户编码"), amount = QStringLiteral("收支金额"), type = QStringLiteral("收支类型");
    EXPECT_EQ(rows(j.DBGrid).size(), 2 + 6);
    EXPECT_EQ(sum(j.DBGrid, amount, account, "B1"), D("1197"));
    EXPECT_EQ(sum(j.DBGrid, amount, account, "B2"), D("4777.5"));
    EXPECT_EQ(sum(j.DBGrid, amount, type, "期初金额"), D("5992"));
    EXPECT_EQ(sum(j.DBGrid, amount, type, "采购支出"), D("-360"));
    // For every account: opening balance + receipts - payments = the balance in the accounts list.
    TfrmZlBank banks;
    banks.RefreshRecord(QString());
    db::DataSet *b = banks.DBGrid->dataSet();
    ASSERT_EQ(b->recordCount(), 2);
    for (int r = 0; r < b->recordCount(); ++r) {
        const QString code = b->value(r, "BANKCODE").asString().trimmed();
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(sum(j.DBGrid, amount, account, code), b->value(r, "BankMoney").asDecimal());
    }
    // One account chosen: its rows only.
    j.cbbBank->setCurrentText(QStringLiteral("B2)工商银行"));
    j.btnSearchClick();
    EXPECT_EQ(rows(j.DBGrid).size(), 1 + 3);
    EXPECT_EQ(sum(j.DBGrid, amount), D("4777.5"));
    // Over all time the opening rows are the accounts' opening balances.
    j.dDate1->setDate(QDate(2000, 1, 1));
    j.RefreshRecord();
    EXPECT_EQ(sum(j.DBGrid, amount, type, "期初金额"), D("6000"));
    EXPECT_EQ(sum(j.DBGrid, amount), D("1197") + D("4777.5"));

    // A partner renamed (its name, then its code) stays one row, under its current name and code.
    exec("UPDATE ZLCUSTOM SET CUSNAME='华东商贸集团' WHERE CUSCODE='K1'");
    goods(BillKindId::XS, "K1", "华东商贸集团", "10");
    ASSERT_TRUE(masterdata::RenamePartnerCode(tdm->fdCon, "K1", "K9"));
    goods(BillKindId::XS, "K9", "华东商贸集团", "1");
    ys.RefreshRecord();
    got = rows(ys.DBGrid);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1]["CUSCODE"], "K9");
    EXPECT_EQ(got[1]["CUSNAME"], "华东商贸集团");
    EXPECT_EQ(got[1]["BILLMONEY"], "331");
    EXPECT_EQ(got[1]["NOGETMONEY"], "141");
    // The partner filter takes the current name.
    ys.FilterCheck(0)->setChecked(true);
    ys.FilterBox(0)->SetValue(QStringLiteral("华东商贸集团"));
    ys.RefreshRecord();
    got = rows(ys.DBGrid);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["CUSCODE"], "K9");

    // The ledgers the postings kept are those the bills give.
    const auto ledger = [this] {
        QStringList out;
        db::Query q(tdm->fdCon, "SELECT D.BILLCODE, D.KIND, P.CUSCODE, D.GETEDMONEY FROM FINDUE D "
                                "JOIN FINPARTY P ON P.ID = D.PARTYID ORDER BY 1, 2");
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString() + q.value(r, 1).asString() + q.value(r, 2).asString() +
                       q.value(r, 3).asString();
        db::Query m(tdm->fdCon, "SELECT BILLCODE, KIND, BANKCODE, AMOUNT FROM FINMOVE ORDER BY 1, 2");
        m.open();
        for (int r = 0; r < m.recordCount(); ++r)
            out << m.value(r, 0).asString() + m.value(r, 1).asString() + m.value(r, 2).asString() +
                       m.value(r, 3).asString();
        return out;
    };
    const QStringList kept = ledger();
    finance::RebuildLedgers(tdm->fdCon);
    EXPECT_EQ(ledger(), kept);
}

TEST_F(FinanceReportsTest, AccountsAndPartnersThatPostingsNameCannotBeDeleted)
{
    partner("K1", "客户");
    partner("K2", "客户二");
    partner("K3", "客户三");
    account("B1", "现金", "0");
    account("B2", "银行", "0");
    account("B3", "备用", "0");
    money(BillKindId::RS, "K1", "B1", "10");                          // an advance
    money(BillKindId::SZ, "", "B2", "5", QStringLiteral("日常支出"));  // an expense
    const QString xs = goods(BillKindId::XS, "K2", "客户二", "10");
    settle(BillKindId::SK, "K2", "B3", false, {{"销售送货单", xs, "10"}});

    for (const char *b : {"B1", "B2", "B3"}) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(masterdata::FindBankUse(tdm->fdCon, b).isEmpty());
        EXPECT_THROW(masterdata::DeleteBank(tdm->fdCon, b), masterdata::InputError);
    }
    for (const char *p : {"K1", "K2"}) {
        SCOPED_TRACE(p);
        EXPECT_THROW(masterdata::DeletePartner(tdm->fdCon, p), masterdata::InputError);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLBANK").asInt(), 3);
    // One that nothing names goes.
    EXPECT_TRUE(masterdata::DeletePartner(tdm->fdCon, "K3"));
}

TEST_F(FinanceReportsTest, ASetMadeBeforeTheLedgersGetsThemFilledFromItsBills)
{
    partner("K1", "客户");
    account("B1", "现金", "0");
    const QString xs = goods(BillKindId::XS, "K1", "客户", "100");
    settle(BillKindId::SK, "K1", "B1", false, {{"销售送货单", xs, "40"}});
    money(BillKindId::SZ, "", "B1", "5", QStringLiteral("日常收入"));
    // The same bills in a set of version 1, without the ledgers.
    for (const char *sql : {"DROP TABLE FINDUE", "DROP TABLE FINMOVE", "DROP TABLE FINPARTY",
                            "DROP INDEX IX_YSYFMONEY_DDATE", "DROP INDEX IX_SZBILL_DDATE",
                            "UPDATE ZLDBVERSION SET VERSIONNO = 1"})
        exec(QString::fromLatin1(sql));
    EXPECT_EQ(shell::BringSetUpToDate(tdm->fdCon), 1);
    EXPECT_EQ(shell::ReadSetVersion(tdm->fdCon), shell::BuiltSetVersion());
    EXPECT_TRUE(shell::StructureFaults(tdm->fdCon).isEmpty());
    EXPECT_EQ(scalar("SELECT GETEDMONEY FROM FINDUE WHERE BILLCODE=:c", {{"c", xs}}).asDecimal(), D("40"));
    EXPECT_EQ(scalar("SELECT SUM(AMOUNT) FROM FINMOVE WHERE BANKCODE='B1'").asDecimal(), D("45"));
    EXPECT_EQ(scalar("SELECT P.CUSCODE FROM FINDUE D JOIN FINPARTY P ON P.ID = D.PARTYID").asString(), "K1");
}
