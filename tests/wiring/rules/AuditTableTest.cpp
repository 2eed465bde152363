// The audit of every kind as the program wires it (every rules library's hook table,
// RegisterAuditRules), read as one table: per kind, the hooks at each point in the order they run,
// what the audit of a stored bill of the kind changes (stock rows, the movement journal, the
// progress of the order it names, its own settled flag, the documents it settles, the accounts,
// the advance balances, the finance ledgers), and that its un-audit puts every one of them back;
// and how many times its audit may run.
// A kind missing from the table, a registration forgotten, added or moved to another point fails
// here.
#include "support/rules/Audits.h"
#include "support/rules/KindDrafts.h"
#include "support/rules/TestEnv.h"
#include "support/rules/Values.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDate>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using bills::AuditHookPoint;
using bills::BillKind;
using bills::BillKindId;
using lztest::D;

// Each change the audits make, and where it is read.
const std::vector<std::pair<const char *, const char *>> kChanges = {
    {"stock", "SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO ORDER BY CKNAME, SPCODE"},
    {"journal", "SELECT BILLCODE, KIND, SH, STEP, ISSH, POSTSIGN, QTY, DONEQTY FROM MOVEJOURNAL "
                "ORDER BY BILLCODE, KIND, SH, STEP"},
    {"order", "SELECT H.BILLCODE, H.BILLDHQTY, L.SH, L.SPDHQTY FROM DBILL H JOIN DBILL_2 L ON L.BILLCODE = H.BILLCODE "
              "ORDER BY H.BILLCODE, L.SH"},
    {"settled flag", "SELECT BILLCODE, ISOVER FROM BUSBILL WHERE BILLCODE = :c"},
    {"settlement", "SELECT BILLCODE, GETEDMONEY, ISOVER FROM BUSBILL WHERE BILLCODE <> :c "
                   "UNION ALL SELECT BILLCODE, GETEDMONEY, NULL FROM INITMONEY ORDER BY 1"},
    {"accounts", "SELECT BANKCODE, BANKMONEY FROM ZLBANK ORDER BY BANKCODE"},
    {"advances", "SELECT CUSCODE, YSMONEY, YFMONEY FROM ZLCUSTOM ORDER BY CUSCODE"},
    {"amounts due", "SELECT BILLCODE, KIND, BILLMONEY, YSMONEY, GETEDMONEY FROM FINDUE ORDER BY BILLCODE, KIND"},
    {"movements", "SELECT BILLCODE, KIND, BANKCODE, AMOUNT FROM FINMOVE ORDER BY BILLCODE, KIND"},
};

struct Row
{
    BillKindId kind;
    // The hooks, "point name" in the order they run, the points in the frame's order.
    const char *hooks;
    // What its audit changes, in the order of kChanges; null: it has no audit.
    const char *changes;
};

const QString kStockChanges = QStringLiteral("stock|journal");

const std::vector<Row> &table()
{
    using I = BillKindId;
    static const std::vector<Row> rows = {
        {I::RK, "posting inventory.stock", "stock|journal"},
        {I::CK, "posting inventory.stock", "stock|journal"},
        {I::JH, "guard finance.settled | posting inventory.stock | extra purchasing.extras | ledger finance.due | "
                 "delete finance.settled",
         "stock|journal|order|settled flag|amounts due"},
        {I::TH, "guard finance.settled | posting inventory.stock | ledger finance.due | delete finance.settled",
         "stock|journal|amounts due"},
        {I::XS, "guard finance.settled | posting inventory.stock | extra sales.extras | ledger finance.due | "
                 "delete finance.settled",
         "stock|journal|order|settled flag|amounts due"},
        {I::XT, "guard finance.settled | posting inventory.stock | ledger finance.due | delete finance.settled",
         "stock|journal|amounts due"},
        {I::JD, "delete purchasing.receipts | edit purchasing.receipts", "journal"},
        {I::XD, "delete sales.deliveries | edit sales.deliveries", "journal"},
        {I::LR, "posting inventory.stock", "stock|journal"},
        {I::LT, "posting inventory.stock", "stock|journal"},
        {I::SC, "posting inventory.stock", "stock|journal"},
        {I::DB, "check inventory.transfer | posting inventory.stock", "stock|journal"},
        {I::PD, "check inventory.stocktaking | posting inventory.stock", "stock|journal"},
        {I::ZZ, "posting inventory.stock", "stock|journal"},
        {I::CX, "posting inventory.stock", "stock|journal"},
        {I::BOM, "", ""},
        {I::SK, "posting finance.settlement", "settlement|accounts|amounts due|movements"},
        {I::FK, "posting finance.settlement", "settlement|accounts|amounts due|movements"},
        {I::YS, "delete finance.settled", nullptr},
        {I::YF, "delete finance.settled", nullptr},
        {I::RS, "posting finance.balances", "accounts|advances|movements"},
        {I::RF, "posting finance.balances", "accounts|advances|movements"},
        {I::SZ, "posting finance.balances", "accounts|movements"},
    };
    return rows;
}

class AuditTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.openAccountSet(conn, QStringLiteral("AUDITS"));
        lztest::WireAudits(conn, op);
        for (const char *g : {"G0", "G1", "G2"})
            conn.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :c)"), {{"c", QString::fromLatin1(g)}});
        // Every goods in both warehouses at 100 × 5: bills at that price leave the cost at 5.
        for (const char *ck : {"甲仓", "乙仓"})
            for (const char *g : {"G0", "G1", "G2"})
                conn.execute(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES (:w, :c, 100, 5)"),
                             {{"w", QString::fromUtf8(ck)}, {"c", QString::fromLatin1(g)}});
        for (const char *c : {"K1", "S1"})
            conn.execute(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) "
                                        "VALUES (:c, :c, TRUE, 50, 50)"),
                         {{"c", QString::fromLatin1(c)}});
        conn.execute(QStringLiteral("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) "
                                    "VALUES ('B1', '现金', TRUE, 0, 1000)"));
    }
    void TearDown() override { bills::ClearBillRegistries(); }

    static bool supplier(BillKindId k)
    {
        using I = BillKindId;
        return k == I::JH || k == I::TH || k == I::JD || k == I::FK || k == I::RF || k == I::YF;
    }

    // A draft of the kind dated today, as its editor stores it: warehouses, partner (a supplier's
    // or a customer's), account, head product and lines as its row declares them, every goods at
    // price 5, an amount of 25 (less all of it as a discount when dueNothing: the list's audit
    // finds it settled); goods bills name the audited order of their side, receipts and payments
    // settle 10 of the audited delivery or receipt of theirs.
    QString store(const BillKind &k, bool dueNothing = false)
    {
        const QString partner = supplier(k.id) ? QStringLiteral("S1") : QStringLiteral("K1");
        bills::BillDocument d =
            lztest::KindDraft(k, partner, partner, k.id == BillKindId::JD || k.id == BillKindId::XD);
        if (dueNothing && k.headTable == QLatin1String("BUSBILL"))
            d.setHead(QStringLiteral("YHMONEY"), D("25"));
        if (k.id == BillKindId::SZ)
            d.setHead(QStringLiteral("SZTYPE"), QStringLiteral("日常支出"));
        if (k.id == BillKindId::JH || k.id == BillKindId::XS)
            d.setHead(QStringLiteral("DBILLCODE"), k.id == BillKindId::JH ? purchaseOrder : customerOrder);
        if (k.id == BillKindId::SK || k.id == BillKindId::FK) {
            const bool receipt = k.id == BillKindId::SK;
            d.setHead(QStringLiteral("YSYF"), false);
            d.setHead(QStringLiteral("BILLMONEY"), D("10"));
            d.lines.push_back({1,
                               {{QStringLiteral("BUSBILLCODE"), receipt ? deliveryToSettle : receiptToSettle},
                                {QStringLiteral("BILLTYPE"), receipt ? QStringLiteral("销售送货单") : QStringLiteral("采购进货单")},
                                {QStringLiteral("GETEDMONEY"), D("10")}}});
        }
        return bills::InsertBill(conn, d, op);
    }

    QString audited(BillKindId kind)
    {
        const QString code = store(bills::KindOf(kind));
        bills::AuditStoredBill(kind, code, true);
        return code;
    }

    // Every change's rows as text.
    std::map<QString, QString> snapshot(const QString &code)
    {
        std::map<QString, QString> out;
        for (const auto &[name, sql] : kChanges) {
            db::Query q(conn, QString::fromLatin1(sql));
            if (QString::fromLatin1(sql).contains(QLatin1String(":c")))
                q.setParam(QStringLiteral("c"), code);
            q.open();
            q.fetchAll();
            QStringList rows;
            for (int r = 0; r < q.recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < q.fieldCount(); ++c)
                    cells << q.value(r, c).asString();
                rows << cells.join(QLatin1Char('/'));
            }
            out[QString::fromUtf8(name)] = rows.join(QLatin1Char(' '));
        }
        return out;
    }
    static QString changed(const std::map<QString, QString> &before, const std::map<QString, QString> &after)
    {
        QStringList names;
        for (const auto &[name, sql] : kChanges)
            if (before.at(QString::fromUtf8(name)) != after.at(QString::fromUtf8(name)))
                names << QString::fromUtf8(name);
        return names.join(QLatin1Char('|'));
    }
    static QString hooks(BillKindId kind)
    {
        const std::pair<AuditHookPoint, const char *> points[] = {
            {AuditHookPoint::UnauditGuard, "guard"}, {AuditHookPoint::Check, "check"},
            {AuditHookPoint::Posting, "posting"},    {AuditHookPoint::Extra, "extra"},
            {AuditHookPoint::Ledger, "ledger"},      {AuditHookPoint::DeleteGuard, "delete"},
            {AuditHookPoint::EditGuard, "edit"},
        };
        QStringList out;
        for (const auto &[point, what] : points)
            for (const QString &name : bills::RegisteredHookNames(kind, point))
                out << QString::fromLatin1(what) + QLatin1Char(' ') + name;
        return out.join(QStringLiteral(" | "));
    }

    lztest::TempAppDir app;
    db::Connection conn;
    const QString op = QStringLiteral("张三");
    QString purchaseOrder, customerOrder, deliveryToSettle, receiptToSettle;
};

