// The two order editors keep what the receipts and deliveries against an order have recorded:
// an order edited while goods arrive against it saves its own figures and leaves the delivered
// quantities as the audits left them.
#include "TradeEditorFixture.h"

using namespace trade;

TEST_F(TradeEditorTest, AnEditedOrderKeepsWhatHasBeenDeliveredAgainstIt)
{
    for (BillKindId kind : {BillKindId::JD, BillKindId::XD}) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        QString code;
        {
            auto e = newBill(kind);
            wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
            e->Goods().btnSelectSPClick();
            e->strGrid->setCurrentCell(1, 3);
            wanted = {QStringLiteral("G1")};
            e->Goods().btnSelectSPClick();
            type(*e, "SPQTY", 1, QStringLiteral("10"));
            type(*e, "SPQTY", 2, QStringLiteral("5"));
            type(*e, "SPQTY", 3, QStringLiteral("2"));
            EXPECT_TRUE(e->strGrid->isBlank(col(*e, "SPDHQTY"), 1));
            code = save(*e, false);
        }
        EXPECT_EQ(lines(kind, code, QStringLiteral("SPDHQTY")), QStringLiteral("0/0/0"));
        EXPECT_EQ(head(kind, code, QStringLiteral("BILLDHQTY || '|' || BILLQTY")), QStringLiteral("0.0000|17.0000"));

        // Audits against the order record 4 of line 1.
        auto delivered = [&](const char *line1, const char *line2, const char *total) {
            exec(QStringLiteral("UPDATE DBILL_2 SET SPDHQTY=IIF(SH=1, :a, :b) WHERE BILLCODE=:c AND SH IN (1, 2)"),
                 {{"a", D(line1)}, {"b", D(line2)}, {"c", code}});
            exec(QStringLiteral("UPDATE DBILL SET BILLDHQTY=:t WHERE BILLCODE=:c"), {{"t", D(total)}, {"c", code}});
        };
        delivered("4", "0", "4");
        auto e = make(kind);
        e->EditRecord(code);
        ASSERT_EQ(*shown, 1);
        EXPECT_EQ(shownIn(*e, "SPDHQTY", 1), QStringLiteral("4.00"));
        EXPECT_EQ(shownIn(*e, "SPDHQTY", 2), QStringLiteral("0.00"));

        // More arrives while the order is open here; then the order is changed and saved: a
        // price, a line gone, a line added.
        delivered("6", "1", "7");
        type(*e, "SPPRICE", 1, QStringLiteral("11"));
        e->strGrid->setCurrentCell(col(*e, "SPQTY"), 3);
        msgs->queueAnswer(true);
        e->Goods().mmDelClick();
        e->strGrid->setCurrentCell(1, 3);
        wanted = {QStringLiteral("G2")};
        e->Goods().btnSelectSPClick();
        save(*e, false);
        EXPECT_EQ(lines(kind, code, QStringLiteral("SH || ':' || SPCODE || ':' || SPPRICE || ':' || SPDHQTY")),
                  QStringLiteral("1:G1:11.0000:6.0000/2:G2:") + (IsSales(kind) ? QStringLiteral("4.4000") : QStringLiteral("3.3000")) +
                      QStringLiteral(":1.0000/4:G2:") + (IsSales(kind) ? QStringLiteral("4.4000") : QStringLiteral("3.3000")) +
                      QStringLiteral(":0.0000"));
        EXPECT_EQ(head(kind, code, QStringLiteral("BILLDHQTY || '|' || BILLQTY")), QStringLiteral("7.0000|16.0000"));
    }
}
