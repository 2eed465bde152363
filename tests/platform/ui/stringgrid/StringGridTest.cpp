// The bill line grid: exact numbers behind display masks, the in-cell editor, Enter navigation,
// rows, and text columns fitted to their contents.
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <gtest/gtest.h>

using db::Decimal4;
using ui::CellKind;
using ui::StringGrid;

namespace {

Decimal4 dec(const char *t)
{
    return Decimal4::fromString(QString::fromLatin1(t));
}

// A grid like the receipt editors': 1 code, 8 price, 9 quantity, 10 discount, 11 amount, 13 note.
struct GridFixture
{
    StringGrid g;
    GridFixture()
    {
        g.setColCount(14);
        g.setRowCount(4);   // title row + 3 lines
        g.setColumnKind(8, CellKind::Price);
        g.setColumnKind(9, CellKind::Count);
        g.setColumnKind(10, CellKind::Count);
        g.setColumnKind(11, CellKind::Money);
        for (int c : {1, 8, 9, 10, 11, 13})
            g.setColumnEditable(c, true);
        g.setMask(CellKind::Count, QStringLiteral("0."));
        g.setMask(CellKind::Price, QStringLiteral("0.00"));
        g.numberRows(1, 1);
        g.resize(900, 300);
        g.show();
    }

    QLineEdit *editor() { return g.cellEditor(); }

    void pressEnter(QWidget *target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
};

} // namespace

TEST(StringGrid, NumbersStayExactBehindTheirMask)
{
    GridFixture f;
    struct Case { int col; const char *value; const char *shown; };
    const Case cases[] = {
        // The mask sets the least decimals shown and hides none the value has.
        {9, "2.5", "2.5"},      // quantity mask "0."
        {9, "3", "3"},
        {10, "0.8", "0.8"},     // a discount factor likewise
        {8, "3.3333", "3.3333"},
        {8, "3.3", "3.30"},
        {11, "-0.0001", "-0.0001"},
    };
    for (const Case &c : cases) {
        f.g.setNumber(c.col, 1, dec(c.value));
        EXPECT_EQ(f.g.cell(c.col, 1), QString::fromLatin1(c.shown)) << c.value;
        ASSERT_TRUE(f.g.number(c.col, 1).has_value());
        EXPECT_EQ(*f.g.number(c.col, 1), dec(c.value));
        EXPECT_EQ(f.g.editText(c.col, 1), dec(c.value).toString());
    }
}

TEST(StringGrid, UnchangedEditKeepsTheExactValueAndTypedTextIsParsed)
{
    GridFixture f;
    f.g.setNumber(9, 1, dec("2.5"));
    f.g.setNumber(10, 1, dec("0.8"));
    int edited = 0;
    QObject::connect(&f.g, &StringGrid::cellEdited, [&] { ++edited; });

    // The editor opens on the exact digits; Enter without a change leaves the value alone.
    f.g.setCurrentCell(9, 1);
    QLineEdit *ed = f.editor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), QStringLiteral("2.5"));
    f.pressEnter(ed);
    EXPECT_EQ(*f.g.number(9, 1), dec("2.5"));
    EXPECT_EQ(edited, 0);

    f.g.setCurrentCell(10, 1);
    ed = f.editor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), QStringLiteral("0.8"));
    f.g.commitEditor();
    EXPECT_EQ(*f.g.number(10, 1), dec("0.8"));

    // A typed number is held exactly; text that is not a number stays as typed.
    f.g.setCurrentCell(8, 2);
    ed = f.editor();
    ASSERT_NE(ed, nullptr);
    ed->setText(QStringLiteral("12.345"));
    f.g.commitEditor();
    EXPECT_EQ(*f.g.number(8, 2), dec("12.345"));
    EXPECT_EQ(f.g.cell(8, 2), QStringLiteral("12.345"));   // shown as typed
    EXPECT_EQ(edited, 1);
    f.g.setCell(8, 3, QStringLiteral("1.2.3"));
    EXPECT_FALSE(f.g.number(8, 3).has_value());
    EXPECT_EQ(f.g.cell(8, 3), QStringLiteral("1.2.3"));
    f.g.setCell(8, 3, QString());
    EXPECT_TRUE(f.g.isBlank(8, 3));
    EXPECT_FALSE(f.g.number(8, 3).has_value());
}

