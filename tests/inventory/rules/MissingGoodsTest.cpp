// A bill of any kind that moves stock whose goods code has no goods record (the goods deleted while
// an editor held it, or a line stored by another writer) is refused by both audit paths and by the
// save, naming the line and the code; nothing is posted or stored.
#include "PostingFixture.h"

#include "support/rules/KindDrafts.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "inventory/rules/StockPosting.h"

#include <functional>

using namespace posting;

namespace {

using bills::AuditOrigin;
using bills::BillKindId;

class MissingGoodsTest : public PostingTest
{
protected:
    int count(const QString &sql, const QString &code = QString())
    {
        if (code.isEmpty())
            return int(conn.scalar(sql).asInt());
        return int(conn.scalar(sql, {{"C", code}}).asInt());
    }
    static QString refusal(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const bills::AuditRefusal &e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(MissingGoodsTest, EveryStockKindRefusesToAuditOrSaveGoodsWithoutARecord)
{
    const QString audited = QStringLiteral("没有商品资料（已被删除或从未建立），整张单据未审核。");
    const QString saved = QStringLiteral("没有商品资料（已被删除或从未建立），单据未保存。请重新选择商品后再保存。");
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        if (!k.movesStock())
            continue;
        SCOPED_TRACE(k.code.toStdString());
        for (const char *g : {"G0", "G1", "G2"})
            goodsRecord(conn, QString::fromLatin1(g));
        bills::BillDocument stored = lztest::KindDraft(k, QString(), QString());
        const QString code = bills::InsertBill(conn, stored, op);
        const QString isAudited = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BILLCODE=:C AND ISSH IS TRUE").arg(k.headTable);

        // Gone once the bill was stored: each audit path refuses the whole bill, naming the line.
        conn.execute("DELETE FROM ZLSPINFO WHERE SPCODE='G2'");
        const std::vector<std::pair<const char *, std::function<void()>>> paths = {
            {"list", [&] { bills::AuditStoredBill(k.id, code, true, AuditOrigin::List); }},
            {"editor", [&] { bills::AuditStoredBill(k.id, code, true, AuditOrigin::Editor); }},
            {"audit on the connection",
             [&] { bills::AuditStoredBill(conn, k.id, code, true, AuditOrigin::List, op); }},
        };
        for (const auto &[path, audit] : paths) {
            EXPECT_EQ(refusal(audit), QStringLiteral("第2行的商品【G2】") + audited) << path;
            EXPECT_EQ(count(isAudited, code), 0) << path;
            EXPECT_EQ(count("SELECT COUNT(*) FROM STOCKINFO"), 0) << path;
        }

        // Nor is it saved, edited or new.
        bills::BillDocument edit = *bills::LoadBill(conn, k.id, code);
        edit.setHead("BILLNOTE", QStringLiteral("改过"));
        EXPECT_EQ(refusal([&] { bills::UpdateDraft(conn, edit, op); }), QStringLiteral("第2行的商品【G2】") + saved);
        EXPECT_TRUE(bills::LoadBill(conn, k.id, code)->headValue("BILLNOTE").asString().isEmpty());
        const QString heads = QStringLiteral("SELECT COUNT(*) FROM %1").arg(k.headTable);
        const int before = count(heads);
        bills::BillDocument fresh = lztest::KindDraft(k, QString(), QString());
        EXPECT_EQ(refusal([&] { bills::InsertBill(conn, fresh, op); }), QStringLiteral("第2行的商品【G2】") + saved);
        EXPECT_EQ(count(heads), before);

        // The product of an assembly or disassembly is posted like a line.
        goodsRecord(conn, QStringLiteral("G2"));
        if (k.hasHeadStep) {
            conn.execute("DELETE FROM ZLSPINFO WHERE SPCODE='G0'");
            EXPECT_EQ(refusal([&] { bills::AuditStoredBill(k.id, code, true); }), QStringLiteral("产品【G0】") + audited);
            EXPECT_EQ(count("SELECT COUNT(*) FROM STOCKINFO"), 0);
            goodsRecord(conn, QStringLiteral("G0"));
        }

        // Every goods there: the bill audits and posts.
        bills::AuditStoredBill(k.id, code, true);
        EXPECT_EQ(count(isAudited, code), 1);
        EXPECT_GT(count("SELECT COUNT(*) FROM STOCKINFO"), 0);
        bills::AuditStoredBill(k.id, code, false);
        conn.execute("DELETE FROM STOCKINFO");
    }
}

} // namespace
