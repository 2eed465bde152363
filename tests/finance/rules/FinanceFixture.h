// An account set copied from the template with the audits wired as the program wires them (every
// rules library's hooks, the auditor on this connection, see support/rules/Audits.h), and helpers that
// store the documents receipts and payments settle, store settlement and money bills through the
// bill store, and read balances back.
#pragma once

#include "support/rules/Audits.h"
#include "support/rules/TestEnv.h"
#include "support/rules/Values.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/rules/FinanceAudit.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/Ledgers.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <vector>

namespace fin {

using bills::BillKindId;
using db::Decimal4;

using lztest::D;

// Sets up a fresh account set for each test and gives the tests short calls to fill it and read
// it. A test stores partners and accounts, then bills, whose codes the storing helpers return;
// audit takes such a code and posts the bill, and the readers fetch the resulting balances and
// ledger sums. Everything here runs on the one connection. A partner has to be stored before its
// goods bills, since goodsBill looks the partner's name up.
inline const QString kOp = QStringLiteral("审核员");

// One line of a receipt or payment: label, settled code, amount.
struct SLine
{
    const char *label;
    QString doc;
    // Signed text: a goods return is settled with a minus, as "-30" beside a sale's "60".
    const char *amount;
};

class FinanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.openAccountSet(conn, QStringLiteral("FIN"));
        // Needs the connection already open on the account set, so it comes second.
        lztest::WireAudits(conn, kOp);
    }
    // The registries are cleared without reference to this object: they lie outside the fixture,
    // and hooks left in them would meet the next test.
    void TearDown() override { bills::ClearBillRegistries(); }

    // ys and yf are the advances the partner starts with, received and paid.
    void partner(const QString &code, const QString &name, const char *ys = "0", const char *yf = "0")
    {
        conn.execute("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES (:C, :N, TRUE, :YS, :YF)",
                     {{"C", code}, {"N", name}, {"YS", D(ys)}, {"YF", D(yf)}});
    }
    // The opening amount goes to INITMONEY while BANKMONEY starts at 0, so bankMoney shows
    // movements alone: after an opening of 1000 and an income of 30 it reads 30.
    void bank(const QString &code, const QString &name, const char *opening = "0")
    {
        conn.execute("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, INPUTDATE) "
                     "VALUES (:C, :N, TRUE, :I, 0, '2024-01-01 08:00:00')",
                     {{"C", code}, {"N", name}, {"I", D(opening)}});
    }
    // A goods bill as the sales and purchase bills store it; an audited one enters the ledger as
    // its audit does.
    void goodsBill(const QString &code, const char *type, const QString &partnerCode, const char *billMoney,
                   const char *discount = "0", bool audited = true, const char *settled = nullptr,
                   const QDate &day = QDate(2024, 3, 10))
    {
        // What the partner owes is the bill less its discount: 100 with a discount of 5 is stored
        // as 95 in YSMONEY.
        const Decimal4 due = D(billMoney) - D(discount);
        // An unknown partner code gives a null name rather than an error from the subselect.
        // GETEDMONEY stays null unless settled is given, which is not the same as passing "0".
        conn.execute("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, "
                     "GETEDMONEY, ISSH, ISOVER, BILLTYPE) VALUES (:C, :D, :P, "
                     "(SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE = :P), :B, :Y, :S, :G, :A, FALSE, :T)",
                     {{"C", code},
                      {"D", day},
                      {"P", partnerCode},
                      {"B", D(billMoney)},
                      {"Y", D(discount)},
                      {"S", due},
                      {"G", settled ? db::Value(D(settled)) : db::Value()},
                      {"A", audited},
                      {"T", QString::fromLatin1(type)}});
        // The row was written with ISSH already set, so no audit runs for it and the due has to be
        // recorded here. The type must be one that both lookups know.
        if (audited)
            finance::RecordDue(conn, *finance::DueKindOfBill(bills::FindKind(QString::fromLatin1(type))->id), code);
    }
    // A stored receipt (SK) or payment (FK) with its lines numbered 1, 2, ...; its total is the
    // sum of the lines unless given.
    QString settlement(BillKindId kind, const QString &partnerCode, const QString &bankCode, bool fromAdvance,
                       const std::vector<SLine> &lines, const char *total = nullptr)
    {
        bills::BillDocument doc = settlementDocument(kind, partnerCode, bankCode, fromAdvance, lines, total);
        return bills::InsertBill(conn, doc, kOp, QDate(2024, 3, 15));
    }
    // The same bill before it is stored.
    static bills::BillDocument settlementDocument(BillKindId kind, const QString &partnerCode, const QString &bankCode,
                                                  bool fromAdvance, const std::vector<SLine> &lines,
                                                  const char *total = nullptr)
    {
        bills::BillDocument doc;
        doc.kind = kind;
        Decimal4 sum;
        int sh = 0;
        for (const SLine &l : lines) {
            bills::BillLine line;
            line.sh = ++sh;
            // BILLTYPE on a line holds the label's text, such as 销售送货单, and not the two-letter
            // code that goodsBill stores in the column of the same name.
            line.values = {{"BUSBILLCODE", l.doc}, {"BILLTYPE", QString::fromUtf8(l.label)}, {"GETEDMONEY", D(l.amount)}};
            doc.lines.push_back(line);
            sum += D(l.amount);
        }
        doc.setHead("DDATE", QDate(2024, 3, 15));
        doc.setHead("BILLMAN", QStringLiteral("经手人"));
        doc.setHead("CUSCODE", partnerCode);
        // The same text for every partner, whatever name the partner's own row holds.
        doc.setHead("CUSNAME", QStringLiteral("单位"));
        doc.setHead("BANKCODE", bankCode);
        doc.setHead("BANKNAME", QStringLiteral("帐户"));
        // When true the bill draws on the partner's advance and the account does not move.
        doc.setHead("YSYF", fromAdvance);
        // A given total may differ from the lines, which lets a test store a head that disagrees
        // with them; lines of 60 and -30 otherwise give 30.
        doc.setHead("BILLMONEY", total ? D(total) : sum);
        return doc;
    }
    // A stored advance (RS, RF) or daily income or expense (SZ).
    QString moneyBill(BillKindId kind, const QString &partnerCode, const QString &bankCode, const char *amount,
                      const QString &szType = QString(), const QDate &day = QDate(2024, 3, 20))
    {
        bills::BillDocument doc;
        doc.kind = kind;
        doc.setHead("DDATE", day);
        doc.setHead("BILLMAN", QStringLiteral("经手人"));
        // An SZ bill has no partner and ignores partnerCode; the advances ignore szType.
        if (kind != BillKindId::SZ) {
            doc.setHead("CUSCODE", partnerCode);
            doc.setHead("CUSNAME", QStringLiteral("单位"));
        } else {
            // The type decides the direction: 日常收入 raises the account and 日常支出 lowers it, with the
            // amount positive in both.
            doc.setHead("SZTYPE", szType);
            doc.setHead("FEETYPE", QStringLiteral("水电费"));
        }
        doc.setHead("BANKCODE", bankCode);
        doc.setHead("BANKNAME", QStringLiteral("帐户"));
        doc.setHead("BILLMONEY", D(amount));
        return bills::InsertBill(conn, doc, kOp, day);
    }
    void audit(BillKindId kind, const QString &code, bool on = true)
    {
        // Takes the path of a stored bill, so the hooks wired in SetUp run. A refusal arrives as
        // an AuditRefusal exception, and passing on as false un-audits.
        bills::AuditStoredBill(conn, kind, code, on, bills::AuditOrigin::List, kOp);
    }

    db::Value value(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return conn.scalar(sql, params);
    }
    // The statement must name its one parameter :K.
    Decimal4 money(const QString &sql, const QString &key)
    {
        return value(sql, {{"K", key}}).asDecimal();
    }
    Decimal4 bankMoney(const QString &b) { return money("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE=:K", b); }
    Decimal4 advance(const QString &p, bool receipts = true)
    {
        return money(receipts ? "SELECT YSMONEY FROM ZLCUSTOM WHERE CUSCODE=:K" : "SELECT YFMONEY FROM ZLCUSTOM WHERE CUSCODE=:K",
                     p);
    }
    Decimal4 settled(const QString &doc)
    {
        db::Value v = value("SELECT GETEDMONEY FROM BUSBILL WHERE BILLCODE=:K", {{"K", doc}});
        // A null sends the read on to INITMONEY, where opening balances are kept. A goods bill
        // stored without a settled amount goes that way too.
        if (v.isNull())
            v = value("SELECT GETEDMONEY FROM INITMONEY WHERE BILLCODE=:K", {{"K", doc}});
        return v.asDecimal();
    }
    bool isOver(const QString &doc) { return value("SELECT ISOVER FROM BUSBILL WHERE BILLCODE=:K", {{"K", doc}}).asBool(); }
    Decimal4 ledgerSettled(const QString &doc)
    {
        // The ledger's own copy of the settled amount, read apart from the bill's so that a test
        // can compare the two.
        return money("SELECT GETEDMONEY FROM FINDUE WHERE BILLCODE=:K", doc);
    }
    Decimal4 ledgerMoves(const QString &b)
    {
        // SUM over no rows is null; COALESCE turns it into 0, so an account without movements
        // compares equal to zero.
        return money("SELECT COALESCE(SUM(AMOUNT), 0) FROM FINMOVE WHERE BANKCODE=:K", b);
    }

    // Declared before conn so that it is destroyed after it: the connection closes while the
    // directory still exists.
    lztest::TempAppDir env;
    db::Connection conn;
};

} // namespace fin
