// A double-click on a delivery line's 单价 chooses the whole price, whether another cell or the
// price's own (its editor closed) was chosen before: "40" typed over 30.25 is 40 and the line's
// amount for two follows, 80.00 on screen and stored, not 40.25 and 80.50.
#include "purchasing/editors/TradeEditorFixture.h"
#include "support/CellTyping.h"
#include "support/MouseHands.h"

#include <QApplication>

using namespace trade;

TEST_F(TradeEditorTest, ADoubleClickOnADeliveryPriceChoosesTheWholePrice)
{
    for (const bool priceChosen : {false, true}) {
        SCOPED_TRACE(priceChosen ? "the price's cell chosen, its editor closed" : "another cell chosen");
        auto e = newBill(BillKindId::XS);
        e->show();
        e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
        QApplication::setActiveWindow(e.get());
        QCoreApplication::processEvents();
        wanted = {QStringLiteral("G1")};
        e->Goods().btnSelectSPClick();
        type(*e, "SPPRICE", 1, QStringLiteral("30.25"));
        type(*e, "SPQTY", 1, QStringLiteral("2"));
        ASSERT_EQ(shownIn(*e, "SPMONEY", 1), QStringLiteral("60.50"));

        e->strGrid->setFocus();
        e->strGrid->setCurrentCell(col(*e, priceChosen ? "SPPRICE" : "SPQTY"), 1);
        if (priceChosen) {
            lztest::PressKey(Qt::Key_Escape);
            QCoreApplication::processEvents();
            ASSERT_EQ(QGuiApplication::focusObject(), e->strGrid) << "the price's editor is closed";
        }
        lztest::DoubleClick(e->strGrid->viewport(), e->strGrid->cellRect(col(*e, "SPPRICE"), 1).center());
        lztest::Type({QStringLiteral("4"), QStringLiteral("0")});
        lztest::PressKey(Qt::Key_Return, QStringLiteral("\r"));
        QCoreApplication::processEvents();
        EXPECT_EQ(num(*e, "SPPRICE", 1), D("40"));
        EXPECT_EQ(shownIn(*e, "SPMONEY", 1), QStringLiteral("80.00"));
        const QString code = save(*e, false);
        EXPECT_EQ(lines(BillKindId::XS, code, QStringLiteral("SPPRICE || '|' || SPMONEY")),
                  QStringLiteral("40.0000|80.0000"));
    }
}