// A fifth decimal is never rounded into the number: the cell holds no number and shows, and
// opens its editor on, exactly what was typed, so the save can refuse it.
TEST(StringGrid, AFifthDecimalTypedStaysAsTypedAndIsNoNumber)
{
    GridFixture f;
    for (const char *typed : {"1.23456", "2.00005", "-20.00005"}) {
        const QString t = QString::fromLatin1(typed);
        f.g.setCurrentCell(8, 1);
        QLineEdit *ed = f.editor();
        ASSERT_NE(ed, nullptr);
        ed->setText(t);
        f.g.commitEditor();
        EXPECT_FALSE(f.g.number(8, 1).has_value()) << typed;
        EXPECT_EQ(f.g.cell(8, 1), t);
        EXPECT_EQ(f.g.editText(8, 1), t);
    }
    // Zeros after the fourth place are no fifth decimal.
    f.g.setCell(9, 1, QStringLiteral("2.00010"));
    EXPECT_EQ(f.g.number(9, 1), dec("2.0001"));
}

TEST(StringGrid, EnterFollowsTheSequenceThenTheNextRowAndReportsTheEnd)
{
    GridFixture f;
    f.g.setEnterSequence({9, 8, 10, 11, 13});
    int lastPressedCol = -1, pastEnd = 0;
    QObject::connect(&f.g, &StringGrid::enterPressed, [&](int c, int) { lastPressedCol = c; });
    QObject::connect(&f.g, &StringGrid::enterPastEnd, [&] { ++pastEnd; });

    f.g.setCurrentCell(9, 1);
    const QList<std::pair<int, int>> path = {{8, 1}, {10, 1}, {11, 1}, {13, 1}, {1, 2}};
    for (auto [c, r] : path) {
        f.g.handleEnter();
        EXPECT_EQ(f.g.col(), c);
        EXPECT_EQ(f.g.row(), r);
    }
    // Column 1 is not in the sequence: Enter stays, but is reported for the editor.
    f.g.handleEnter();
    EXPECT_EQ(f.g.col(), 1);
    EXPECT_EQ(lastPressedCol, 1);
    EXPECT_EQ(pastEnd, 0);

    // The last column on the last row is the end.
    f.g.setCurrentCell(13, 3);
    f.g.handleEnter();
    EXPECT_EQ(pastEnd, 1);
    EXPECT_EQ(f.g.row(), 3);

    // The in-cell editor's Enter commits and moves too.
    f.g.setCurrentCell(9, 2);
    QLineEdit *ed = f.editor();
    ASSERT_NE(ed, nullptr);
    ed->setText(QStringLiteral("7"));
    f.pressEnter(ed);
    EXPECT_EQ(*f.g.number(9, 2), Decimal4::fromInt(7));
    EXPECT_EQ(f.g.col(), 8);
}

TEST(StringGrid, EnterMovesToTheNextEditableVisibleCell)
{
    GridFixture f;
    f.g.setEnterMode(StringGrid::EnterMode::NextEditable);
    f.g.setColWidth(10, -1);   // hidden columns are skipped
    f.g.setCurrentCell(9, 1);
    f.g.handleEnter();
    EXPECT_EQ(f.g.col(), 11);
    f.g.handleEnter();
    EXPECT_EQ(f.g.col(), 13);
    f.g.handleEnter();
    EXPECT_EQ(f.g.col(), 1);
    EXPECT_EQ(f.g.row(), 2);
}

