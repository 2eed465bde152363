// The warehouse lists of the assembly and disassembly editors as an operator's hands meet them:
// the list over a line's warehouse cell, the batch list 批量仓库 beside the grid and the product's
// 所在仓库 in the head, each given the focus as a click gives it, opened by its arrow, F4 or
// Alt+Down, and left by Esc, a second click or a click elsewhere, or picked from by a click on an
// item or by keys and Enter. Only a pick changes a warehouse, every line takes one (also a line
// whose warehouse is set), a wheel over a closed list changes nothing, and after a pick in a
// line's list the keys go back to the grid. Right after a click on a line's warehouse cell, F4 or
// Alt+Down opens that line's list, and Esc closes the list alone.
// The product of such a bill is no component of its own, however it comes to the lines.
#include "ProductionFixture.h"

#include "core/BillGoodsLines.h"
#include "platform/ui/StringGrid.h"
#include "support/KeyEntry.h"
#include "support/ListHands.h"

#include <QPushButton>

using namespace prod;
using namespace lztest;

namespace {

enum class Leave { Esc, SecondClick, ClickElsewhere };
const char *const kLeave[] = {"Esc", "a second click", "a click elsewhere"};

// The list over a line's warehouse cell, the batch list beside the grid, the product's warehouse.
enum class Which { Line, Batch, Head };
const char *const kWhich[] = {"the line's list", "批量仓库", "所在仓库"};

class WarehouseListHandsTest : public ProductionTest
{
protected:
    // G1 from 主仓, G2 from 北仓, G3 without a warehouse; the editor shown and active.
    std::unique_ptr<TfrmBaseBillForm> editor(BillKindId kind)
    {
        auto e = enter(kind, {"成品仓", "P1", "1", "12.5"},
                       {{"G1", "2", "1", "主仓"}, {"G2", "2", "1", "北仓"}, {"G3", "2", "1"}});
        e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
        e->show();
        QApplication::setActiveWindow(e.get());
        QCoreApplication::processEvents();
        return e;
    }
    static int stockCol(TfrmBaseBillForm &e) { return e.ColumnOfField(QStringLiteral("CKNAME")); }
    // "G1:主仓 G2:北仓 G3:", the lines with goods.
    static QString warehouses(TfrmBaseBillForm &e)
    {
        QStringList out;
        for (int r = 1; r < e.strGrid->rowCount(); ++r)
            if (!e.strGrid->isBlank(1, r))
                out << e.strGrid->cell(1, r) + QLatin1Char(':') + e.strGrid->cell(stockCol(e), r);
        return out.join(QLatin1Char(' '));
    }
    static void clickCell(TfrmBaseBillForm &e, int col, int row)
    {
        Click(e.strGrid->viewport(), e.strGrid->cellRect(col, row).center());
    }
    // The list over the line's warehouse cell, after a click on that cell.
    static TDropDownComboBox *lineList(TfrmBaseBillForm &e, int row)
    {
        clickCell(e, stockCol(e), row);
        TDropDownComboBox *list = e.Goods().cbbDetailStock;
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->geometry(), e.strGrid->cellRect(stockCol(e), row, e.Panel4));
        EXPECT_EQ(list->currentText(), e.strGrid->cell(stockCol(e), row));
        return list;
    }
    static QComboBox *listOf(TfrmBaseBillForm &e, Which which, int row)
    {
        if (which == Which::Line)
            return lineList(e, row);
        return which == Which::Batch ? e.Goods().cbbSelectStock : e.findChild<QComboBox *>(QStringLiteral("cbbStock"));
    }
    static void leave(TfrmBaseBillForm &e, QComboBox *c, Leave how)
    {
        switch (how) {
        case Leave::Esc:
            Key(Qt::Key_Escape);
            break;
        case Leave::SecondClick:
            ClickArrowAgain(c);
            break;
        case Leave::ClickElsewhere: {
            // The open list closes at the press outside it, and the click goes on to a cell.
            QWidget *popup = c->view()->window();
            Click(popup, popup->mapFromGlobal(e.strGrid->viewport()->mapToGlobal(e.strGrid->cellRect(2, 2).center())));
            clickCell(e, 2, 2);
            break;
        }
        }
        EXPECT_FALSE(Dropped(c));
    }
};

