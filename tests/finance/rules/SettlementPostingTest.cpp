// Audits and un-audits of stored receipts and payments against the real account-set schema: what
// they write to the settled documents, the advance balances, the accounts and the finance ledger,
// and what they refuse.
#include "FinanceFixture.h"

#include "finance/rules/OpeningBalances.h"
#include "finance/rules/SettlementPosting.h"
#include "platform/db/Transaction.h"
#include "support/rules/LockWaits.h"

#include <functional>

using namespace fin;

namespace {

// A document the case's bill settles; its code is the case's prefix + code.
struct Doc
{
    const char *code;
    const char *type;            // XS, XT, JH, TH (goods bills), YS, YF (opening balances)
    const char *billMoney;
    const char *discount = "0";
    const char *settled = nullptr;  // NULL when none
    bool audited = true;
    bool otherPartner = false;
};

struct After
{
    const char *code;
    const char *settled;
    bool over;                   // goods bills only
};

struct Case
{
    const char *what;
    BillKindId kind;
    std::vector<Doc> docs;
    bool fromAdvance;
    std::vector<SLine> lines;    // doc: the document's own code (the prefix is added)
    const char *refusal;         // a text the refusal holds; null: the audit posts
    std::vector<After> after;
    const char *bankChange = "0";
    const char *advanceChange = "0";
    const char *total = nullptr; // the head's total when it is not the lines' sum
};

const std::vector<Case> &cases()
{
    using K = BillKindId;
    static const std::vector<Case> c = {
        {"part of a delivery into the account", K::SK, {{"A", "XS", "100"}}, false, {{"销售送货单", "A", "40"}},
         nullptr, {{"A", "40", false}}, "40"},
        {"the rest of a partly settled delivery settles it", K::SK, {{"A", "XS", "100", "0", "60"}}, false,
         {{"销售送货单", "A", "40"}}, nullptr, {{"A", "100", true}}, "40"},
        {"the amount due is the bill less its discount", K::SK, {{"A", "XS", "100", "5"}}, false,
         {{"销售送货单", "A", "95"}}, nullptr, {{"A", "95", true}}, "95"},
        {"a due amount finer than the money mask settles exactly", K::SK, {{"A", "XS", "33.3333"}}, false,
         {{"销售送货单", "A", "33.3333"}}, nullptr, {{"A", "33.3333", true}}, "33.3333"},
        {"part, then the rest of an opening receivable", K::SK, {{"O", "YS", "500", "0", "200"}}, false,
         {{"期初应收款", "O", "300"}}, nullptr, {{"O", "500", false}}, "300"},
        {"from the advance balance the account stays", K::SK, {{"A", "XS", "100"}}, true,
         {{"销售送货单", "A", "100"}}, nullptr, {{"A", "100", true}}, "0", "-100"},
        {"a delivery and a return: the return's settled amount rises by its absolute amount", K::SK,
         {{"A", "XS", "100"}, {"R", "XT", "30"}}, false, {{"销售送货单", "A", "100"}, {"销售退货单", "R", "-30"}},
         nullptr, {{"A", "100", true}, {"R", "30", true}}, "70"},
        {"returns outweighing the bills lower the account", K::SK, {{"A", "XS", "10"}, {"R", "XT", "30"}}, false,
         {{"销售送货单", "A", "10"}, {"销售退货单", "R", "-30"}}, nullptr, {{"A", "10", true}, {"R", "30", true}}, "-20"},
        {"a line of 0 posts nothing", K::SK, {{"A", "XS", "100"}}, false, {{"销售送货单", "A", "0"}}, nullptr,
         {{"A", "0", false}}, "0"},
        {"a payment of a receipt and a return", K::FK, {{"J", "JH", "200"}, {"T", "TH", "50"}}, false,
         {{"采购进货单", "J", "200"}, {"采购退货单", "T", "-50"}}, nullptr, {{"J", "200", true}, {"T", "50", true}},
         "-150"},
        {"a payment from the advance payments balance", K::FK, {{"J", "JH", "80"}, {"P", "YF", "40"}}, true,
         {{"采购进货单", "J", "80"}, {"期初应付款", "P", "40"}}, nullptr, {{"J", "80", true}, {"P", "40", false}},
         "0", "-120"},
        {"two lines on one delivery post in line order", K::SK, {{"A", "XS", "100"}}, false,
         {{"销售送货单", "A", "30"}, {"销售送货单", "A", "70"}}, nullptr, {{"A", "100", true}}, "100"},
        {"a negative opening receivable is settled in part by a negative line", K::SK, {{"O", "YS", "-50"}}, false,
         {{"期初应收款", "O", "-30"}}, nullptr, {{"O", "-30", false}}, "-30"},
        {"the rest of a negative opening receivable", K::SK, {{"O", "YS", "-50", "0", "-30"}}, false,
         {{"期初应收款", "O", "-20"}}, nullptr, {{"O", "-50", false}}, "-20"},
        {"a negative opening payable is settled by a negative line", K::FK, {{"P", "YF", "-40"}}, false,
         {{"期初应付款", "P", "-40"}}, nullptr, {{"P", "-40", false}}, "40"},
        {"an overpaid delivery is settled back toward its amount due", K::SK, {{"A", "XS", "100", "0", "120"}},
         false, {{"销售送货单", "A", "-20"}}, nullptr, {{"A", "100", true}}, "-20"},

        {"more than is outstanding is refused, naming the bill", K::SK, {{"A", "XS", "100", "0", "60"}}, false,
         {{"销售送货单", "A", "40.0001"}}, "第1行：销售送货单【"},
        {"the second of two lines that together exceed the due is named", K::SK, {{"A", "XS", "100"}}, false,
         {{"销售送货单", "A", "60"}, {"销售送货单", "A", "60"}}, "第2行"},
        {"a delivery line below nothing is refused", K::SK, {{"A", "XS", "100"}}, false,
         {{"销售送货单", "A", "-1"}}, "第1行"},
        {"a line taking back part of what a delivery had settled is refused", K::SK,
         {{"A", "XS", "100", "0", "60"}}, false, {{"销售送货单", "A", "-10"}}, "本次结算-10与未结金额方向相反"},
        {"a negative opening balance is not settled past zero", K::SK, {{"O", "YS", "-50", "0", "-30"}}, false,
         {{"期初应收款", "O", "-20.0001"}}, "尚未结算-20，本次结算-20.0001超出未结金额"},
        {"a positive line on a negative opening balance is refused", K::SK, {{"O", "YS", "-50"}}, false,
         {{"期初应收款", "O", "10"}}, "尚未结算-50，本次结算10与未结金额方向相反"},
        {"a label the receipt does not settle refuses the whole bill", K::SK,
         {{"A", "XS", "100"}, {"J", "JH", "10"}}, false, {{"销售送货单", "A", "10"}, {"采购进货单", "J", "10"}},
         "第2行的单据类型“采购进货单”"},
        {"a missing document is refused", K::SK, {}, false, {{"销售送货单", "GONE", "10"}}, "第1行：销售送货单【"},
        {"a draft delivery is refused", K::SK, {{"A", "XS", "100", "0", nullptr, false}}, false,
         {{"销售送货单", "A", "10"}}, "尚未审核"},
        {"another partner's delivery is refused", K::SK, {{"A", "XS", "100", "0", nullptr, true, true}}, false,
         {{"销售送货单", "A", "10"}}, "不是往来单位"},
        {"a label of another kind than the document is refused", K::SK, {{"A", "XS", "100"}}, false,
         {{"销售退货单", "A", "-10"}}, "不是销售退货单"},
        {"a total that is not the sum of the lines is refused", K::SK, {{"A", "XS", "100"}}, false,
         {{"销售送货单", "A", "10"}}, "不一致", {}, "0", "0", "11"},
    };
    return c;
}

} // namespace