TEST(StringGrid, RowsAndColumns)
{
    GridFixture f;
    for (int r = 1; r <= 3; ++r)
        f.g.setCell(1, r, QStringLiteral("G%1").arg(r));
    f.g.setNumber(9, 3, dec("1.5"));

    // Deleting a line moves the rows below up with their numbers; the grid has one row less.
    f.g.deleteRow(2);
    EXPECT_EQ(f.g.rowCount(), 3);
    EXPECT_EQ(f.g.cell(1, 2), QStringLiteral("G3"));
    EXPECT_EQ(f.g.lineNo(2), 3);
    EXPECT_EQ(*f.g.number(9, 2), dec("1.5"));
    f.g.deleteRow(0);   // the title row is never deleted
    EXPECT_EQ(f.g.rowCount(), 3);

    f.g.appendRow();
    EXPECT_EQ(f.g.rowCount(), 4);
    EXPECT_TRUE(f.g.isBlank(1, 3));

    f.g.clearLines();
    EXPECT_TRUE(f.g.isBlank(1, 1));
    EXPECT_EQ(f.g.lineNo(3), 3);

    // Titles live in row 0; hidden columns report -1 and come back with a width.
    f.g.setCell(8, 0, QStringLiteral("单价"));
    EXPECT_EQ(f.g.cell(8, 0), QStringLiteral("单价"));
    f.g.setColWidth(8, -1);
    EXPECT_EQ(f.g.colWidth(8), -1);
    f.g.setColWidth(8, 70);
    EXPECT_EQ(f.g.colWidth(8), 70);

    // Read-only columns and a grid with editing off open no editor.
    f.g.setCurrentCell(2, 1);
    EXPECT_FALSE(f.g.isEditing());
    f.g.setEditingEnabled(false);
    f.g.setCurrentCell(9, 1);
    EXPECT_FALSE(f.g.isEditing());
}

// Titles fit their columns and the header fits the font; the in-cell editor covers exactly the
// inside of its cell, which cellRect gives in any widget's coordinates.
TEST(StringGrid, TitlesFitAndTheEditorSitsInsideItsCell)
{
    QWidget panel;
    StringGrid g(&panel);
    g.setColCount(6);
    g.setRowCount(4);
    g.setDefaultColWidth(40);
    g.setColWidth(5, 40);
    g.setColumnEditable(5, true);
    g.setCell(5, 0, QStringLiteral("计量单位"));   // set after the width, as the editors do
    g.setGeometry(10, 20, 700, 250);
    panel.resize(720, 300);
    panel.show();
    QApplication::processEvents();

    const QFontMetrics fm(g.horizontalHeader()->font());
    EXPECT_GE(g.colWidth(5), fm.horizontalAdvance(QStringLiteral("计量单位")) + 12);
    EXPECT_EQ(g.colWidth(1), 40);            // a column without a title keeps its width
    g.setColWidth(5, 200);
    EXPECT_EQ(g.colWidth(5), 200);           // wider than the title needs: as asked
    g.setColWidth(5, 30);
    EXPECT_EQ(g.colWidth(5), g.titleWidth(5));
    EXPECT_GE(g.horizontalHeader()->height(), fm.height() + 8);

    // A larger font: a taller header and wider titled columns.
    QFont big = g.font();
    big.setPointSize(big.pointSize() + 8);
    g.setFont(big);
    QApplication::processEvents();
    const QFontMetrics bigFm(g.horizontalHeader()->font());
    EXPECT_GE(g.horizontalHeader()->height(), bigFm.height() + 8);
    EXPECT_GE(g.colWidth(5), bigFm.horizontalAdvance(QStringLiteral("计量单位")) + 12);

    g.setCurrentCell(5, 2);
    QLineEdit *ed = g.cellEditor();
    ASSERT_NE(ed, nullptr);
    const QRect cell = g.visualRect(g.model()->index(1, 5));
    EXPECT_EQ(ed->geometry(), g.cellRect(5, 2));
    EXPECT_TRUE(cell.contains(ed->geometry()));
    EXPECT_EQ(ed->geometry().top(), cell.top());
    EXPECT_EQ(ed->geometry().bottom(), cell.bottom() - 1);   // the frame line below stays visible

    // In the coordinates of the widget a button is placed on.
    const QRect onPanel = g.cellRect(5, 2, &panel);
    EXPECT_EQ(onPanel.topLeft(), g.viewport()->mapTo(&panel, ed->geometry().topLeft()));
    EXPECT_EQ(onPanel.size(), ed->size());
    EXPECT_TRUE(g.cellRect(5, 9).isEmpty());
    g.setColWidth(5, -1);
    EXPECT_TRUE(g.cellRect(5, 2).isEmpty());
}

