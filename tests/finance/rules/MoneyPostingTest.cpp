// Advances and daily income and expense: their audit moves the partner's advance balance and the
// account, their un-audit takes the same back, and the account's movements stand in the ledger.
#include "FinanceFixture.h"

using namespace fin;

namespace {

// Takes stored bills through audit and un-audit and reads the balances after each step. The first
// test walks a table of cases, each pairing an entered amount with the signed changes it should
// cause, on a partner and account of its own. The second audits advances that name an unknown
// account or partner and expects a refusal with no trace. The last posts a mix of goods bills,
// settlements and money bills, then compares the ledger rows before and after a rebuild.
struct Case
{
    const char *what;
    BillKindId kind;
    const char *szType;        // SZ only
    const char *amount;
    const char *accountChange;
    const char *receiptsChange; // YSMONEY
    const char *paymentsChange; // YFMONEY
};

const std::vector<Case> &cases()
{
    using K = BillKindId;
    // An advance payment has opposite signs: 100 leaves the account (-100) while the advance held
    // with the partner grows (+100). In the last row, rounding to fewer than four decimals would
    // turn the movement into zero.
    static const std::vector<Case> c = {
        {"an advance receipt raises the advance and the account", K::RS, "", "100", "100", "100", "0"},
        {"an advance payment raises the advance and lowers the account", K::RF, "", "100", "-100", "0", "100"},
        {"a negative advance moves the balances the other way", K::RS, "", "-25.5", "-25.5", "-25.5", "0"},
        {"a daily income raises the account", K::SZ, "日常收入", "30", "30", "0", "0"},
        {"a daily expense lowers the account", K::SZ, "日常支出", "30", "-30", "0", "0"},
        {"an amount finer than the money mask moves exactly", K::SZ, "日常支出", "0.0001", "-0.0001", "0", "0"},
    };
    return c;
}

} // namespace

TEST_F(FinanceTest, AdvancesAndDailyIncomeAndExpenseMoveTheBalancesAndUnauditPutsThemBack)
{
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        ++n;
        // Fresh codes for each case keep the sums apart, as ledgerMoves adds up everything on an
        // account.
        const QString p = QStringLiteral("P%1").arg(n), b = QStringLiteral("B%1").arg(n);
        // Starting at 7 and 9, unequal and not zero, exposes a posting that overwrites a balance
        // or hits the wrong column: an advance receipt of 100 must give 107 and leave 9.
        partner(p, QStringLiteral("往来%1").arg(n), "7", "9");
        bank(b, QStringLiteral("帐户%1").arg(n), "1000");
        const QString code = moneyBill(c.kind, p, b, c.amount, QString::fromUtf8(c.szType));

        audit(c.kind, code);
        EXPECT_EQ(bankMoney(b), D(c.accountChange));
        EXPECT_EQ(ledgerMoves(b), D(c.accountChange));
        EXPECT_EQ(advance(p, true), D("7") + D(c.receiptsChange));
        EXPECT_EQ(advance(p, false), D("9") + D(c.paymentsChange));
        // Daily bills and advances are stored in different tables, and a table name cannot be
        // bound as a parameter.
        const QString table = c.kind == BillKindId::SZ ? "SZBILL" : "YSYFMONEY";
        EXPECT_EQ(value("SELECT SHMAN FROM " + table + " WHERE BILLCODE=:K", {{"K", code}}).asString(), kOp);

        audit(c.kind, code, false);
        EXPECT_EQ(bankMoney(b), Decimal4());
        // A sum of zero holds whether the movement was removed or offset by an opposite one.
        EXPECT_EQ(ledgerMoves(b), Decimal4());
        EXPECT_EQ(advance(p, true), D("7"));
        EXPECT_EQ(advance(p, false), D("9"));
        EXPECT_FALSE(value("SELECT ISSH FROM " + table + " WHERE BILLCODE=:K", {{"K", code}}).asBool());
        // Un-audit records its operator too.
        EXPECT_EQ(value("SELECT SHMAN FROM " + table + " WHERE BILLCODE=:K", {{"K", code}}).asString(), kOp);
    }
}

