/*
 * Checks the in-memory table and the Qt item model that presents a data set. The table gets its
 * fields from definitions or from a query it copies, and keeps a current row that setField()
 * writes to. The model follows the table's appends, changes, removals and closing. Set on a query
 * that fetches on demand, it grows batch by batch through canFetchMore() and fetchMore().
 */
#include "DbFixture.h"

#include "platform/db/DataSetModel.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"


using db::Decimal4;
using db::FieldDef;
using db::FieldType;
using db::MemTable;
using db::Value;

namespace {

// The fields differ in what the model must show: CODE has a label, QTY is headed by its name,
// ROWID gets no column. Their order matters, because appendRow() fills by position and the tests
// address QTY as column 1.
std::vector<FieldDef> lineFields()
{
    FieldDef code;
    code.name = "CODE";
    code.type = FieldType::Text;
    code.displayLabel = QStringLiteral("编码");
    FieldDef qty;
    qty.name = "QTY";
    qty.type = FieldType::Decimal;
    qty.scale = 4;
    qty.displayFormat = "0.";
    FieldDef hidden;
    hidden.name = "ROWID";
    hidden.type = FieldType::Integer;
    hidden.visible = false;
    return {code, qty, hidden};
}

} // namespace

TEST(MemTable, DefineAppendEditRemove)
{
    MemTable t;
    t.define(lineFields());
    EXPECT_TRUE(t.isOpen());
    EXPECT_TRUE(t.isEmpty());
    SignalCount appended(&t, &db::DataSet::rowsAppended);
    SignalCount changed(&t, &db::DataSet::rowChanged);

    // append() makes the new row current, so both setField() calls write to row 0. Field names
    // match in any case.
    EXPECT_EQ(t.append(), 0);
    t.setField("code", Value("A"));
    t.setField("QTY", Value(Decimal4::fromString(u"2.5")));
    // A row may be short: the fields left out stay null. Four values for three fields throw and
    // add no row, so the count of appends stays at 3.
    EXPECT_EQ(t.appendRow({Value("B")}), 1);
    EXPECT_EQ(t.appendRow({Value("C"), Value(Decimal4::fromInt(3)), Value(7)}), 2);
    EXPECT_THROW(t.appendRow({1, 2, 3, 4}), db::Error);
    EXPECT_EQ(appended.count(), 3);
    // These two are the setField() calls; appendRow() does not report its values as changes.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_TRUE(t.value(1, "QTY").isNull());

    t.setValue(1, "QTY", Value(Decimal4::fromString(u"0.8")));
    EXPECT_EQ(t.value(1, 1).asDecimal(), Decimal4::fromString(u"0.8"));
    // B moves from row 1 to row 0. The current row was 2, which two remaining rows no longer have,
    // so it must drop below 2.
    t.removeRow(0);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.value(0, "CODE").asString(), "B");
    EXPECT_LT(t.recNo(), 2);
    t.removeRow(1);
    t.removeRow(0);
    EXPECT_EQ(t.recNo(), -1);
    EXPECT_TRUE(t.eof());
    EXPECT_THROW(t.removeRow(0), db::Error);
    EXPECT_TRUE(t.field("CODE").isNull());  // no current row reads as null
}

TEST_F(DbTest, MemTableCopiesAQuery)
{
    conn.execute("CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), AMT NUMERIC(18,4))");
    for (int i = 1; i <= 250; ++i)
        conn.execute("INSERT INTO C VALUES (:I, :N, :A)",
                     {{"I", i}, {"N", QStringLiteral("名%1").arg(i)}, {"A", Decimal4::fromRaw(i)}});
    // Fetching 50 at a time on demand, the query does not hold all 250 rows when opened;
    // copyFrom() has to read on to the end.
    conn.setFetchBatch(50);
    db::Query q(conn, "SELECT * FROM C ORDER BY ID");
    q.setFetchMode(db::FetchMode::OnDemand);
    q.open();
    MemTable t;
    t.copyFrom(q);
    ASSERT_EQ(t.recordCount(), 250);
    EXPECT_EQ(t.fieldDef(2).type, FieldType::Decimal);
    EXPECT_EQ(t.value(249, "NAME").asString(), QStringLiteral("名250"));
    EXPECT_EQ(t.value(0, "AMT").asDecimal(), Decimal4::fromRaw(1));
}

TEST(DataSetModel, ShowsFormattedValuesAndFollowsTheDataSet)
{
    MemTable t;
    t.define(lineFields());
    t.appendRow({Value("A"), Value(Decimal4::fromString(u"2.5")), Value(1)});
    db::DataSetModel m;
    m.setDataSet(&t);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.columnCount(), 2);  // ROWID is not visible
    EXPECT_EQ(m.columnOf("qty"), 1);
    EXPECT_EQ(m.columnOf("ROWID"), -1);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("编码"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("QTY"));
    const QModelIndex qty = m.index(0, 1);
    EXPECT_EQ(m.data(qty).toString(), QStringLiteral("2.5"));               // the mask "0." hides no digit
    EXPECT_EQ(m.data(qty, Qt::EditRole).toString(), QStringLiteral("2.5"));  // exact value
    EXPECT_EQ(m.data(qty, db::DataSetModel::ValueRole).value<Value>(),
              Value(Decimal4::fromString(u"2.5")));

    // Attached after the first row is in place, so the counters see only the changes below.
    SignalCount inserted(&m, &QAbstractItemModel::rowsInserted);
    SignalCount changed(&m, &QAbstractItemModel::dataChanged);
    SignalCount reset(&m, &QAbstractItemModel::modelReset);
    t.appendRow({Value("B")});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(m.rowCount(), 2);
    t.setValue(1, "CODE", Value("BB"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("BB"));
    // Views hear of a removal as a reset, so persistent indexes do not survive it.
    t.removeRow(0);
    EXPECT_GE(reset.count(), 1);
    EXPECT_EQ(m.rowCount(), 1);
    t.close();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
}

TEST_F(DbTest, ModelFetchesOnDemand)
{
    conn.execute("CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY)");
    conn.execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN "
                 "INSERT INTO B VALUES (:I); I = I + 1; END END");
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM B").asInt(), 300);
    conn.setFetchBatch(100);
    db::Query q(conn, "SELECT ID FROM B ORDER BY ID");
    q.setFetchMode(db::FetchMode::OnDemand);
    db::DataSetModel m;
    // The model is attached while the query is still closed, so it must pick up the columns and
    // the first batch when open() runs.
    m.setDataSet(&q);
    q.open();
    EXPECT_EQ(m.rowCount(), 100);
    EXPECT_TRUE(m.canFetchMore({}));
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 200);
    while (m.canFetchMore({}))
        m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 300);
    EXPECT_EQ(m.data(m.index(299, 0)).toString(), QStringLiteral("299"));
}