TEST_F(AuditTableTest, WhatTheAuditOfEveryKindRunsAndChanges)
{
    // Every kind once, in the kind table's order.
    for (size_t i = 0; i < bills::AllBillKinds().size(); ++i) {
        const BillKind &k = bills::AllBillKinds()[i];
        ASSERT_LT(i, table().size()) << "the kind " << k.code.toStdString() << " has no row in this table";
        ASSERT_EQ(table()[i].kind, k.id) << "the row of the kind " << k.code.toStdString()
                                         << " is missing here or out of the kind table's order";
    }
    ASSERT_EQ(table().size(), bills::AllBillKinds().size()) << "a row of no kind";

    purchaseOrder = audited(BillKindId::JD);
    customerOrder = audited(BillKindId::XD);
    receiptToSettle = audited(BillKindId::JH);
    deliveryToSettle = audited(BillKindId::XS);

    for (const Row &row : table()) {
        const BillKind &k = bills::KindOf(row.kind);
        SCOPED_TRACE(k.code.toStdString());
        EXPECT_EQ(hooks(row.kind).toStdString(), row.hooks);
        EXPECT_EQ(bills::HasBillAuditor(row.kind), true);
        // The finance bills' audits meet on the accounts and advance balances: more runs.
        const bool moneyBill = QStringList{"SK", "FK", "RS", "RF", "SZ"}.contains(k.code);
        EXPECT_EQ(k.auditAttempts, moneyBill ? 4 * bills::kStoreAttempts : bills::kStoreAttempts);

        const QString code = store(k, true);
        const auto draft = snapshot(code);
        if (!row.changes) {
            EXPECT_THROW(bills::AuditStoredBill(row.kind, code, true), bills::AuditRefusal);
            EXPECT_EQ(changed(draft, snapshot(code)), QString());
            continue;
        }
        bills::AuditStoredBill(row.kind, code, true);
        EXPECT_EQ(bills::StoredAuditState(conn, row.kind, code), std::optional<bool>(true));
        EXPECT_EQ(changed(draft, snapshot(code)).toStdString(), row.changes);

        bills::AuditStoredBill(row.kind, code, false);
        EXPECT_EQ(bills::StoredAuditState(conn, row.kind, code), std::optional<bool>(false));
        EXPECT_EQ(changed(draft, snapshot(code)), QString());
    }
}

} // namespace