const QString kAsEntered = QStringLiteral("G1:主仓 G2:北仓 G3:");

} // namespace

TEST_F(WarehouseListHandsTest, OpeningAndLeavingAListChangesNoWarehouse)
{
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        for (Which which : {Which::Line, Which::Batch, Which::Head}) {
            for (Open how : {Open::Arrow, Open::F4, Open::AltDown}) {
                for (Leave left : {Leave::Esc, Leave::SecondClick, Leave::ClickElsewhere}) {
                    SCOPED_TRACE(bills::KindOf(kind).code.toStdString() + " " + kWhich[int(which)] + " (G1's)" +
                                 ", opened by " + OpenName(how) + ", left by " + kLeave[int(left)]);
                    auto e = editor(kind);
                    // The batch list shows what it gave the lines before, since changed line by line.
                    e->Goods().cbbSelectStock->setCurrentText(QStringLiteral("北仓"));
                    QComboBox *list = listOf(*e, which, 1);
                    const QString shown = list->currentText();
                    OpenList(list, how);
                    if (!Dropped(list))
                        continue;
                    // It opens on the warehouse it shows.
                    EXPECT_EQ(list->itemText(list->view()->currentIndex().row()), shown);
                    leave(*e, list, left);
                    EXPECT_EQ(warehouses(*e), kAsEntered);
                    EXPECT_EQ(list->currentText(), shown);
                    if (which == Which::Line && left != Leave::ClickElsewhere) {
                        EXPECT_TRUE(list->isVisible());
                    }
                }
            }
        }
    }
}

TEST_F(WarehouseListHandsTest, APickChangesItsLineAloneAndTheKeysGoBackToTheGrid)
{
    struct Step
    {
        int row;
        Open how;
        Pick pick;
        const char *ck;
        const char *after;
    };
    const Step steps[] = {
        {1, Open::Arrow, Pick::ClickItem, "北仓", "G1:北仓 G2:北仓 G3:"},
        // The same line again, its list brought back by a click on its cell.
        {1, Open::F4, Pick::Keys, "成品仓", "G1:成品仓 G2:北仓 G3:"},
        {2, Open::AltDown, Pick::Keys, "主仓", "G1:成品仓 G2:主仓 G3:"},
        {3, Open::Arrow, Pick::ClickItem, "成品仓", "G1:成品仓 G2:主仓 G3:成品仓"},
        {3, Open::F4, Pick::ClickItem, "北仓", "G1:成品仓 G2:主仓 G3:北仓"},
    };
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        auto e = editor(kind);
        for (const Step &s : steps) {
            SCOPED_TRACE(bills::KindOf(kind).code.toStdString() + ": G" + std::to_string(s.row) + " " + s.ck);
            TDropDownComboBox *list = lineList(*e, s.row);
            OpenList(list, s.how);
            PickItem(list, QString::fromUtf8(s.ck), s.pick);
            EXPECT_EQ(warehouses(*e), QString::fromUtf8(s.after));
            EXPECT_FALSE(list->isVisible());
            // Space now goes to the grid, never to 保存.
            EXPECT_EQ(QApplication::focusWidget(), e->strGrid);
            EXPECT_EQ(e->strGrid->col(), stockCol(*e));
            EXPECT_EQ(e->strGrid->row(), s.row);
        }

        // The batch list gives every line with goods the warehouse picked.
        OpenList(e->Goods().cbbSelectStock, Open::Arrow);
        PickItem(e->Goods().cbbSelectStock, QStringLiteral("主仓"), Pick::ClickItem);
        EXPECT_EQ(warehouses(*e), QStringLiteral("G1:主仓 G2:主仓 G3:主仓"));
        EXPECT_TRUE(e->strGrid->isBlank(stockCol(*e), 4));
    }
}