TEST_F(FinanceTest, AnAdvanceWhosePartnerOrAccountIsGoneChangesNothing)
{
    partner("K1", "客户");
    bank("B1", "现金");
    // Storing accepts the unknown account; the refusal comes only at audit. The partner is real
    // here, and in the next bill the account is, so a posting that stopped halfway would show in
    // one of the balances below.
    const QString noBank = moneyBill(BillKindId::RS, "K1", "GONE", "10");
    EXPECT_THROW(audit(BillKindId::RS, noBank), bills::AuditRefusal);
    const QString noPartner = moneyBill(BillKindId::RF, "GONE", "B1", "10");
    EXPECT_THROW(audit(BillKindId::RF, noPartner), bills::AuditRefusal);
    EXPECT_EQ(advance("K1"), Decimal4());
    EXPECT_EQ(bankMoney("B1"), Decimal4());
    EXPECT_EQ(value("SELECT COUNT(*) FROM YSYFMONEY WHERE ISSH IS TRUE").asInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM FINMOVE").asInt(), 0);
}

TEST_F(FinanceTest, TheLedgersRebuiltFromTheBillsAreTheLedgersThePostingsKept)
{
    partner("K1", "客户", "50");
    partner("S1", "供应商");
    bank("B1", "现金", "100");
    goodsBill("XS.1", "XS", "K1", "100");
    // The return is stored with a positive due of 30; its minus sign appears only on the settling
    // line.
    goodsBill("XT.1", "XT", "K1", "30");
    goodsBill("JH.1", "JH", "S1", "80");
    // Not audited, so it must not appear among the dues.
    goodsBill("XS.2", "XS", "K1", "5", "0", false);
    audit(BillKindId::SK, settlement(BillKindId::SK, "K1", "B1", false, {{"销售送货单", "XS.1", "60"}, {"销售退货单", "XT.1", "-30"}}));
    audit(BillKindId::FK, settlement(BillKindId::FK, "S1", "B1", false, {{"采购进货单", "JH.1", "80"}}));
    // Drawn from the 50 K1 starts with, so B1 does not move. With the 60 above it settles XS.1 in
    // full.
    audit(BillKindId::SK, settlement(BillKindId::SK, "K1", "B1", true, {{"销售送货单", "XS.1", "40"}}));
    audit(BillKindId::RS, moneyBill(BillKindId::RS, "K1", "B1", "20"));
    audit(BillKindId::SZ, moneyBill(BillKindId::SZ, "", "B1", "7", finance::kExpense));
    moneyBill(BillKindId::SZ, "", "B1", "1000", finance::kIncome);  // a draft: no movement

    // Lists both ledgers as text in a fixed order. Dues are joined to the partner's code instead
    // of showing PARTYID, so the comparison does not depend on how parties are numbered.
    auto snapshot = [this] {
        QStringList rows;
        db::Query d(conn, "SELECT D.BILLCODE, D.KIND, P.CUSCODE, D.YSMONEY, D.GETEDMONEY FROM FINDUE D "
                          "JOIN FINPARTY P ON P.ID = D.PARTYID ORDER BY 1, 2");
        d.open();
        for (int r = 0; r < d.recordCount(); ++r)
            rows << QStringLiteral("%1 %2 %3 %4 %5").arg(d.value(r, 0).asString(), d.value(r, 1).asString(),
                                                         d.value(r, 2).asString(), d.value(r, 3).asString(),
                                                         d.value(r, 4).asString());
        db::Query m(conn, "SELECT BILLCODE, KIND, BANKCODE, AMOUNT FROM FINMOVE ORDER BY 1, 2");
        m.open();
        for (int r = 0; r < m.recordCount(); ++r)
            rows << QStringLiteral("%1 %2 %3 %4").arg(m.value(r, 0).asString(), m.value(r, 1).asString(),
                                                      m.value(r, 2).asString(), m.value(r, 3).asString());
        return rows;
    };
    const QStringList kept = snapshot();
    // The movements come from the first receipt, the payment, the advance and the expense; the
    // receipt drawn from the advance and the draft add none.
    EXPECT_EQ(kept.size(), 3 + 4);  // three audited goods bills; four account movements
    finance::RebuildLedgers(conn);
    EXPECT_EQ(snapshot(), kept);
    // The account's movements are its balance's: 60 - 30 - 80 + 20 - 7.
    EXPECT_EQ(ledgerMoves("B1"), bankMoney("B1"));
    // The opening 100 of B1 is not part of this figure.
    EXPECT_EQ(bankMoney("B1"), D("-37"));
}
