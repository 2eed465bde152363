// The list grid over a memory table: designed columns, exact footer sums behind display masks,
// row colours, multi-row selection and the layout surviving a reopen of the dataset.
#include "platform/db/MemTable.h"
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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
    EXPECT_EQ(g.footerText("BILLMONEY"), "1000000000002");
    EXPECT_EQ(g.cellText(3, "BILLMONEY"), "3");                          // the mask rounds the display
    EXPECT_EQ(g.cellValue(3, "BILLMONEY").asDecimal(), dec("2.5"));  // not the value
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

} // namespace