TEST_F(FinanceTest, SettlementRulesOverRealAuditsAndUnaudits)
{
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        ++n;
        // Each case has its own partner, account and documents, so one account set serves the table.
        const QString p = QStringLiteral("P%1").arg(n), other = QStringLiteral("Q%1").arg(n);
        const QString b = QStringLiteral("B%1").arg(n);
        const QString prefix = QStringLiteral("%1-").arg(n);
        partner(p, QStringLiteral("往来%1").arg(n), "500", "500");
        partner(other, QStringLiteral("别家%1").arg(n));
        bank(b, QStringLiteral("帐户%1").arg(n), "1000");
        for (const Doc &d : c.docs) {
            const QString type = QString::fromLatin1(d.type);
            const QString code = type + prefix + QString::fromLatin1(d.code);
            const QString owner = d.otherPartner ? other : p;
            if (type == "YS" || type == "YF") {
                conn.execute("INSERT INTO INITMONEY (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMONEY, GETEDMONEY) "
                             "VALUES (:C, :T, DATE '2024-01-01', :P, '往来', :B, :G)",
                             {{"C", code}, {"T", type == "YS" ? 1 : 2}, {"P", owner}, {"B", D(d.billMoney)},
                              {"G", d.settled ? db::Value(D(d.settled)) : db::Value()}});
                finance::RecordDue(conn, type == "YS" ? finance::DueKind::OpeningReceivable : finance::DueKind::OpeningPayable,
                                   code);
            } else {
                goodsBill(code, d.type, owner, d.billMoney, d.discount, d.audited, d.settled);
            }
        }
        std::vector<SLine> lines = c.lines;
        for (SLine &l : lines) {
            const char *type = "XS";
            for (const Doc &d : c.docs)
                if (l.doc == QString::fromLatin1(d.code))
                    type = d.type;
            l.doc = QString::fromLatin1(type) + prefix + l.doc;
        }
        const QString code = settlement(c.kind, p, b, c.fromAdvance, lines, c.total);
        const bool receipt = c.kind == BillKindId::SK;
        const Decimal4 advanceBefore = advance(p, receipt);

        if (c.refusal) {
            try {
                audit(c.kind, code);
                ADD_FAILURE() << "audited";
            } catch (const bills::AuditRefusal &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
            }
            // Nothing of the bill counts: its state, the documents, the money.
            EXPECT_FALSE(value("SELECT ISSH FROM SKFKBILL WHERE BILLCODE=:K", {{"K", code}}).asBool());
            for (const Doc &d : c.docs)
                EXPECT_EQ(settled(QString::fromLatin1(d.type) + prefix + QString::fromLatin1(d.code)),
                          d.settled ? D(d.settled) : Decimal4());
            EXPECT_EQ(bankMoney(b), Decimal4());
            EXPECT_EQ(advance(p, receipt), advanceBefore);
            continue;
        }

        audit(c.kind, code);
        for (const After &a : c.after) {
            const char *type = "XS";
            for (const Doc &d : c.docs)
                if (QString::fromLatin1(a.code) == QString::fromLatin1(d.code))
                    type = d.type;
            const QString doc = QString::fromLatin1(type) + prefix + QString::fromLatin1(a.code);
            EXPECT_EQ(settled(doc), D(a.settled)) << doc.toStdString();
            EXPECT_EQ(ledgerSettled(doc), D(a.settled)) << doc.toStdString();
            if (QString::fromLatin1(type) != "YS" && QString::fromLatin1(type) != "YF")
                EXPECT_EQ(isOver(doc), a.over) << doc.toStdString();
        }
        EXPECT_EQ(bankMoney(b), D(c.bankChange));
        EXPECT_EQ(ledgerMoves(b), D(c.bankChange));
        EXPECT_EQ(advance(p, receipt), advanceBefore + D(c.advanceChange));
        EXPECT_EQ(value("SELECT SHMAN FROM SKFKBILL WHERE BILLCODE=:K", {{"K", code}}).asString(), kOp);

        // Un-audit puts every amount, flag and balance back exactly.
        audit(c.kind, code, false);
        for (const Doc &d : c.docs) {
            const QString doc = QString::fromLatin1(d.type) + prefix + QString::fromLatin1(d.code);
            EXPECT_EQ(settled(doc), d.settled ? D(d.settled) : Decimal4()) << doc.toStdString();
            EXPECT_EQ(ledgerSettled(doc), d.settled ? D(d.settled) : Decimal4()) << doc.toStdString();
            if (QString::fromLatin1(d.type) != "YS" && QString::fromLatin1(d.type) != "YF")
                EXPECT_FALSE(isOver(doc));
        }
        EXPECT_EQ(bankMoney(b), Decimal4());
        EXPECT_EQ(ledgerMoves(b), Decimal4());
        EXPECT_EQ(advance(p, receipt), advanceBefore);
    }
}

