// The warehouse list over a line's 所在仓库 / 收货仓库 cell in the assembly and disassembly editors:
// whatever moves the cell (a scroll, a wheel notch, the window, a column resized or moved, a line
// above taller or removed) the list stands over its own line's cell or is hidden, and what is
// chosen in it as it then stands goes to the line under it and to no other.
#include "ProductionFixture.h"

#include "core/BillGoodsLines.h"
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>

using namespace prod;

namespace {

constexpr int kLines = 40;

// One notch of the mouse wheel down, over the lines.
void wheelNotch(QWidget *view)
{
    const QPointF at(view->width() / 2, view->height() / 2);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
}

class LineWarehouseTest : public ProductionTest
{
protected:
    // An editor of the kind at the size an operator's screen gives it, with lines C1 .. C40, each
    // from 主仓.
    std::unique_ptr<TfrmBaseBillForm> editorWithLines(BillKindId kind)
    {
        auto e = enter(kind, {"成品仓", "P1", "1", "12.5"}, {});
        std::vector<goods::LineValues> lines;
        for (int i = 1; i <= kLines; ++i)
            lines.push_back({{QStringLiteral("SPCODE"), QStringLiteral("C%1").arg(i)},
                             {QStringLiteral("SPNAME"), QStringLiteral("品名")},
                             {QStringLiteral("SPPRICE"), D("2")},
                             {QStringLiteral("SPQTY"), D("1")},
                             {QStringLiteral("CKNAME"), QStringLiteral("主仓")}});
        e->Goods().FillGridLines(lines);
        e->show();
        e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
        QApplication::setActiveWindow(e.get());
        QCoreApplication::processEvents();
        return e;
    }
    static int stockCol(TfrmBaseBillForm &e) { return e.ColumnOfField(QStringLiteral("CKNAME")); }
    // The goods code of the line whose warehouse cell the list covers as the operator sees it:
    // empty while it is hidden, "?" when it covers no such cell whole.
    static QString lineUnderList(TfrmBaseBillForm &e)
    {
        QWidget *list = e.Goods().cbbDetailStock;
        if (!list->isVisible())
            return QString();
        for (int r = 1; r < e.strGrid->rowCount(); ++r)
            if (e.strGrid->cellRect(stockCol(e), r, e.Panel4) == list->geometry() &&
                e.strGrid->viewport()->rect().contains(e.strGrid->cellRect(stockCol(e), r)))
                return e.strGrid->cell(1, r);
        return QStringLiteral("?");
    }
    // The warehouse of each line, "code:warehouse" for those not from 主仓.
    static QStringList otherWarehouses(TfrmBaseBillForm &e)
    {
        QStringList out;
        for (int r = 1; r < e.strGrid->rowCount(); ++r)
            if (!e.strGrid->isBlank(1, r) && e.strGrid->cell(stockCol(e), r) != QStringLiteral("主仓"))
                out << e.strGrid->cell(1, r) + QLatin1Char(':') + e.strGrid->cell(stockCol(e), r);
        return out;
    }
    // A warehouse chosen in the list as it stands.
    static void choose(TfrmBaseBillForm &e, const QString &ck)
    {
        TDropDownComboBox *list = e.Goods().cbbDetailStock;
        list->setCurrentIndex(list->findText(ck));
        ASSERT_GE(list->currentIndex(), 0);
        emit list->activated(list->currentIndex());
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(LineWarehouseTest, TheListStaysOverItsLinesCellAndChoosesForTheLineUnderIt)
{
    using Move = std::function<void(TfrmBaseBillForm &)>;
    struct Case
    {
        const char *what;
        int openedOn;        // the line whose warehouse cell is entered
        Move move;
        const char *under;   // the line the list then stands over; null: hidden
    };
    const auto scrollTo = [](int value) {
        return [value](TfrmBaseBillForm &e) {
            QScrollBar *bar = e.strGrid->verticalScrollBar();
            bar->setValue(value < 0 ? bar->maximum() : value);
        };
    };
    const Case cases[] = {
        {"one line down", 3, scrollTo(1), "C3"},
        {"a wheel notch takes its line out of view", 1, [](TfrmBaseBillForm &e) { wheelNotch(e.strGrid->viewport()); },
         nullptr},
        {"scrolled to the end", 1, scrollTo(-1), nullptr},
        {"scrolled to the end and back", 1,
         [&](TfrmBaseBillForm &e) {
             scrollTo(-1)(e);
             QCoreApplication::processEvents();
             scrollTo(0)(e);
         },
         "C1"},
        {"the column before it wider", 2,
         [](TfrmBaseBillForm &e) {
             QHeaderView *h = e.strGrid->horizontalHeader();
             h->resizeSection(stockCol(e) - 1, h->sectionSize(stockCol(e) - 1) + 40);
         },
         "C2"},
        {"its own column narrower", 2,
         [](TfrmBaseBillForm &e) {
             QHeaderView *h = e.strGrid->horizontalHeader();
             h->resizeSection(stockCol(e), h->sectionSize(stockCol(e)) - 20);
         },
         "C2"},
        {"the column before it moved to the end", 2,
         [](TfrmBaseBillForm &e) {
             QHeaderView *h = e.strGrid->horizontalHeader();
             h->moveSection(h->visualIndex(stockCol(e) - 1), h->count() - 1);
         },
         "C2"},
        {"a line above it taller", 5,
         [](TfrmBaseBillForm &e) {
             QHeaderView *rows = e.strGrid->verticalHeader();
             rows->resizeSection(1, rows->sectionSize(1) + 15);
         },
         "C5"},
        {"a line above it removed", 5, [](TfrmBaseBillForm &e) { e.Lines().DeleteDetailInfo(2); }, "C5"},
        {"the window narrower than the columns", 1, [](TfrmBaseBillForm &e) { e.resize(640, e.height()); }, nullptr},
        {"the window narrower, scrolled sideways to the list's column", 1,
         [](TfrmBaseBillForm &e) {
             e.resize(640, e.height());
             QCoreApplication::processEvents();
             e.strGrid->horizontalScrollBar()->setValue(e.strGrid->horizontalScrollBar()->maximum());
         },
         "C1"},
    };
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(bills::KindOf(kind).code.toStdString() + ": " + c.what);
            auto e = editorWithLines(kind);
            ASSERT_GT(e->strGrid->verticalScrollBar()->maximum(), 0);
            e->strGrid->setCurrentCell(stockCol(*e), c.openedOn);
            QCoreApplication::processEvents();
            const QString opened = QStringLiteral("C%1").arg(c.openedOn);
            ASSERT_EQ(lineUnderList(*e), opened);
            e->Goods().FillCkInfo(e->Goods().cbbDetailStock);
            e->Goods().cbbDetailStock->setFocus();

            c.move(*e);
            QCoreApplication::processEvents();
            EXPECT_EQ(lineUnderList(*e), c.under ? QString::fromLatin1(c.under) : QString());
            if (c.under) {
                // It shows the warehouse of the line it stands over.
                EXPECT_EQ(e->Goods().cbbDetailStock->currentText(), QStringLiteral("主仓"));
            } else if (e->isActiveWindow()) {
                // Hidden, it hands the keys to the grid, not to the next box.
                EXPECT_TRUE(QApplication::focusWidget() == e->strGrid ||
                            e->strGrid->isAncestorOf(QApplication::focusWidget()));
            }

            // Chosen as it stands: the line under it takes the warehouse; a hidden list gives
            // nothing to any line.
            choose(*e, QStringLiteral("北仓"));
            EXPECT_EQ(otherWarehouses(*e),
                      c.under ? QStringList{QString::fromLatin1(c.under) + QStringLiteral(":北仓")} : QStringList{});
        }
    }
}

// The batch list writes every line while a line's list is open: the open list shows what its line
// now holds, and leaving the cell keeps it.
TEST_F(LineWarehouseTest, AnOpenListShowsWhatTheBatchListGaveItsLine)
{
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        auto e = editorWithLines(kind);
        e->strGrid->setCurrentCell(stockCol(*e), 2);
        ASSERT_EQ(lineUnderList(*e), QStringLiteral("C2"));
        TDropDownComboBox *batch = e->Goods().cbbSelectStock;
        e->Goods().FillCkInfo(batch);
        batch->setCurrentIndex(batch->findText(QStringLiteral("成品仓")));
        emit batch->activated(batch->currentIndex());
        EXPECT_EQ(e->Goods().cbbDetailStock->currentText(), QStringLiteral("成品仓"));
        e->strGrid->setCurrentCell(stockCol(*e) - 1, 2);
        for (int r : {1, 2, 3})
            EXPECT_EQ(e->strGrid->cell(stockCol(*e), r), QStringLiteral("成品仓")) << r;
    }
}
