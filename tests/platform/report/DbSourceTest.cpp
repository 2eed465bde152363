// Datasets of the data layer as report data: "主表" gives the current row only, "从表" every row.
#include "Fixture.h"

#include "platform/db/MemTable.h"
#include "platform/report/DbSource.h"

using namespace report;

// The head source follows the table's current record, while the line source gives its rows
// regardless of one.
TEST(ReportDbSource, CurrentRowAndAllRowsWithExactValues)
{
    db::MemTable heads, lines;
    // The scale matters for Decimal columns, so the others leave it at 0.
    const auto def = [](const char *name, db::FieldType type, int scale = 0) {
        db::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.scale = scale;
        return f;
    };
    heads.define({def("BILLCODE", db::FieldType::Text), def("DEPOTID", db::FieldType::Integer)});
    heads.appendRow({db::Value("XS1"), db::Value(1)});
    heads.appendRow({db::Value("XS2"), db::Value(7)});
    heads.appendRow({db::Value("XS3"), db::Value(9)});
    // Record numbers start at 0, so this is the second row, XS2 with depot 7, which prints as
    // "XS2-8" after the + 1.
    heads.setRecNo(1);
    lines.define({def("SPCODE", db::FieldType::Text), def("AMOUNT", db::FieldType::Decimal, 4)});
    lines.appendRow({db::Value("A"), db::Value(db::Decimal4::fromString(u"0.1"))});
    lines.appendRow({db::Value("B"), db::Value(db::Decimal4::fromString(u"0.2"))});
    // The amount is null: row C still prints, and SUM adds nothing for it.
    lines.appendRow({db::Value("C"), db::Value()});

    Report r;
    r.setDataSource(QStringLiteral("主表"), currentRowOf(heads));
    r.setDataSource(QStringLiteral("从表"), allRowsOf(lines));
    Template t;
    auto &m = t.addBand(BandType::Master, 6);
    // Field names match without regard to case, quoted or not.
    m.objects.push_back(rtest::text(0, 100, QStringLiteral("[主表.\"billcode\"]-[主表.DEPOTID + 1]")));
    auto &d = t.addBand(BandType::Detail, 6);
    d.objects.push_back(rtest::text(0, 100, QStringLiteral("[从表.SPCODE]")));
    // Holds just with decimal arithmetic; in binary doubles 0.1 + 0.2 is not equal to 0.3.
    t.addBand(BandType::Summary, 6).objects.push_back(rtest::text(0, 100, QStringLiteral("[SUM(从表.AMOUNT) = 0.3]")));
    r.setTemplate(t);
    r.prepare();
    EXPECT_EQ(rtest::pageTexts(r, 0), (QStringList{"XS2-8", "A", "B", "C", "True"}));

    // The report keeps its sources, so the next prepare() must notice that the table is now empty.
    heads.clear();   // an empty head gives no master row, not a crash
    r.prepare();
    EXPECT_EQ(rtest::pageTexts(r, 0), (QStringList{"A", "B", "C", "True"}));
}
