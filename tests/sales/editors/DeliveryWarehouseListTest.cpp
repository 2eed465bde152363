// The sales delivery's warehouse list as an operator's hands meet it: given the focus by a click,
// opened by its arrow, F4 or Alt+Down and left by Esc or a second click, it changes neither the
// warehouse nor the cost its lines carry; only a warehouse picked from it gives the lines that
// warehouse's cost.
#include "purchasing/editors/TradeEditorFixture.h"

#include "support/ListHands.h"

#include <QApplication>

using namespace trade;
using namespace lztest;

TEST_F(TradeEditorTest, TheDeliverysWarehouseListMovesTheLinesCostsOnlyByAPick)
{
    setStock(QStringLiteral("主仓"), "G1", "10", "6.25");
    setStock(QStringLiteral("北仓"), "G1", "4", "7.5");
    wanted = {QStringLiteral("G1")};
    for (Open how : {Open::Arrow, Open::F4, Open::AltDown}) {
        for (bool esc : {true, false}) {
            SCOPED_TRACE(std::string("opened by ") + OpenName(how) + (esc ? ", left by Esc" : ", left by a second click"));
            setStock(QStringLiteral("主仓"), "G1", "10", "6.25");
            auto e = newBill(BillKindId::XS);
            e->Goods().btnSelectSPClick();
            ASSERT_EQ(num(*e, "SPINPRICE", 1), D("6.25"));
            // The warehouse's cost moved on since the line was filled.
            setStock(QStringLiteral("主仓"), "G1", "10", "8");
            e->show();
            QApplication::setActiveWindow(e.get());
            QCoreApplication::processEvents();

            QComboBox *ck = warehouseOf(*e);
            OpenList(ck, how);
            EXPECT_EQ(ck->itemText(ck->view()->currentIndex().row()), QStringLiteral("主仓"));
            if (esc)
                Key(Qt::Key_Escape);
            else
                ClickArrowAgain(ck);
            EXPECT_FALSE(Dropped(ck));
            EXPECT_EQ(ck->currentText(), QStringLiteral("主仓"));
            EXPECT_EQ(num(*e, "SPINPRICE", 1), D("6.25"));

            OpenList(ck, how);
            PickItem(ck, QStringLiteral("北仓"), esc ? Pick::Keys : Pick::ClickItem);
            EXPECT_EQ(ck->currentText(), QStringLiteral("北仓"));
            EXPECT_EQ(num(*e, "SPINPRICE", 1), D("7.5"));
        }
    }
}