// Text columns widen to their widest cell out of the room the stretching last column leaves; the
// last keeps its first width, nothing scrolls sideways, and a width the operator drags stays.
TEST(StringGrid, TextColumnsFitTheirContentsOutOfTheLastColumnsRoom)
{
    StringGrid g;
    g.setColCount(5);
    g.setRowCount(3);
    g.setColumnKind(3, CellKind::Money);
    for (int c = 0; c < 5; ++c)
        g.setColWidth(c, c == 0 ? 40 : 60);
    g.horizontalHeader()->setStretchLastSection(true);
    g.setFitTextColumns(true);
    g.resize(500, 200);
    g.show();
    QApplication::processEvents();
    const QFontMetrics fm(g.font());
    auto needs = [&](const QString &t) { return fm.horizontalAdvance(t) + 10; };

    const QString name = QStringLiteral("一个很长很长的商品名称");
    g.setCell(1, 1, name);
    g.setCell(2, 2, QStringLiteral("6901234567892"));
    g.setNumber(3, 1, dec("123456789012.25"));   // a number column keeps its width
    QApplication::processEvents();
    EXPECT_GE(g.columnWidth(1), needs(name));
    EXPECT_GE(g.columnWidth(2), needs(QStringLiteral("6901234567892")));
    EXPECT_EQ(g.columnWidth(3), 60);
    EXPECT_GE(g.columnWidth(4), 60);

    // Not more than the view holds: the widening shares what is left and nothing scrolls sideways.
    g.setCell(1, 2, name + name + name + name);
    QApplication::processEvents();
    int sum = 0;
    for (int c = 0; c < 5; ++c)
        sum += g.columnWidth(c);
    EXPECT_LE(sum, g.viewport()->width());
    EXPECT_GE(g.columnWidth(4), 60);
    EXPECT_GT(g.columnWidth(1), g.columnWidth(2));

    // Shorter contents give the room back; a width dragged to stays.
    g.clearLines();
    g.horizontalHeader()->resizeSection(2, 150);
    QApplication::processEvents();
    EXPECT_EQ(g.columnWidth(1), 60);
    EXPECT_EQ(g.columnWidth(2), 150);
    g.setCell(1, 1, QStringLiteral("短"));
    QApplication::processEvents();
    EXPECT_EQ(g.columnWidth(2), 150);
}

// A text its column cuts shows whole as the cell's tooltip; one that fits shows none.
TEST(StringGrid, ACutTextShowsWholeAsTheCellsTooltip)
{
    StringGrid g;
    g.setColCount(4);
    g.setRowCount(3);
    for (int c = 0; c < 4; ++c)
        g.setColWidth(c, c == 0 ? 40 : 80);
    g.setColumnKind(2, CellKind::Money);
    g.horizontalHeader()->setStretchLastSection(true);
    g.resize(300, 150);   // the last column, the memo, gets what is left: about 100 pixels
    g.show();
    QApplication::processEvents();
    const QString memo = QStringLiteral("送货前请先电话联系收货人，周末不收货，请走东门货梯");
    g.setCell(3, 1, memo);
    g.setCell(3, 2, QStringLiteral("加急"));
    g.setNumber(2, 1, dec("12.5"));
    ASSERT_LT(g.columnWidth(3), QFontMetrics(g.font()).horizontalAdvance(memo));
    EXPECT_EQ(g.cutText(3, 1), memo);
    EXPECT_EQ(g.cutText(3, 2), QString());
    EXPECT_EQ(g.cutText(2, 1), QString());

    // Through the view's tooltip event, as the mouse resting on the cell gives it.
    auto hover = [&](int col, int row) {
        const QPoint at = g.cellRect(col, row).center();
        QHelpEvent e(QEvent::ToolTip, at, g.viewport()->mapToGlobal(at));
        QApplication::sendEvent(g.viewport(), &e);
        QApplication::processEvents();
    };
    hover(3, 2);
    EXPECT_FALSE(QToolTip::isVisible());
    hover(3, 1);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), memo);
    QToolTip::hideText();
    // Widened until it fits, the memo needs no tooltip.
    g.resize(900, 150);
    QApplication::processEvents();
    EXPECT_EQ(g.cutText(3, 1), QString());
}
