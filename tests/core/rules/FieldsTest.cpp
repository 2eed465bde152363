// The field vocabulary: a window's columns become its captions, footer sums and masks, and every
// field the table and the line reports name is a column of the template's tables.
#include "core/rules/Fields.h"
#include "core/rules/LineReports.h"
#include "support/rules/TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QSet>
#include <stdexcept>

namespace {

using fields::Column;
using fields::Footer;

TEST(FieldsTest, AWindowsColumnsTakeTheTableUnlessTheyGiveTheirOwn)
{
    const fields::Layout l = fields::Lay({{"BILLCODE", "入库单号"},
                                          {"ddate"},
                                          {"BILLMONEY"},
                                          Column("BILLQTY").summed(false),
                                          Column("WLMONEY", "运输费用").plain(),
                                          {"SPPRICE"},
                                          {"JK"},
                                          Column("SPQTY", "物料数量").as("SPQTY_1"),
                                          Column("SPNOTE").summed(),
                                          Column("JKPRICE").maskedAs(fields::Kind::Count)});
    const QList<std::pair<QString, QString>> cols{{"BILLCODE", "入库单号"}, {"ddate", "业务日期"},
                                                  {"BILLMONEY", "单据金额"}, {"BILLQTY", "单据数量"},
                                                  {"WLMONEY", "运输费用"},   {"SPPRICE", "单价"},
                                                  {"JK", "折扣"},
                                                  {"SPQTY_1", "物料数量"},   {"SPNOTE", "备注说明"},
                                                  {"JKPRICE", "折后价"}};
    EXPECT_EQ(l.columns, cols);
    EXPECT_EQ(l.sumFields, (QStringList{"BILLMONEY", "SPQTY_1", "SPNOTE"}));
    // A column may take another kind's mask than its field's.
    EXPECT_EQ(l.countFields, (QStringList{"BILLQTY", "SPQTY_1", "JKPRICE"}));
    // A discount factor takes the price mask.
    EXPECT_EQ(l.priceFields, (QStringList{"SPPRICE", "JK"}));
    EXPECT_EQ(l.moneyFields, (QStringList{"BILLMONEY"}));

    // Without a footer nothing is summed, whatever a column says; the masks stay.
    const fields::Layout bare = fields::Lay({{"BILLMONEY"}, Column("SPNOTE").summed()}, Footer::None);
    EXPECT_TRUE(bare.sumFields.isEmpty());
    EXPECT_EQ(bare.moneyFields, (QStringList{"BILLMONEY"}));

    EXPECT_THROW(fields::Lay({{"NOSUCHFIELD"}}), std::logic_error);
    EXPECT_EQ(fields::Find(" spqty "), &fields::Get("SPQTY"));
    EXPECT_EQ(fields::Find("SPQTY_1"), nullptr);
}

// A list's spec takes its columns, sums and masks in one call.
TEST(FieldsTest, ApplyFillsASpec)
{
    struct Col
    {
        QString field, title;
    };
    struct Spec
    {
        QList<Col> columns{{"OLD", "旧"}};
        QStringList sumFields, countFields, priceFields, moneyFields;
    } s;
    fields::Apply(s, {{"CKNAME", "盘点仓库"}, {"SPQTY"}, {"SPMONEY"}});
    ASSERT_EQ(s.columns.size(), 3);
    EXPECT_EQ(s.columns[0].field, "CKNAME");
    EXPECT_EQ(s.columns[0].title, "盘点仓库");
    EXPECT_EQ(s.columns[2].title, "金额");
    EXPECT_EQ(s.sumFields, (QStringList{"SPQTY", "SPMONEY"}));
    EXPECT_EQ(s.countFields, (QStringList{"SPQTY"}));
    EXPECT_EQ(s.moneyFields, (QStringList{"SPMONEY"}));
    EXPECT_TRUE(s.priceFields.isEmpty());
}

class FieldsTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.openAccountSet(conn, QStringLiteral("FIELDS"));
        db::Query q(conn, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                         " WHERE RDB$SYSTEM_FLAG IS DISTINCT FROM 1"));
        q.open();
        q.fetchAll();
        for (int i = 0; i < q.recordCount(); ++i) {
            const QString table = q.value(i, 0).asString().toUpper(), field = q.value(i, 1).asString().toUpper();
            columnsOf[table].insert(field);
            anyTable.insert(field);
        }
    }

    lztest::TempAppDir app;
    db::Connection conn;
    QHash<QString, QSet<QString>> columnsOf;
    QSet<QString> anyTable;
};

TEST_F(FieldsTemplateTest, EveryFieldOfTheTableIsAColumnOfTheTemplate)
{
    ASSERT_FALSE(anyTable.isEmpty());
    // The stock ledgers' statement names the kind of each movement itself, the unsettled-bill
    // picker's the kind of each bill and what is outstanding on it; the trade lists count what is
    // unsettled on a bill and an order's progress, the profit reports a line's cost price and the
    // profit.
    const QSet<QString> computed{QStringLiteral("STYPE"),  QStringLiteral("BILLKIND"), QStringLiteral("NOMONEY"),
                                 QStringLiteral("NOGET"),  QStringLiteral("DHSTATE"),  QStringLiteral("MYPRICE"),
                                 QStringLiteral("MYMONEY")};
    for (const fields::Field &f : fields::Table())
        EXPECT_TRUE(anyTable.contains(f.name) || computed.contains(f.name)) << f.name.toStdString();
}

// Each column of a line report is a field of the bill's head or line table (a line's own values
// under the row's suffix), or of the master record the row joins.
TEST_F(FieldsTemplateTest, EveryLineReportColumnNamesAFieldOfItsBillsTables)
{
    for (const reports::LineReportRow &row : reports::LineReportFamily()) {
        const bills::BillKind &k = bills::KindOf(row.kind);
        QSet<QString> own = columnsOf.value(k.headTable.toUpper()) + columnsOf.value(k.lineTable.toUpper());
        if (row.joins.contains(QLatin1String("ZLEMPLOYEECLASS")))
            own += columnsOf.value(QStringLiteral("ZLEMPLOYEECLASS"));
        ASSERT_FALSE(own.isEmpty()) << row.key.toStdString();
        for (const reports::LineReportColumn &c : row.columns) {
            QString field = c.field.toUpper();
            if (!row.lineSuffix.isEmpty() && field.endsWith(row.lineSuffix))
                field.chop(row.lineSuffix.size());
            EXPECT_TRUE(fields::Find(field)) << row.key.toStdString() << " " << field.toStdString();
            EXPECT_TRUE(own.contains(field)) << row.key.toStdString() << " " << field.toStdString();
        }
    }
}

} // namespace