TEST_F(FinanceTest, OfTwoDraftReceiptsForOneBillTheSecondAuditIsRefusedNamingTheBill)
{
    partner("K1", "客户");
    bank("B1", "现金");
    goodsBill("XS.1", "XS", "K1", "100");
    // Both saved while nothing was settled: each alone is within the amount due.
    const QString first = settlement(BillKindId::SK, "K1", "B1", false, {{"销售送货单", "XS.1", "70"}});
    const QString second = settlement(BillKindId::SK, "K1", "B1", false, {{"销售送货单", "XS.1", "50"}});
    audit(BillKindId::SK, first);
    try {
        audit(BillKindId::SK, second);
        ADD_FAILURE() << "settled more than the amount due";
    } catch (const bills::AuditRefusal &e) {
        EXPECT_TRUE(e.message().contains("XS.1")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("尚未结算30")) << e.message().toStdString();
    }
    EXPECT_EQ(settled("XS.1"), D("70"));
    EXPECT_EQ(bankMoney("B1"), D("70"));
    // Once the first is taken back, the second fits.
    audit(BillKindId::SK, first, false);
    audit(BillKindId::SK, second);
    EXPECT_EQ(settled("XS.1"), D("50"));
    EXPECT_FALSE(isOver("XS.1"));
}

