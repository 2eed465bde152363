// The buttons over a cell of the six purchasing and sales editors (the goods button over the code,
// the recent-price "…" over the price) stand over their own cell whatever moves it: a wheel notch,
// a sideways scroll, a column resize, a column move, a line above it made taller. Each is then
// either hidden or inside its cell, with the cell's text stopping short of it.
#include "TradeEditorFixture.h"

#include "platform/ui/StringGrid.h"
#include "support/Screenshot.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

using namespace trade;

namespace {

// One notch of the mouse wheel down, over the lines.
void wheelNotch(QWidget *view)
{
    const QPointF at(view->width() / 2, view->height() / 2);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
}

} // namespace

TEST_F(TradeEditorTest, ACellsButtonFollowsItsCell)
{
    struct Case
    {
        BillKindId kind;
        bool priceButton;   // the orders have none
    };
    const Case cases[] = {{BillKindId::JH, true},  {BillKindId::TH, true},  {BillKindId::JD, false},
                          {BillKindId::XS, true},  {BillKindId::XT, true},  {BillKindId::XD, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(bills::KindOf(c.kind).code.toStdString());
        auto e = newBill(c.kind);
        ui::StringGrid *grid = e->strGrid;
        QHeaderView *header = grid->horizontalHeader();
        // Narrower than the columns and lower than the lines: they scroll both ways.
        e->show();
        e->resize(820, 560);
        QCoreApplication::processEvents();
        for (int r = 1; r <= 30; ++r) {
            grid->setCell(1, r, QStringLiteral("G1"));
            grid->setCell(2, r, QStringLiteral("品名G1"));
            grid->setNumber(col(*e, "SPPRICE"), r, D("98765.4"));
        }

        QList<std::pair<QPushButton *, int>> buttons{{e->btnSelectSP, 1}};
        if (c.priceButton)
            buttons.append({e->btnSelectPrice, col(*e, "SPPRICE")});
        for (const auto &[button, buttonCol] : buttons) {
            SCOPED_TRACE(button->objectName().toStdString());
            grid->verticalScrollBar()->setValue(0);
            grid->horizontalScrollBar()->setValue(0);
            grid->setCurrentCell(buttonCol, 6);
            // Hidden, or inside the current cell with the cell's text ending where it begins.
            const auto expectOverItsCell = [&](const char *step, bool inView) {
                SCOPED_TRACE(step);
                QCoreApplication::processEvents();
                ASSERT_EQ(grid->col(), buttonCol);
                const QRect cell = grid->visualRect(grid->model()->index(grid->row() - 1, grid->col()));
                const QRect view = grid->viewport()->rect();
                if (inView) {
                    ASSERT_TRUE(view.contains(cell));
                    EXPECT_TRUE(button->isVisible());
                }
                if (!button->isVisible())
                    return;
                const QRect at(grid->viewport()->mapFromGlobal(button->mapToGlobal(QPoint(0, 0))), button->size());
                EXPECT_TRUE(cell.contains(at)) << "cell " << cell.x() << "," << cell.y() << " " << cell.width()
                                               << "x" << cell.height() << ", button " << at.x() << "," << at.y()
                                               << " " << at.width() << "x" << at.height();
                EXPECT_TRUE(view.contains(at));
                if (QLineEdit *ed = grid->cellEditor()) {
                    EXPECT_LE(ed->mapTo(grid->viewport(), QPoint(ed->width() - ed->textMargins().right(), 0)).x(),
                              at.left());
                }
            };
            expectOverItsCell("chosen", true);

            // (a) One wheel notch: line 6 moves up, still in view.
            wheelNotch(grid->viewport());
            ASSERT_GT(grid->verticalScrollBar()->value(), 0);
            expectOverItsCell("wheel", true);
            if (button == e->btnSelectPrice && c.kind == BillKindId::JH) {
                EXPECT_FALSE(lztest::SaveScreenshot(e->Panel4, QStringLiteral("bill-price-button-after-wheel")).isEmpty());
            }

            // (b) Sideways, two columns: the code column leaves the view, the price moves left.
            const int left = grid->horizontalScrollBar()->value();
            grid->horizontalScrollBar()->setValue(left + 2);
            ASSERT_GT(grid->horizontalScrollBar()->value(), left);
            expectOverItsCell("sideways", false);
            grid->horizontalScrollBar()->setValue(0);
            grid->scrollTo(grid->currentIndex());
            expectOverItsCell("back", true);

            // (c) The cell's own column narrower and the one before it wider: the cell's right end
            // moves left, where a button left behind would stand over the next column.
            header->resizeSection(buttonCol, header->sectionSize(buttonCol) - 20);
            header->resizeSection(buttonCol - 1, header->sectionSize(buttonCol - 1) + 10);
            expectOverItsCell("resize", true);

            // (d) The column before the cell moved to the end: the cell moves left.
            grid->horizontalScrollBar()->setValue(0);
            const int before = header->visualIndex(buttonCol - 1);
            header->moveSection(before, header->count() - 1);
            expectOverItsCell("move", true);
            header->moveSection(header->count() - 1, before);

            // (e) A line above the first one shown gets taller: the view keeps its first line at
            // the top, so the cell stays where it is once the view has laid itself out again.
            QHeaderView *rows = grid->verticalHeader();
            const int above = grid->verticalScrollBar()->value() - 1;
            ASSERT_GE(above, 0);
            rows->resizeSection(above, rows->sectionSize(above) + 15);
            expectOverItsCell("taller line", true);
        }
    }
}
