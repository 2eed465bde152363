// The list grid over a memory table: designed columns, exact footer sums behind display masks,
// row colours, multi-row selection and the layout surviving a reopen of the dataset.
#include "platform/db/MemTable.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

using db::Decimal4;
using db::FieldType;

Decimal4 dec(const char *s) { return Decimal4::fromString(QString::fromLatin1(s)); }

namespace {

std::vector<db::FieldDef> billFields()
{
    std::vector<db::FieldDef> f(4);
    f[0].name = "BILLCODE"; f[0].type = FieldType::Text;
    f[1].name = "BILLMONEY"; f[1].type = FieldType::Decimal; f[1].scale = 4;
    f[2].name = "ISSH"; f[2].type = FieldType::Boolean;
    f[3].name = "NOTE"; f[3].type = FieldType::Text;
    return f;
}

void fill(db::MemTable &t, const QList<std::pair<QString, QString>> &rows)
{
    t.define(billFields());
    bool audited = false;
    for (const auto &r : rows) {
        t.appendRow({db::Value(r.first), db::Value(Decimal4::fromString(r.second)), db::Value(audited), db::Value("n")});
        audited = !audited;
    }
}

TEST(DataGrid, FooterSumIsExactWhileCellsShowTheMask)
{
    db::MemTable t;
    fill(t, {{"A", "999999999999.9999"}, {"B", "0.0001"}, {"C", "-0.3333"}, {"D", "2.5"}});
    t.setDisplayFormat("BILLMONEY", "0.");
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setFooterVisible(true);
    g.setFooterType("billmoney", ui::FooterValueType::Sum);

    EXPECT_EQ(g.footerSum("BILLMONEY"), dec("1000000000002.1667"));
    // The mask "0." sets the least decimals shown; no digit the value has is hidden.
    EXPECT_EQ(g.footerText("BILLMONEY"), "1000000000002.1667");
    EXPECT_EQ(g.cellText(3, "BILLMONEY"), "2.5");
    EXPECT_EQ(g.cellText(2, "BILLMONEY"), "-0.3333");
    EXPECT_EQ(g.cellText(0, "BILLMONEY"), "999999999999.9999");
    EXPECT_EQ(g.cellValue(3, "BILLMONEY").asDecimal(), dec("2.5"));
    EXPECT_EQ(g.footerText("BILLCODE"), QString());

    // New rows and a reopen recompute; a totals source answers for rows not fetched.
    t.appendRow({db::Value("E"), db::Value(dec("0.0002"))});
    EXPECT_EQ(g.footerSum("BILLMONEY"), dec("1000000000002.1669"));
    g.setTotalsSource([](const QString &f) -> std::optional<Decimal4> {
        if (f == "BILLMONEY")
            return dec("12345.6789");
        return std::nullopt;
    });
    EXPECT_EQ(g.footerSum("BILLMONEY"), dec("12345.6789"));
}

TEST(DataGrid, DesignedColumnsKeepOrderTitlesAndLayoutAcrossReopen)
{
    db::MemTable t;
    fill(t, {{"A", "1"}, {"B", "2"}});
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setColumns({{"BILLMONEY", "单据金额"}, {"BILLCODE", "单据编码"}, {"ISSH", "审核状态"}});

    EXPECT_EQ(g.fields().mid(0, 3), (QStringList{"BILLMONEY", "BILLCODE", "ISSH"}));
    EXPECT_EQ(g.visibleFields(), (QStringList{"BILLMONEY", "BILLCODE", "ISSH"}));  // NOTE not designed
    EXPECT_EQ(g.columnTitle("billcode"), "单据编码");
    EXPECT_EQ(g.model()->headerData(g.dataModel()->columnOf("BILLCODE"), Qt::Horizontal).toString(), "单据编码");

    g.moveField("ISSH", 0);
    g.setFieldWidth("BILLCODE", 240);
    g.setColumnVisible("BILLMONEY", false);
    g.setColumnTitle("ISSH", "状态");

    fill(t, {{"X", "5"}});  // the dataset is redefined and reopened
    EXPECT_EQ(g.visibleFields(), (QStringList{"ISSH", "BILLCODE"}));
    EXPECT_EQ(g.fieldWidth("BILLCODE"), 240);
    EXPECT_FALSE(g.isColumnVisible("BILLMONEY"));
    EXPECT_EQ(g.columnTitle("ISSH"), "状态");
}

TEST(DataGrid, RowColourSelectionCurrentRowAndSignals)
{
    db::MemTable t;
    fill(t, {{"A", "1"}, {"B", "2"}, {"C", "3"}});
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setRowColor([](const db::DataSet &ds, int row) -> QColor {
        return ds.value(row, "ISSH").asBool() ? QColor() : QColor(Qt::red);
    });
    EXPECT_EQ(g.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(g.model()->index(1, 0).data(Qt::ForegroundRole).isValid());

    // The grid's current row is the dataset's.
    g.setCurrentRow(2);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.field("BILLCODE").asString(), "C");

    g.setMultiSelect(true);
    g.selectionModel()->select(g.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g.selectionModel()->select(g.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(g.selectedRows(), (QList<int>{0, 2}));
    g.selectAllRows();
    EXPECT_EQ(g.selectedRows().size(), 3);

    QList<int> enter, dbl;
    QObject::connect(&g, &ui::DataGrid::rowEnterPressed, [&](int r) { enter << r; });
    QObject::connect(&g, &ui::DataGrid::rowDoubleClicked, [&](int r) { dbl << r; });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&g, &key);
    EXPECT_EQ(enter, (QList<int>{2}));

    g.resize(400, 300);
    g.show();
    const QPointF at = g.visualRect(g.model()->index(1, 0)).center();
    QMouseEvent dc(QEvent::MouseButtonDblClick, at, g.viewport()->mapToGlobal(at), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &dc);
    EXPECT_EQ(dbl, (QList<int>{1}));
    // The footer leaves the last row reachable: the viewport ends above it.
    g.setFooterVisible(true);
    QCoreApplication::processEvents();
    EXPECT_LT(g.viewport()->geometry().bottom(), g.height() - 20);
}

// ---- Sorting, find, check boxes, indicator, widths ----------------------------------------------

// Bills with a name, an amount, a date and a flag; record numbers are the order of `rows`.
struct Bill
{
    const char *code, *name, *money, *date;
    bool audited;
};

std::vector<db::FieldDef> sortFields()
{
    std::vector<db::FieldDef> f(6);
    f[0].name = "BILLCODE"; f[0].type = FieldType::Text;
    f[1].name = "CUSNAME"; f[1].type = FieldType::Text;
    f[2].name = "BILLMONEY"; f[2].type = FieldType::Decimal; f[2].scale = 4;
    f[3].name = "DDATE"; f[3].type = FieldType::Date;
    f[4].name = "ISSH"; f[4].type = FieldType::Boolean;
    f[5].name = "FLAG"; f[5].type = FieldType::Integer;
    return f;
}

void fillBills(db::MemTable &t, const std::vector<Bill> &rows)
{
    t.define(sortFields());
    for (const Bill &b : rows)
        t.appendRow({db::Value(b.code), b.name ? db::Value(QString::fromUtf8(b.name)) : db::Value(),
                     db::Value(dec(b.money)), db::Value(QDate::fromString(b.date, Qt::ISODate)),
                     db::Value(b.audited), db::Value(b.audited ? 1 : 0)});
}

const std::vector<Bill> kBills = {
    {"RK.20261213-00001", "张三", "10.5", "2026-12-13", true},
    {"RK.20261213-00002", "李四", "-3", "2026-12-01", false},
    {"RK.20261213-00003", nullptr, "200", "2026-12-20", true},
    {"RK.20261213-00004", "王五", "10.5", "2026-11-30", false},
};

QStringList shownCodes(const ui::DataGrid &g)
{
    QStringList out;
    for (int v = 0; v < g.rowCount(); ++v)
        out << g.cellValue(g.recordAt(v), "BILLCODE").asString().right(1);
    return out;
}

// A left click as the mouse sends it (press and release at one point).
void click(QWidget *w, const QPoint &at)
{
    const QPointF p(at);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

QPoint titleCentre(ui::DataGrid &g, const QString &field)
{
    QHeaderView *h = g.horizontalHeader();
    const int c = g.dataModel()->columnOf(field);
    return QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
}

// A title click sorts what is shown and marks the title; a second click reverses. Row numbers of
// the grid stay record numbers: the current row, the selection, the values and the dataset's
// cursor keep meaning the same bill.
TEST(DataGridSort, TitleClicksSortTheRowsShownAndRowNumbersStayRecords)
{
    db::MemTable t;
    fillBills(t, kBills);
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setRowColor([](const db::DataSet &ds, int row) -> QColor {
        return ds.value(row, "ISSH").asBool() ? QColor() : QColor(Qt::red);
    });
    g.resize(900, 300);
    g.show();
    g.setCurrentRow(1);   // 李四

    click(g.horizontalHeader()->viewport(), titleCentre(g, "BILLMONEY"));
    EXPECT_EQ(g.sortField(), "BILLMONEY");
    EXPECT_EQ(g.sortOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(g.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(g.horizontalHeader()->sortIndicatorSection(), g.dataModel()->columnOf("BILLMONEY"));
    EXPECT_EQ(shownCodes(g), (QStringList{"2", "1", "4", "3"}));   // equal amounts in record order
    EXPECT_EQ(g.currentRow(), 1);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(g.selectedRows(), QList<int>{1});
    EXPECT_EQ(g.currentIndex().row(), g.viewRowOf(1));   // the selected line on screen is 李四's
    EXPECT_EQ(g.model()->index(g.viewRowOf(3), 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(g.model()->index(g.viewRowOf(2), 0).data(Qt::ForegroundRole).isValid());

    click(g.horizontalHeader()->viewport(), titleCentre(g, "BILLMONEY"));
    EXPECT_EQ(g.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(g.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shownCodes(g), (QStringList{"3", "1", "4", "2"}));

    // The operator clicks the top line: the grid, the dataset and the signal name that bill.
    QList<int> changed;
    QObject::connect(&g, &ui::DataGrid::currentRowChanged, [&](int r) { changed << r; });
    click(g.viewport(), g.visualRect(g.model()->index(0, 0)).center());
    EXPECT_EQ(g.currentRow(), 2);
    EXPECT_EQ(changed, QList<int>{2});
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.field("BILLCODE").asString(), g.model()->index(0, g.dataModel()->columnOf("BILLCODE")).data().toString());
    EXPECT_EQ(g.cellValue(g.currentRow(), "BILLMONEY").asDecimal(), dec("200"));

    // Multi-selection reports the records of the lines chosen.
    g.setMultiSelect(true);
    g.clearSelection();
    g.selectionModel()->select(g.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g.selectionModel()->select(g.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(g.selectedRows(), (QList<int>{1, 2}));
    g.setMultiSelect(false);

    // Other kinds of columns: names in pinyin order with the empty one first, dates by date.
    const struct { const char *field; Qt::SortOrder order; QStringList shown; } cases[] = {
        {"CUSNAME", Qt::AscendingOrder, {"3", "2", "4", "1"}},
        {"DDATE", Qt::AscendingOrder, {"4", "2", "1", "3"}},
        {"DDATE", Qt::DescendingOrder, {"3", "1", "2", "4"}},
        {"ISSH", Qt::AscendingOrder, {"2", "4", "1", "3"}},
        {"BILLCODE", Qt::DescendingOrder, {"4", "3", "2", "1"}},
    };
    for (const auto &c : cases) {
        g.sortByField(c.field, c.order);
        EXPECT_EQ(shownCodes(g), c.shown) << c.field;
        EXPECT_EQ(g.currentRow(), 2) << c.field;
        EXPECT_EQ(t.recNo(), 2) << c.field;
    }

    // Reloading shows the dataset's own order again, unmarked; so does clearSort.
    g.sortByField("BILLMONEY");
    fillBills(t, kBills);
    EXPECT_EQ(shownCodes(g), (QStringList{"1", "2", "3", "4"}));
    EXPECT_TRUE(g.sortField().isEmpty());
    EXPECT_FALSE(g.horizontalHeader()->isSortIndicatorShown());
    g.sortByField("BILLMONEY");
    g.clearSort();
    EXPECT_EQ(shownCodes(g), (QStringList{"1", "2", "3", "4"}));

    // Without title sorting a click changes nothing.
    g.setTitleSort(false);
    click(g.horizontalHeader()->viewport(), titleCentre(g, "BILLMONEY"));
    EXPECT_EQ(shownCodes(g), (QStringList{"1", "2", "3", "4"}));
}

// A dataset that hands out its rows in portions, as a bill list's query does.
class PagedTable : public db::DataSet
{
public:
    explicit PagedTable(int rows, int first)
    {
        std::vector<db::FieldDef> f(2);
        f[0].name = "BILLCODE"; f[0].type = FieldType::Text;
        f[1].name = "BILLMONEY"; f[1].type = FieldType::Decimal; f[1].scale = 4;
        setFields(f);
        for (int r = 0; r < rows; ++r)
            m_all.push_back({QStringLiteral("B%1").arg(r, 5, 10, QLatin1Char('0')),
                             Decimal4::fromString(QString::number((r * 37) % rows))});
        m_have = first;
        setOpen(true);
        resetCursor();
    }
    bool allFetched() const override { return m_have >= int(m_all.size()); }
    int fetchMore(int rows) override
    {
        ++fetchCalls;
        const int from = m_have;
        m_have = int(std::min<qint64>(qint64(m_have) + rows, qint64(m_all.size())));
        if (m_have > from)
            Q_EMIT rowsAppended(from, m_have - 1);
        return m_have - from;
    }
    int preferredBatch() const override { return 50; }
    int fetchCalls = 0;

protected:
    int storedRowCount() const override { return m_have; }
    db::Value storedValue(int row, int col) const override
    {
        return col == 0 ? db::Value(m_all[size_t(row)].first) : db::Value(m_all[size_t(row)].second);
    }

private:
    std::vector<std::pair<QString, Decimal4>> m_all;
    int m_have = 0;
};

// Sorting a list that loads on demand sorts the whole search: the rest comes in one fetch, and the
// footer keeps the totals of the search.
TEST(DataGridSort, OnDemandRowsAreFetchedInOnePassBeforeSorting)
{
    PagedTable t(2000, 50);
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setFooterVisible(true);
    g.setFooterType("BILLMONEY", ui::FooterValueType::Sum);
    g.setTotalsSource([](const QString &) -> std::optional<Decimal4> { return dec("1998999"); });
    int appended = 0;
    QObject::connect(&t, &db::DataSet::rowsAppended, [&] { ++appended; });
    g.setCurrentRow(7);
    t.fetchCalls = 0;

    g.sortByField("BILLMONEY", Qt::DescendingOrder);
    EXPECT_TRUE(t.allFetched());
    EXPECT_EQ(g.rowCount(), 2000);
    EXPECT_EQ(appended, 1);
    EXPECT_EQ(t.fetchCalls, 1);
    EXPECT_EQ(g.cellValue(g.recordAt(0), "BILLMONEY").asDecimal(), dec("1999"));
    EXPECT_EQ(g.cellValue(g.recordAt(1999), "BILLMONEY").asDecimal(), dec("0"));
    EXPECT_EQ(g.currentRow(), 7);
    EXPECT_EQ(g.footerSum("BILLMONEY"), dec("1998999"));
}

// Find: the next row below the current one (in the order shown), then from the top; in one
// column or any; whole or partial; rows not fetched yet are searched too.
TEST(DataGridFind, FindMovesToTheNextMatchInTheOrderShown)
{
    db::MemTable t;
    fillBills(t, kBills);
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setColumns({{"BILLCODE", "单据编号"}, {"CUSNAME", "客户"}, {"BILLMONEY", "金额"}});
    g.setCurrentRow(0);

    const struct { const char *text; const char *field; bool whole; bool found; int row; } steps[] = {
        {"0000", "", false, true, 1},              // partial, any column: the next row
        {"0000", "", false, true, 2},
        {"0000", "", false, true, 3},
        {"0000", "", false, true, 0},              // past the end: from the top
        {"王五", "CUSNAME", true, true, 3},
        {"王", "CUSNAME", true, false, 3},         // whole match wanted: none, the row stays
        {"rk.20261213-00002", "", true, true, 1},  // letter case ignored
        {"10.5", "BILLMONEY", true, true, 3},      // the shown text of a number
        {"张三", "BILLCODE", false, false, 3},     // not in that column
        {"", "", false, false, 3},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(g.findNext(QString::fromUtf8(s.text), s.field, s.whole), s.found) << s.text;
        EXPECT_EQ(g.currentRow(), s.row) << s.text;
        EXPECT_EQ(t.recNo(), s.row) << s.text;
    }

    // Sorted by amount (2, 1, 4, 3): the next "10.5" after 1 is 4, shown below it.
    g.sortByField("BILLMONEY");
    g.setCurrentRow(0);
    EXPECT_TRUE(g.findNext("10.5", "BILLMONEY", true));
    EXPECT_EQ(g.currentRow(), 3);

    PagedTable paged(500, 50);
    ui::DataGrid pg;
    pg.setDataSet(&paged);
    pg.setCurrentRow(10);
    EXPECT_TRUE(pg.findNext("B00321", QString(), true));
    EXPECT_EQ(pg.currentRow(), 321);
}

// Ctrl+F opens the modal dialog "查找"; "查找下一个" moves the grid; a miss is said in the dialog.
TEST(DataGridFind, CtrlFOpensTheFindDialog)
{
    db::MemTable t;
    fillBills(t, kBills);
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setColumns({{"BILLCODE", "单据编号"}, {"CUSNAME", "客户"}, {"ISSH", "审核"}});
    g.show();
    g.setCurrentRow(0);
    QStringList scopes, status;
    QString title;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<ui::GridFindDialog *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no find dialog";
            return;
        }
        title = dlg->windowTitle();
        for (int i = 0; i < dlg->cbbFindField->count(); ++i)
            scopes << dlg->cbbFindField->itemText(i);
        dlg->edtFindText->setText(QStringLiteral("李"));
        dlg->cbbFindField->setCurrentIndex(2);
        dlg->btnFindNext->click();
        status << dlg->lblStatus->text();
        dlg->edtFindText->setText(QStringLiteral("赵"));
        dlg->btnFindNext->click();
        status << dlg->lblStatus->text();
        dlg->btnClose->click();
    });
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(&g, &ctrlF);
    EXPECT_EQ(title, QStringLiteral("查找"));
    EXPECT_EQ(scopes, (QStringList{"所有列", "单据编号", "客户"}));   // check boxes hold no text
    EXPECT_EQ(status, (QStringList{"", "没有找到“赵”。"}));
    EXPECT_EQ(g.currentRow(), 1);
}

// Boolean columns, and flag columns named for it, show a read-only check box instead of
// "True" or "1".
TEST(DataGridCheckBox, FlagColumnsShowReadOnlyCheckBoxes)
{
    db::MemTable t;
    fillBills(t, kBills);
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setCheckBoxField("flag");
    EXPECT_TRUE(g.isCheckBoxField("ISSH"));
    EXPECT_TRUE(g.isCheckBoxField("FLAG"));
    EXPECT_FALSE(g.isCheckBoxField("BILLMONEY"));
    for (const char *f : {"ISSH", "FLAG"}) {
        const int c = g.dataModel()->columnOf(f);
        for (int r = 0; r < 4; ++r) {
            const QModelIndex i = g.model()->index(r, c);
            EXPECT_EQ(i.data(Qt::DisplayRole).toString(), QString()) << f;
            EXPECT_EQ(i.data(Qt::CheckStateRole).toInt(), kBills[size_t(r)].audited ? Qt::Checked : Qt::Unchecked) << f;
            EXPECT_FALSE(i.flags() & Qt::ItemIsUserCheckable);
        }
    }
    // A click on the box changes nothing.
    g.resize(900, 300);
    g.show();
    const QModelIndex box = g.model()->index(1, g.dataModel()->columnOf("ISSH"));
    click(g.viewport(), g.visualRect(box).center());
    EXPECT_FALSE(t.value(1, "ISSH").asBool());
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The exact value is still there; in words (exports) the box reads 是 or 否.
    EXPECT_EQ(g.cellValue(0, "ISSH").asBool(), true);
    EXPECT_EQ(g.cellText(0, "ISSH"), "是");
    EXPECT_EQ(g.cellText(1, "FLAG"), "否");
    g.setCheckBoxField("FLAG", false);
    EXPECT_EQ(g.model()->index(0, g.dataModel()->columnOf("FLAG")).data().toString(), "1");
}

// The row indicator is a narrow column left of the cells with a marker at the current row only.
TEST(DataGridIndicator, MarksTheCurrentRow)
{
    db::MemTable t;
    fillBills(t, kBills);
    ui::DataGrid g;
    g.setDataSet(&t);
    EXPECT_FALSE(g.rowIndicator());
    g.setRowIndicator(true);
    g.resize(900, 300);
    g.show();
    g.sortByField("BILLMONEY");   // shown: 2, 1, 4, 3
    g.setCurrentRow(3);
    QApplication::processEvents();
    QHeaderView *v = g.verticalHeader();
    ASSERT_TRUE(v->isVisible());
    EXPECT_LE(v->width(), 16);
    EXPECT_EQ(v->sectionSize(0), g.rowHeight(0));
    const QImage img = v->grab().toImage();
    auto darkPixels = [&](int viewRow) {
        int n = 0;
        for (int y = v->sectionViewportPosition(viewRow); y < v->sectionViewportPosition(viewRow) + v->sectionSize(viewRow); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 80)
                    ++n;
        return n;
    };
    EXPECT_GT(darkPixels(g.viewRowOf(3)), 10);
    for (int other : {0, 1, 2})
        EXPECT_EQ(darkPixels(g.viewRowOf(other)), 0) << other;
    // The cells begin right of the indicator.
    EXPECT_GE(g.viewport()->geometry().left(), v->width());
}

// Widths: a column left at the default widens to its content (a bill code is not cut off), a
// chosen width stays, and the last column reaches the right edge without changing the width
// its layout keeps.
TEST(DataGridWidths, ColumnsFitTheirContentAndTheLastOneFillsTheGrid)
{
    db::MemTable t;
    fillBills(t, kBills);
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setColumns({{"BILLCODE", "单据编号"}, {"CUSNAME", "客户名称"}, {"BILLMONEY", "单据金额"}});
    g.resize(900, 300);
    g.show();
    QApplication::processEvents();
    const int codeText = g.fontMetrics().horizontalAdvance("RK.20261213-00001");
    EXPECT_GT(g.fieldWidth("BILLCODE"), codeText);
    EXPECT_LE(g.fieldWidth("BILLCODE"), 300);
    EXPECT_EQ(g.fieldWidth("CUSNAME"), 100);   // short names keep the default

    // The last column is stretched to the edge on screen ...
    QHeaderView *h = g.horizontalHeader();
    EXPECT_EQ(h->length(), g.viewport()->width());
    EXPECT_GT(h->sectionSize(g.dataModel()->columnOf("BILLMONEY")), 100);
    // ... while its layout width stays what it was.
    EXPECT_EQ(g.fieldWidth("BILLMONEY"), 100);

    // A chosen width is kept, also across a reload; the stretch moves with the last column.
    g.setFieldWidth("BILLCODE", 90);
    fillBills(t, kBills);
    EXPECT_EQ(g.fieldWidth("BILLCODE"), 90);
    g.moveField("BILLMONEY", 0);
    EXPECT_EQ(h->sectionSize(g.dataModel()->columnOf("BILLMONEY")), 100);
    EXPECT_EQ(h->length(), g.viewport()->width());
    EXPECT_EQ(g.fieldWidth("CUSNAME"), 100);

    // Wider than the grid: nothing is squeezed.
    g.resize(200, 300);
    QApplication::processEvents();
    EXPECT_EQ(g.fieldWidth("CUSNAME"), 100);
    EXPECT_EQ(h->sectionSize(g.dataModel()->columnOf("CUSNAME")), 100);
}

// A text its column cuts (a long name past the 300 pixels a column fits to) shows whole as the
// cell's tooltip; a text that fits shows none.
TEST(DataGridWidths, ACutTextShowsWholeAsTheCellsTooltip)
{
    const QString name = QStringLiteral("特级有机冷榨初榨橄榄油（地中海沿岸庄园直供，玻璃瓶装，每箱十二瓶）");
    db::MemTable t;
    t.define(billFields());
    t.appendRow({db::Value("A"), db::Value(dec("1")), db::Value(true), db::Value(name)});
    t.appendRow({db::Value("B"), db::Value(dec("2")), db::Value(false), db::Value("短")});
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setColumns({{"BILLCODE", "编号"}, {"NOTE", "商品名称"}, {"ISSH", "审核"}, {"BILLMONEY", "金额"}});
    g.resize(700, 300);
    g.show();
    QApplication::processEvents();
    ASSERT_LT(g.fieldWidth("NOTE"), g.fontMetrics().horizontalAdvance(name));
    EXPECT_EQ(g.cutText(0, "NOTE"), name);
    EXPECT_EQ(g.cutText(1, "NOTE"), QString());
    EXPECT_EQ(g.cutText(0, "BILLCODE"), QString());
    EXPECT_EQ(g.cutText(0, "ISSH"), QString());

    // Through the view's tooltip event, as the mouse resting on the cell gives it; sorted the
    // other way round, the rows keep their texts.
    g.sortByField("BILLCODE", Qt::DescendingOrder);
    auto hover = [&](int record) {
        const QPoint at = g.visualRect(g.dataModel()->index(g.viewRowOf(record), g.dataModel()->columnOf("NOTE"))).center();
        QHelpEvent e(QEvent::ToolTip, at, g.viewport()->mapToGlobal(at));
        QApplication::sendEvent(g.viewport(), &e);
        QApplication::processEvents();
    };
    hover(1);
    EXPECT_FALSE(QToolTip::isVisible());
    hover(0);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), name);
    QToolTip::hideText();
}

// A grid narrower than its columns keeps their widths, so its edge, not the column, cuts what
// lies past it: such a text shows whole as the tooltip too, left-aligned or right-aligned; a text
// in full view shows none.
TEST(DataGridWidths, ATextTheGridsEdgeCutsShowsWholeAsTheCellsTooltip)
{
    const QString note = QStringLiteral("华东区经销商");
    db::MemTable t;
    t.define(billFields());
    t.appendRow({db::Value("A-0001"), db::Value(dec("123456.78")), db::Value(true), db::Value(note)});
    ui::DataGrid g;
    g.setDataSet(&t);
    g.setColumns({{"BILLCODE", "编号"}, {"NOTE", "备注"}, {"BILLMONEY", "金额"}});
    const int noteWidth = g.fontMetrics().horizontalAdvance(note);
    const int moneyWidth = g.fontMetrics().horizontalAdvance(g.cellText(0, "BILLMONEY"));
    ASSERT_LT(noteWidth, 200);
    // Each column has room for its text; the grid shows the code and half the note.
    g.setFieldWidth("BILLCODE", 120);
    g.setFieldWidth("NOTE", noteWidth + 20);
    g.setFieldWidth("BILLMONEY", moneyWidth + 60);
    g.show();
    QApplication::processEvents();
    g.resize(g.width() - g.viewport()->width() + 120 + noteWidth / 2, 200);
    QApplication::processEvents();
    ASSERT_EQ(g.viewport()->width(), 120 + noteWidth / 2);

    struct Case
    {
        const char *what;
        int firstColumn;   // the column scrolled to the left edge
        const char *field;
        bool cut;
    };
    const Case cases[] = {
        {"the code in full view", 0, "BILLCODE", false},
        {"the right edge cuts the left-aligned note", 0, "NOTE", true},
        {"the note in full view", 1, "NOTE", false},
        {"the right edge cuts the right-aligned amount, its cell half in view", 1, "BILLMONEY", true},
        {"the amount in full view", 2, "BILLMONEY", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g.horizontalScrollBar()->setValue(c.firstColumn);
        QApplication::processEvents();
        const QModelIndex cell = g.dataModel()->index(0, g.dataModel()->columnOf(QLatin1String(c.field)));
        ASSERT_TRUE(g.viewport()->rect().intersects(g.visualRect(cell)));
        EXPECT_EQ(g.cutText(0, c.field), c.cut ? g.cellText(0, c.field) : QString());
    }

    // Through the view's tooltip event, the mouse resting on the visible part of the note.
    g.horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    const QRect shown = g.visualRect(g.dataModel()->index(0, g.dataModel()->columnOf("NOTE"))) & g.viewport()->rect();
    QHelpEvent e(QEvent::ToolTip, shown.center(), g.viewport()->mapToGlobal(shown.center()));
    QApplication::sendEvent(g.viewport(), &e);
    QApplication::processEvents();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), note);
    QToolTip::hideText();
}

} // namespace