TEST_F(FinanceTest, ASaveAndAnOpenedBillNameALineNoAuditCouldPost)
{
    partner("K1", "客户");
    bank("B1", "现金");
    goodsBill("XS.1", "XS", "K1", "100");
    goodsBill("XS.DRAFT", "XS", "K1", "100", "0", false);
    goodsBill("JH.DRAFT", "JH", "K1", "100", "0", false);
    goodsBill("XT.1", "XT", "K1", "30");
    goodsBill("JH.1", "JH", "K1", "50");
    goodsBill("XS.K2", "XS", "K2", "100");
    conn.execute("INSERT INTO INITMONEY (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMONEY, GETEDMONEY) "
                 "VALUES ('YS.1', 1, DATE '2024-01-01', 'K1', '客户', 20, 0)");
    finance::RecordDue(conn, finance::DueKind::OpeningReceivable, "YS.1");
    conn.execute("INSERT INTO INITMONEY (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMONEY, GETEDMONEY) "
                 "VALUES ('YF.K2', 2, DATE '2024-01-01', 'K2', '别家', 20, 0)");
    finance::RecordDue(conn, finance::DueKind::OpeningPayable, "YF.K2");
    const struct
    {
        const char *what;
        BillKindId kind;
        std::vector<SLine> lines;
        const char *refusal;   // the save's; null: the save passes
        const char *audit;     // the audit's; null: the save's, with "审核" for "保存"
    } cases[] = {
        {"documents that are there", BillKindId::SK,
         {{"销售送货单", "XS.1", "10"}, {"销售退货单", "XT.1", "-5"}, {"期初应收款", "YS.1", "5"}}, nullptr, nullptr},
        {"a delivery deleted after it was picked", BillKindId::SK,
         {{"销售送货单", "XS.1", "10"}, {"销售送货单", "XS.GONE", "10"}},
         "第2行：销售送货单【XS.GONE】不存在，不能结算。请删除该行后再保存。", "第2行：销售送货单【XS.GONE】不存在，不能审核。"},
        {"a delivery un-audited after it was picked", BillKindId::SK,
         {{"销售送货单", "XS.1", "10"}, {"销售送货单", "XS.DRAFT", "10"}},
         "第2行：销售送货单【XS.DRAFT】未审核，不能结算。请删除该行，或将该单据审核后再保存。",
         "第2行：单据【XS.DRAFT】尚未审核，不能结算。"},
        {"an opening balance deleted", BillKindId::SK, {{"期初应收款", "YS.GONE", "10"}},
         "第1行：期初应收款【YS.GONE】不存在，不能结算。请删除该行后再保存。", "第1行：期初应收款【YS.GONE】不存在，不能审核。"},
        {"an opening balance looked for among the goods bills", BillKindId::SK, {{"销售送货单", "YS.1", "10"}},
         "第1行：销售送货单【YS.1】不存在，不能结算。请删除该行后再保存。", "第1行：销售送货单【YS.1】不存在，不能审核。"},
        {"a document of another kind than its label", BillKindId::SK, {{"销售送货单", "XT.1", "10"}},
         "第1行：单据【XT.1】不是销售送货单，不能结算。", nullptr},
        {"a label the payment does not settle", BillKindId::FK,
         {{"采购进货单", "JH.1", "10"}, {"销售送货单", "XS.1", "10"}},
         "第2行的单据类型“销售送货单”不能在采购付款单中结算，整张单据未保存。", nullptr},
        {"a payment whose receipt was deleted", BillKindId::FK, {{"采购进货单", "JH.GONE", "10"}},
         "第1行：采购进货单【JH.GONE】不存在，不能结算。请删除该行后再保存。", "第1行：采购进货单【JH.GONE】不存在，不能审核。"},
        {"a payment whose receipt was un-audited", BillKindId::FK, {{"采购进货单", "JH.DRAFT", "10"}},
         "第1行：采购进货单【JH.DRAFT】未审核，不能结算。请删除该行，或将该单据审核后再保存。",
         "第1行：单据【JH.DRAFT】尚未审核，不能结算。"},
        {"a delivery moved to another partner after it was picked", BillKindId::SK,
         {{"销售送货单", "XS.1", "10"}, {"销售送货单", "XS.K2", "10"}},
         "第2行：销售送货单【XS.K2】已不是往来单位【K1】的单据，不能结算。请删除该行后再保存。",
         "第2行：单据【XS.K2】不是往来单位【K1】的单据，不能结算。"},
        {"another partner's opening payable", BillKindId::FK, {{"期初应付款", "YF.K2", "10"}},
         "第1行：期初应付款【YF.K2】已不是往来单位【K1】的单据，不能结算。请删除该行后再保存。",
         "第1行：单据【YF.K2】不是往来单位【K1】的单据，不能结算。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = settlement(c.kind, "K1", "B1", false, c.lines);
        if (!c.refusal) {
            EXPECT_NO_THROW(finance::RefuseUnpostableSettlementLines(conn, c.kind, code));
            EXPECT_EQ(finance::UnsettleableStoredLines(conn, c.kind, code), QStringList());
            continue;
        }
        QString saved, audited;
        try {
            finance::RefuseUnpostableSettlementLines(conn, c.kind, code);
        } catch (const bills::AuditRefusal &e) {
            saved = e.message();
        }
        EXPECT_EQ(saved, QString::fromUtf8(c.refusal));
        // The bill opened says the same of the same line.
        EXPECT_EQ(finance::UnsettleableStoredLines(conn, c.kind, code), QStringList{saved});
        // The audit of the same stored bill refuses the same line.
        try {
            audit(c.kind, code);
        } catch (const bills::AuditRefusal &e) {
            audited = e.message();
        }
        EXPECT_EQ(audited, c.audit ? QString::fromUtf8(c.audit) : saved.replace(QStringLiteral("保存"), QStringLiteral("审核")));
    }
}

// Two workstations: a save of a receipt and the delete (or un-audit) of a document it names never
// cross. A delete, un-audit or move to another partner in flight makes the save wait, then refuse
// the document as gone, not audited or another partner's; a save in flight makes the delete or
// un-audit wait, which then finds the receipt's lines and is refused.
// Nothing is left naming a document that is not there.
TEST_F(FinanceTest, ASaveAndTheDeleteOfADocumentItNamesWaitForEachOther)
{
    partner("K1", "客户");
    bank("B1", "现金");
    goodsBill("XS.1", "XS", "K1", "100", "0", false);
    goodsBill("XS.2", "XS", "K1", "100", "0", false);
    audit(BillKindId::XS, "XS.2");
    goodsBill("XS.3", "XS", "K1", "100", "0", false);
    audit(BillKindId::XS, "XS.3");
    goodsBill("XS.4", "XS", "K1", "100", "0", false);
    audit(BillKindId::XS, "XS.4");
    for (const char *code : {"YS.1", "YS.2"}) {
        conn.execute("INSERT INTO INITMONEY (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMONEY, GETEDMONEY) "
                     "VALUES (:C, 1, DATE '2024-01-01', 'K1', '客户', 20, 0)",
                     {{"C", QString::fromLatin1(code)}});
        finance::RecordDue(conn, finance::DueKind::OpeningReceivable, QString::fromLatin1(code));
    }
    lztest::ReopenWithoutLockTimeLimit(conn);
    db::Connection other;
    other.open(conn.params());
    auto receipts = [&] { return value("SELECT COUNT(*) FROM SKFKBILL").asInt(); };
    // Runs the work on the waiting side: what it was refused, and any other failure.
    QString refused;
    std::string unexpected;
    auto attempt = [&](const std::function<void()> &work) {
        refused.clear();
        unexpected.clear();
        try {
            work();
        } catch (const bills::AuditRefusal &e) {
            refused = e.message();
        } catch (const std::exception &e) {
            unexpected = e.what();
        }
    };

    // The delete (or un-audit) first: the save waits for it, then finds the document gone (or not
    // audited) and stores nothing.
    const struct
    {
        const char *code, *label;
        std::function<void()> take;
        const char *refusal;   // the save's, %1 the label, %2 the code
    } first[] = {
        {"XS.1", "销售送货单", [&] { bills::DeleteDraft(other, BillKindId::XS, QStringLiteral("XS.1")); },
         "第1行：%1【%2】不存在，不能结算。请删除该行后再保存。"},
        {"YS.1", "期初应收款", [&] { bills::DeleteDraft(other, BillKindId::YS, QStringLiteral("YS.1")); },
         "第1行：%1【%2】不存在，不能结算。请删除该行后再保存。"},
        {"XS.3", "销售送货单",
         [&] {
             bills::AuditStoredBill(other, BillKindId::XS, QStringLiteral("XS.3"), false, bills::AuditOrigin::List, kOp);
         },
         "第1行：%1【%2】未审核，不能结算。请删除该行，或将该单据审核后再保存。"},
        {"XS.4", "销售送货单",
         [&] {
             // Moved to another partner: un-audited, edited, audited again.
             bills::AuditStoredBill(other, BillKindId::XS, QStringLiteral("XS.4"), false, bills::AuditOrigin::List, kOp);
             other.execute("UPDATE BUSBILL SET CUSCODE='K2' WHERE BILLCODE='XS.4'");
             bills::AuditStoredBill(other, BillKindId::XS, QStringLiteral("XS.4"), true, bills::AuditOrigin::List, kOp);
         },
         "第1行：%1【%2】已不是往来单位【K1】的单据，不能结算。请删除该行后再保存。"},
    };
    for (const auto &d : first) {
        SCOPED_TRACE(d.code);
        db::Transaction tr(other);
        d.take();
        EXPECT_TRUE(lztest::CommitWhileWaitedFor(tr, lztest::AttachmentId(conn), [&] {
            attempt([&] {
                // As the editor saves a new receipt.
                bills::RunNewBillSave(conn, [&] {
                    const QString code = settlement(BillKindId::SK, "K1", "B1", false,
                                                    {{d.label, QString::fromLatin1(d.code), "10"}});
                    finance::RefuseUnpostableSettlementLines(conn, BillKindId::SK, code);
                });
            });
        })) << "the save did not wait for the delete or un-audit";
        EXPECT_EQ(unexpected, "");
        EXPECT_EQ(refused, QString::fromUtf8(d.refusal).arg(QString::fromUtf8(d.label), d.code));
        EXPECT_EQ(receipts(), 0);
    }

    // The save first: the delete of an opening balance and the un-audit of a delivery it names
    // wait for it, then meet its lines.
    const struct
    {
        const char *code, *label;
        std::function<void()> take;
        QString refusal;   // what the delete or un-audit says
        bool namesReceipt;  // followed by the receipt's code
    } taken[] = {
        {"YS.2", "期初应收款", [&] { bills::DeleteDraft(other, BillKindId::YS, QStringLiteral("YS.2")); },
         finance::OpeningDeleteRefusal(1), false},
        {"XS.2", "销售送货单",
         [&] {
             bills::AuditStoredBill(other, BillKindId::XS, QStringLiteral("XS.2"), false, bills::AuditOrigin::List, kOp);
         },
         QStringLiteral("单据去审失败，已发生收款核销记录。如需去审请删除相关的销售收款单："), true},
    };
    // The save held open as its run holds it: waiting for no lock, no undo of a failed run.
    db::TransactionOptions saving;
    saving.wait = db::LockWait::NoWait;
    saving.undoOnRollback = false;
    for (const auto &t : taken) {
        SCOPED_TRACE(t.code);
        db::Transaction tr(conn, saving);
        const QString code = settlement(BillKindId::SK, "K1", "B1", false, {{t.label, QString::fromLatin1(t.code), "10"}});
        finance::RefuseUnpostableSettlementLines(conn, BillKindId::SK, code);
        EXPECT_TRUE(lztest::CommitWhileWaitedFor(tr, lztest::AttachmentId(other), [&] { attempt(t.take); }))
            << "the delete or un-audit did not wait for the save";
        EXPECT_EQ(unexpected, "");
        EXPECT_EQ(refused, t.refusal + (t.namesReceipt ? code : QString()));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM INITMONEY WHERE BILLCODE='YS.2'").asInt(), 1);
    EXPECT_TRUE(value("SELECT ISSH FROM BUSBILL WHERE BILLCODE='XS.2'").asBool());
}

// A line stored naming a draft (before the save refused documents that are not audited): another
// workstation cannot delete the draft from under it, and is told which settlements hold it, in
// the words of their own kind (also where another writer stored a line naming a bill of the other
// side); once they are gone the draft may go.
TEST_F(FinanceTest, ADraftThatAStoredLineNamesIsNotDeleted)
{
    partner("K1", "客户");
    bank("B1", "现金");
    goodsBill("XS.1", "XS", "K1", "100", "0", false);
    goodsBill("TH.1", "TH", "K1", "100", "0", false);
    goodsBill("JH.1", "JH", "K1", "100", "0", false);
    goodsBill("XT.1", "XT", "K1", "100", "0", false);
    const QString receipt = settlement(BillKindId::SK, "K1", "B1", false, {{"销售送货单", "XS.1", "10"}});
    const QString payment = settlement(BillKindId::FK, "K1", "B1", false, {{"采购退货单", "TH.1", "-10"}});
    const QString oddReceipt = settlement(BillKindId::SK, "K1", "B1", false, {{"采购进货单", "JH.1", "10"}});
    const QString oddPayment = settlement(BillKindId::FK, "K1", "B1", false, {{"销售退货单", "XT.1", "-10"}});
    const QString bothReceipt = settlement(BillKindId::SK, "K1", "B1", false, {{"销售退货单", "XT.1", "-10"}});
    const QString received = QStringLiteral("在销售收款单中已有本单据的收款记录："),
                  paid = QStringLiteral("在采购付款单中已有本单据的付款记录：");
    db::Connection other;
    other.open(conn.params());
    const struct
    {
        BillKindId kind;
        const char *code;
        std::vector<std::pair<BillKindId, QString>> settlements;
        QString refusal;
    } cases[] = {
        {BillKindId::XS, "XS.1", {{BillKindId::SK, receipt}}, QStringLiteral("不能删除，原因：") + received + receipt},
        {BillKindId::TH, "TH.1", {{BillKindId::FK, payment}}, QStringLiteral("不能删除，原因：") + paid + payment},
        {BillKindId::JH, "JH.1", {{BillKindId::SK, oddReceipt}}, QStringLiteral("不能删除，原因：") + received + oddReceipt},
        {BillKindId::XT, "XT.1", {{BillKindId::FK, oddPayment}, {BillKindId::SK, bothReceipt}},
         QStringLiteral("不能删除，原因：") + received + bothReceipt + QStringLiteral("；") + paid + oddPayment},
    };
    auto stored = [&](const char *code) {
        return value("SELECT COUNT(*) FROM BUSBILL WHERE BILLCODE=:K", {{"K", QString::fromLatin1(code)}}).asInt();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QString refused;
        try {
            bills::DeleteDraft(other, c.kind, QString::fromLatin1(c.code));
        } catch (const bills::AuditRefusal &e) {
            refused = e.message();
        }
        EXPECT_EQ(refused, c.refusal);
        EXPECT_EQ(stored(c.code), 1);
        for (const auto &[kind, code] : c.settlements)
            bills::DeleteDraft(conn, kind, code);
        EXPECT_NO_THROW(bills::DeleteDraft(other, c.kind, QString::fromLatin1(c.code)));
        EXPECT_EQ(stored(c.code), 0);
    }
}

TEST_F(FinanceTest, AMissingAccountOrPartnerFailsTheWholeAudit)
{
    partner("K1", "客户", "100");
    goodsBill("XS.1", "XS", "K1", "100");
    const QString intoNothing = settlement(BillKindId::SK, "K1", "NOBANK", false, {{"销售送货单", "XS.1", "40"}});
    EXPECT_THROW(audit(BillKindId::SK, intoNothing), bills::AuditRefusal);
    EXPECT_EQ(settled("XS.1"), Decimal4());
    EXPECT_FALSE(value("SELECT ISSH FROM SKFKBILL WHERE BILLCODE=:K", {{"K", intoNothing}}).asBool());
}

TEST_F(FinanceTest, AGoodsBillThatASettlementLineNamesKeepsItsAuditAndItsLedgerRow)
{
    partner("K1", "客户");
    bank("B1", "现金");
    // A delivery audited as the program audits it (without lines, it posts no stock) enters the
    // ledger; un-audit takes it out.
    goodsBill("XS.1", "XS", "K1", "100", "0", false);
    audit(BillKindId::XS, "XS.1");
    EXPECT_EQ(value("SELECT YSMONEY FROM FINDUE WHERE BILLCODE='XS.1' AND KIND=1").asDecimal(), D("100"));
    audit(BillKindId::XS, "XS.1", false);
    EXPECT_TRUE(value("SELECT COUNT(*) FROM FINDUE WHERE BILLCODE='XS.1'").asInt() == 0);

    // A line of a draft receipt is enough to keep it audited.
    audit(BillKindId::XS, "XS.1");
    const QString draft = settlement(BillKindId::SK, "K1", "B1", false, {{"销售送货单", "XS.1", "0"}});
    try {
        audit(BillKindId::XS, "XS.1", false);
        ADD_FAILURE() << "un-audited a bill a receipt names";
    } catch (const bills::AuditRefusal &e) {
        EXPECT_EQ(e.message(), "单据去审失败，已发生收款核销记录。如需去审请删除相关的销售收款单：" + draft);
    }
    EXPECT_TRUE(value("SELECT ISSH FROM BUSBILL WHERE BILLCODE='XS.1'").asBool());
    bills::DeleteDraft(conn, BillKindId::SK, draft);
    audit(BillKindId::XS, "XS.1", false);
    EXPECT_FALSE(value("SELECT ISSH FROM BUSBILL WHERE BILLCODE='XS.1'").asBool());
}

TEST_F(FinanceTest, ALongBillPostsExactlyAsItsLinesOneByOne)
{
    // Enough documents for several fetches and a block of many records, with codes in an order
    // unlike their lines'.
    partner("K1", "客户");
    bank("B1", "现金");
    std::vector<SLine> lines;
    Decimal4 total;
    for (int i = 0; i < 600; ++i) {
        const QString code = QStringLiteral("XS.%1").arg((i * 7919) % 600, 4, 10, QChar('0'));
        goodsBill(code, "XS", "K1", "10.0001");
        const char *amount = i % 3 == 0 ? "10.0001" : "3.3333";
        lines.push_back({"销售送货单", code, amount});
        total += D(amount);
    }
    const QString code = settlement(BillKindId::SK, "K1", "B1", false, lines);
    EXPECT_EQ(finance::PostSettlement(conn, BillKindId::SK, code, true), 600);
    EXPECT_EQ(value("SELECT COUNT(*) FROM BUSBILL WHERE ISOVER IS TRUE").asInt(), 200);
    EXPECT_EQ(value("SELECT SUM(GETEDMONEY) FROM BUSBILL").asDecimal(), total);
    EXPECT_EQ(value("SELECT SUM(GETEDMONEY) FROM FINDUE").asDecimal(), total);
    EXPECT_EQ(bankMoney("B1"), total);
}