TEST_F(WarehouseListHandsTest, AWheelOverAClosedListChangesNothing)
{
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        for (Which which : {Which::Line, Which::Batch, Which::Head}) {
            SCOPED_TRACE(bills::KindOf(kind).code.toStdString() + " " + kWhich[int(which)] + " (G2's)");
            auto e = editor(kind);
            // Opened once before (a line's on G3, which has no warehouse), so that there is
            // something to step to; then given the focus by a click (a line's over G2's cell).
            QComboBox *list = listOf(*e, which, 3);
            OpenList(list, Open::Arrow);
            Key(Qt::Key_Escape);
            if (which == Which::Line)
                list = lineList(*e, 2);
            Click(list, TextPoint(list));
            ASSERT_GT(list->count(), 1);
            const QString shown = list->currentText();
            for (int dir : {-1, -1, 1, 1, 1})
                WheelNotch(list, dir);
            EXPECT_EQ(warehouses(*e), kAsEntered);
            EXPECT_EQ(list->currentText(), shown);
            EXPECT_FALSE(Dropped(list));
        }
    }
}

TEST_F(WarehouseListHandsTest, F4OrAltDownRightAfterAClickOnALinesWarehouseCellOpensItsList)
{
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        for (Open how : {Open::F4, Open::AltDown}) {
            SCOPED_TRACE(bills::KindOf(kind).code.toStdString() + " " + OpenName(how));
            auto e = editor(kind);
            // The click leaves the keys with the grid.
            TDropDownComboBox *list = lineList(*e, 2);
            ASSERT_EQ(QApplication::focusWidget(), e->strGrid);
            const auto open = [&] {
                Key(how == Open::F4 ? Qt::Key_F4 : Qt::Key_Down, how == Open::F4 ? Qt::NoModifier : Qt::AltModifier);
            };
            open();
            ASSERT_TRUE(Dropped(list));
            EXPECT_EQ(list->itemText(list->view()->currentIndex().row()), QStringLiteral("北仓"));
            // Esc closes the list alone: the bill stays open, nothing asked, the keys back with the grid.
            msgs->clear();
            Key(Qt::Key_Escape);
            EXPECT_FALSE(Dropped(list));
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(msgs->texts(), QStringList{});
            EXPECT_EQ(warehouses(*e), kAsEntered);
            EXPECT_EQ(QApplication::focusWidget(), e->strGrid);
            // Opened again by the key, a pick changes the line.
            open();
            PickItem(list, QStringLiteral("成品仓"), Pick::Keys);
            EXPECT_EQ(warehouses(*e), QStringLiteral("G1:主仓 G2:成品仓 G3:"));
            EXPECT_EQ(QApplication::focusWidget(), e->strGrid);
        }
    }
}

TEST_F(WarehouseListHandsTest, TheProductIsNoComponentOfItsOwn)
{
    const QString refusal = QStringLiteral("商品【P1】是本单的产品，不能作为它自己的物料。");
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX, BillKindId::BOM}) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        auto e = enter(kind, {kind == BillKindId::BOM ? nullptr : "成品仓", "P1", "1", "12.5"}, {});
        e->show();
        QApplication::setActiveWindow(e.get());
        msgs->clear();
        // 全选 in the goods picker: the product among the goods.
        wanted = {QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("G2")};
        e->strGrid->setCurrentCell(1, 1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(e->btnSelectSP->isVisible());
        Click(e->btnSelectSP, e->btnSelectSP->rect().center());
        EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G1"));
        EXPECT_EQ(e->strGrid->cell(1, 2), QStringLiteral("G2"));
        EXPECT_TRUE(e->strGrid->isBlank(1, 3));
        EXPECT_EQ(msgs->texts(), QStringList{refusal});

        // Its barcode scanned.
        msgs->clear();
        Click(e->edtSN, e->edtSN->rect().center());
        lztest::EnterText(e->edtSN, QStringLiteral("69P1"));
        Key(Qt::Key_Return);
        EXPECT_TRUE(e->strGrid->isBlank(1, 3));
        EXPECT_EQ(msgs->texts(), QStringList{refusal});
    }
}
