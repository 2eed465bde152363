// The import without its window: a thousand goods from .xls and .xlsx in one transaction (and
// from an .xls saved by LibreOffice), a duplicate code in row 500 that stores nothing and names
// the row, the editors' checks, the values stored per family, and the required choices in their
// order.
#include "ImportFixture.h"
#include "masterdata/logic/LogicFixture.h"

#include "core/IMCode.h"
#include "masterdata/GoodsLogic.h"
#include "masterdata/ImportLogic.h"
#include "masterdata/PartnerLogic.h"
#include "platform/db/Query.h"

using namespace masterdata;
using namespace importtest;

namespace {

// Header and n goods rows: code prefix + serial, name, long barcode as a number, prices.
Table goodsTable(const QString &prefix, int n)
{
    // The header is element 0 and sheet rows count from 1, so element k is sheet row k+1. With
    // prefix "L", i=7 gives code L0007, name 商品L7, barcode 6901234500007 and cost 7/4 = 1.75. The
    // zero padding keeps the codes equally long up to 9999.
    Table t{{"商品编码", "商品名称", "商品条码", "成本单价", "送货单价", "库存下限", "库存上限", "规格型号"}};
    for (int i = 1; i <= n; ++i)
        t.push_back({QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0')),
                     QStringLiteral("商品%1%2").arg(prefix).arg(i), 6901234500000.0 + i, i / 4.0,
                     12.5, 1, 100, none()});
    return t;
}

// The choices that fit goodsTable: each database column is mapped to the zero-based sheet column
// in the order of that header. The number before the parenthesis in the category text is what ends
// up in CLASSID, here 3.
ImportChoices goodsChoices()
{
    ImportChoices c;
    c.columns = {{"SPCODE", 0}, {"SPNAME", 1}, {"SPSN", 2}, {"SPINPRICE", 3},
                 {"SPOUTPRICE", 4}, {"SPLOW", 5}, {"SPHI", 6}, {"SPKG", 7}};
    c.classText = QStringLiteral("3)水果");
    c.stateText = QStringLiteral("启用");
    return c;
}

} // namespace

class ImportLogicTest : public LogicTest
{
protected:
    int64_t goodsCount(const QString &prefix)
    {
        // The match is by prefix, so counting "L" also takes in codes beginning with "LN" or "LM".
        // The first test relies on this for its last count.
        return scalar("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE STARTING WITH :p", {{"p", prefix}}).asInt();
    }
    db::Value goods(const QString &code, const QString &column)
    {
        // A column name cannot be a bound parameter, so it is put into the statement text, while
        // the code is bound.
        return scalar(QStringLiteral("SELECT %1 FROM ZLSPINFO WHERE SPCODE=:c").arg(column), {{"c", code}});
    }
    // The error of an import that must fail; fails the test when it passes.
    ImportError failing(ImportKind kind, const sheet::Sheet &s, const ImportChoices &c)
    {
        // The error is returned by value so that the caller can check its kind, row and text after
        // the import has ended. Other exception types are not caught and fail the test by
        // themselves.
        try {
            ImportSheet(conn, kind, s, c);
        } catch (const ImportError &e) {
            return e;
        }
        ADD_FAILURE() << "the import passed";
        // Only reached when nothing was thrown. The failure is already recorded, and this filler
        // with row 0 merely lets the caller run on.
        return ImportError(ImportError::Rejected, {}, 0, {});
    }

    // GoogleTest builds a new fixture object for each test, and QTemporaryDir removes its
    // directory on destruction. File names therefore need to differ only within one test.
    QTemporaryDir dir;
};

TEST_F(ImportLogicTest, ThousandGoodsInOneTransactionAndARepeatedCodeInRow500StoresNothing)
{
    for (Format f : {Format::Xls, Format::Xlsx}) {
        SCOPED_TRACE(formatName(f));
        // Both formats import into the same database within this test, so each needs its own
        // prefix, or the second round would meet the codes of the first.
        const QString prefix = f == Format::Xls ? "L" : "X";
        const sheet::Sheet s = roundTrip(dir, f, goodsTable(prefix, 1000), prefix);
        // The header and 1000 goods.
        ASSERT_EQ(s.rows.size(), 1001u);

        std::vector<std::pair<int, int>> progress;
        EXPECT_EQ(ImportSheet(conn, ImportKind::Goods, s, goodsChoices(),
                              [&](int done, int total) { progress.emplace_back(done, total); }),
                  1000);
        EXPECT_EQ(goodsCount(prefix), 1000);
        ASSERT_FALSE(progress.empty());
        // Only the last report is fixed, done equal to total. How often progress is reported
        // before that is left open.
        EXPECT_EQ(progress.back(), std::make_pair(1000, 1000));

        const QString code = prefix + "0007";
        EXPECT_EQ(goods(code, "SPNAME").asString(), "商品" + prefix + "7");
        // The sheet holds this barcode as a double. Thirteen digits are well below 2^53, so the
        // value is exact and only its conversion to text could spoil it, for instance by an
        // exponent.
        EXPECT_EQ(goods(code, "SPSN").asString(), "6901234500007") << "a long barcode keeps its digits";
        EXPECT_EQ(goods(code, "SPINPRICE").asDecimal(), db::Decimal4::fromString(u"1.75"));
        EXPECT_EQ(goods(code, "SPOUTPRICE").asDecimal(), db::Decimal4::fromString(u"12.5"));
        EXPECT_EQ(goods(code, "SPHI").asDecimal(), db::Decimal4::fromInt(100));
        EXPECT_EQ(goods(code, "CLASSID").asInt(), 3);
        EXPECT_TRUE(goods(code, "SPSTATE").asBool());
        EXPECT_EQ(goods(code, "OPERMAN").asString(), "操作员甲");
        EXPECT_EQ(goods(code, "IMCODE").asString(), GetIMCode("商品" + prefix + "7").trimmed());
        // SPKG is mapped but its cell is missing, which stores an empty text. SPFIELD1 on the next
        // line is not mapped at all and stays NULL.
        EXPECT_EQ(goods(code, "SPKG").asString(), "");
        EXPECT_TRUE(goods(code, "SPFIELD1").isNull());
        EXPECT_TRUE(QDateTime::fromString(goods(code, "INPUTDATE").asString(), "yyyy-MM-dd hh:mm:ss").isValid());

        // Row 500 of the sheet repeats the code of row 10: nothing of the new sheet is stored.
        Table again = goodsTable(prefix + "N", 1000);
        // Element 499 is sheet row 500 and element 9 is sheet row 10, so LN0499 becomes a second
        // LN0009 in the .xls round. The error has to name the later of the two rows.
        again[499][0] = again[9][0];
        const sheet::Sheet dup = roundTrip(dir, f, again, prefix + "dup");
        ImportError e = failing(ImportKind::Goods, dup, goodsChoices());
        EXPECT_EQ(e.kind(), ImportError::Rejected);
        EXPECT_EQ(e.sheetRow(), 500);
        EXPECT_TRUE(e.text().contains("第 500 行")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(kGoodsCodeTaken)) << e.text().toStdString();
        // The 498 good rows ahead of the repeated code must leave nothing behind either.
        EXPECT_EQ(goodsCount(prefix + "N"), 0);

        // So does a code stored before.
        again = goodsTable(prefix + "M", 600);
        // This code is unique within the new sheet and collides only with a row stored by the
        // first import, so here the check against the table is what refuses it.
        again[499][0] = code;
        e = failing(ImportKind::Goods, roundTrip(dir, f, again, prefix + "old"), goodsChoices());
        EXPECT_EQ(e.sheetRow(), 500);
        EXPECT_EQ(goodsCount(prefix + "M"), 0);
        // Since the prefix count includes the N and M codes, exactly 1000 also shows that neither
        // refused sheet added a row and that the first import is still whole.
        EXPECT_EQ(goodsCount(prefix), 1000);
    }
}

// Imports the .xls and then compares it, row by row, with a CSV holding the same goods, so a text
// damaged in any single row is noticed and not just a wrong count.
TEST_F(ImportLogicTest, ThousandGoodsSavedByLibreOfficeAreAllImported)
{
    // A goods list saved as .xls by LibreOffice Calc, whose names' formatting runs go on between
    // records of the shared strings (see tests/platform/sheet/fixtures).
    const QString fixtures = QStringLiteral(LZ_SOURCE_DIR "/tests/platform/sheet/fixtures/");
    const sheet::Sheet s = sheet::Workbook::open(fixtures + "goods-1000.xls")->readSheet(0);
    EXPECT_EQ(ImportSheet(conn, ImportKind::Goods, s, goodsChoices()), 1000);

    QFile source(fixtures + "goods-1000.csv");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after a final line break, leaving the header and 1000
    // goods.
    const QStringList lines = QString::fromUtf8(source.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1001);
    // The sort makes result row i pair with CSV line i+1, which holds only while the CSV lists its
    // codes in the same ascending order.
    db::Query q(conn, "SELECT SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPKG FROM ZLSPINFO "
                      "WHERE SPCODE STARTING WITH 'LO' ORDER BY SPCODE");
    q.open();
    q.fetchAll();
    ASSERT_EQ(q.recordCount(), 1000);
    for (int i = 0; i < 1000; ++i) {
        // A plain split suffices as long as no field in the CSV contains a comma. The fields
        // follow the column order of goodsTable, so 5 and 6 are the stock limits, which are not
        // compared, and 7 is the model.
        const QStringList f = lines[i + 1].split(',');
        SCOPED_TRACE(lines[i + 1].toStdString());
        EXPECT_EQ(q.value(i, 0).asString(), f[0]);
        EXPECT_EQ(q.value(i, 1).asString(), f[1]);
        EXPECT_EQ(q.value(i, 2).asString(), f[2]);
        EXPECT_EQ(q.value(i, 3).asDecimal(), db::Decimal4::fromString(f[3]));
        EXPECT_EQ(q.value(i, 4).asDecimal(), db::Decimal4::fromString(f[4]));
        EXPECT_EQ(q.value(i, 5).asString(), f[7]);
    }
}

// Each case builds a small sheet with one bad row, and the import must fail with the expected
// kind, row and reason while storing nothing, even where good rows come first.
TEST_F(ImportLogicTest, RowsAreRefusedNamingTheRow)
{
    struct Case
    {
        const char *what;
        Table rows;   // after the header 商品编码, 商品名称, 成本单价, 规格型号
        std::function<void()> setup;
        ImportError::Kind kind;
        // Counted as in the sheet, with the header as row 1: the third goods row of the first case
        // is row 4.
        int row;
        QString reason;   // contained in the text
    };
    const std::vector<Case> cases = {
        {"empty code in the fourth row", {{"A1", "甲", 1, none()}, {"A2", "乙", 1, none()}, {none(), "丙", 1, none()}},
         {}, ImportError::EmptyCode, 4, kImportEmptyCode},
        {"blank code", {{"  ", "甲", 1, none()}}, {}, ImportError::EmptyCode, 2, kImportEmptyCode},
        {"empty name", {{"A1", "甲", 1, none()}, {"A2", " ", 1, none()}}, {}, ImportError::EmptyName, 3,
         "EXCEL文件中的商品名称字段为空"},
        {"price no number", {{"A1", "甲", "十元", none()}}, {}, ImportError::Rejected, 2, "成本单价：'十元' 不是有效的数值。"},
        {"a decimal comma in a text cell", {{"A1", "甲", 1, none()}, {"A2", "乙", "1,5", none()}}, {},
         ImportError::Rejected, 3, "成本单价：'1,5' 不是有效的数值。"},
        {"negative price", {{"A1", "甲", -2, none()}}, {}, ImportError::Rejected, 2, "不是有效的数值"},
        {"same name with SameSpName", {{"A1", "甲", 1, none()}, {"A2", "甲", 1, none()}}, [] { SameSpName = 1; },
         ImportError::Rejected, 3, kGoodsSameName},
        {"same model with SameSpKg", {{"A1", "甲", 1, "K1"}, {"A2", "乙", 1, "K1"}}, [] { SameSpKg = 1; },
         ImportError::Rejected, 3, kGoodsSameKg},
        {"a value longer than its column", {{"A1", "甲", 1, QString(1200, 'k')}}, {}, ImportError::Rejected, 2,
         "规格型号的内容有1200个字符，超过了可以保存的1000个字符。"},
        {"a code longer than its column", {{"A1", "甲", 1, none()}, {QString(1001, QChar(0x7801)), "乙", 1, none()}}, {},
         ImportError::Rejected, 3, "商品编码的内容有1001个字符，超过了可以保存的1000个字符。"},
        {"more decimals than the column keeps", {{"A1", "甲", 1.23456, none()}}, {}, ImportError::Rejected, 2,
         "成本单价“1.23456”超过四位小数，不能精确保存"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // These options are globals, so one switched on by a case's setup would still hold for the
        // cases after it. The reset runs before each case and not after the last, so a case with a
        // setup placed at the end would leave its option on.
        SameSpName = 0;
        SameSpKg = 0;
        if (c.setup)
            c.setup();
        Table t{{"商品编码", "商品名称", "成本单价", "规格型号"}};
        t.insert(t.end(), c.rows.begin(), c.rows.end());
        ImportChoices ch = goodsChoices();
        // The sheets here have only four columns, so the map of goodsChoices is replaced, while
        // its category and state are kept.
        ch.columns = {{"SPCODE", 0}, {"SPNAME", 1}, {"SPINPRICE", 2}, {"SPKG", 3}};
        // All cases write to the same default file name, which is fine because each sheet is read
        // before the next one is written.
        const ImportError e = failing(ImportKind::Goods, roundTrip(dir, Format::Xlsx, t), ch);
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.sheetRow(), c.row);
        EXPECT_TRUE(e.text().contains(QStringLiteral("第 %1 行").arg(c.row))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(c.reason)) << e.text().toStdString();
        // An empty table is also what the next case starts from, since codes such as A1 are used
        // again and again.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt(), 0);
    }
}

TEST_F(ImportLogicTest, GoodsWithoutPriceColumnsAndAsStopped)
{
    // One code is given as an int and one as a double. Both become number cells and must come back
    // as 1001 and 1002.
    const Table t{{"编码", "名称", "单位"}, {1001, " 苹果 ", "斤"}, {1002.0, "梨", none()}};
    ImportChoices c;
    c.columns = {{"SPCODE", 0}, {"SPNAME", 1}, {"SPDW", 2}};
    c.classText = "7)其它";
    c.stateText = "停用";
    EXPECT_EQ(ImportSheet(conn, ImportKind::Goods, roundTrip(dir, Format::Xls, t), c), 2);
    EXPECT_EQ(goods("1001", "SPNAME").asString(), "苹果") << "whole numbers as codes without \".0\", texts trimmed";
    // The unit column is mapped but empty in this row, so an empty text is stored.
    EXPECT_EQ(goods("1002", "SPDW").asString(), "");
    // None of these columns is in the map, and they still get zero.
    for (const char *col : {"SPINPRICE", "SPOUTPRICE", "SPLOW", "SPHI"})
        EXPECT_EQ(goods("1002", col).asDecimal(), db::Decimal4()) << col;
    EXPECT_FALSE(goods("1001", "SPSTATE").asBool());
    EXPECT_EQ(goods("1001", "CLASSID").asInt(), 7);

    // Prices are kept exactly, not rounded to the display mask.
    const Table p{{"编码", "名称", "价"}, {"P1", "桃", 12.3456}};
    // Only the columns change. Category and state stay as set above, so this row is also stored as
    // stopped in category 7.
    c.columns = {{"SPCODE", 0}, {"SPNAME", 1}, {"SPINPRICE", 2}};
    ImportSheet(conn, ImportKind::Goods, roundTrip(dir, Format::Xlsx, p, "p"), c);
    EXPECT_EQ(goods("P1", "SPINPRICE").asDecimal(), db::Decimal4::fromString(u"12.3456"));

    // A code as long as the column holds is stored whole.
    const QString longCode(1000, QChar(0x7801));
    // Counterpart of the 1001-character code refused in the test before. The limit counts
    // characters, not bytes: this one takes three bytes in UTF-8, so the code is 3000 bytes long
    // and still fits.
    const Table l{{"编码", "名称"}, {longCode, "长"}};
    c.columns = {{"SPCODE", 0}, {"SPNAME", 1}};
    EXPECT_EQ(ImportSheet(conn, ImportKind::Goods, roundTrip(dir, Format::Xlsx, l, "l"), c), 1);
    EXPECT_EQ(goods(longCode, "SPNAME").asString(), "长");
}

// Covers the three ways an entry date can arrive: a real date cell, a text with slashes and single
// digits, and no cell at all, which means today. Sex, state and department come from the choices
// and apply to every row of the sheet.
TEST_F(ImportLogicTest, EmployeesTakeDatesSexAndStateAsChosen)
{
    const Table t{{"工号", "姓名", "入职日期", "电话"},
                  {"E1", "张三", QDate(2021, 6, 1), "13800000000"},
                  {"E2", "李四", "2022/3/9", none()},
                  {"E3", "王五", none(), none()}};
    ImportChoices c;
    c.columns = {{"EMPCODE", 0}, {"EMPNAME", 1}, {"EMPINDATE", 2}, {"EMPPHONE", 3}};
    c.classText = "2)销售部";
    c.stateText = "离职";
    c.sexText = "女性";
    for (Format f : {Format::Xls, Format::Xlsx}) {
        SCOPED_TRACE(formatName(f));
        // Both formats import the same codes E1 to E3, so the rows of the first round must go
        // before the second.
        exec("DELETE FROM ZLEMPLOYEE");
        EXPECT_EQ(ImportSheet(conn, ImportKind::Employees, roundTrip(dir, f, t), c), 3);
        const auto emp = [&](const char *code, const char *col) {
            return scalar(QStringLiteral("SELECT %1 FROM ZLEMPLOYEE WHERE EMPCODE=:c").arg(col), {{"c", code}});
        };
        EXPECT_EQ(emp("E1", "EMPINDATE").asDate(), QDate(2021, 6, 1));
        EXPECT_EQ(emp("E2", "EMPINDATE").asDate(), QDate(2022, 3, 9));
        EXPECT_EQ(emp("E3", "EMPINDATE").asDate(), QDate::currentDate());
        EXPECT_EQ(emp("E1", "EMPPHONE").asString(), "13800000000");
        // 离职 is stored as FALSE and "2)销售部" as category 2, for all three rows alike.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLEMPLOYEE WHERE EMPSEX='女性' AND EMPSTATE=FALSE AND CLASSID=2").asInt(), 3);
        EXPECT_EQ(emp("E2", "IMCODE").asString(), "LS");
    }
    // Without a date column every employee enters today; a text that is no date is refused.
    exec("DELETE FROM ZLEMPLOYEE");
    // The sheet still contains its date column, but a column missing from the map is not read. E1
    // therefore gets today's date and not 2021-06-01.
    c.columns.erase("EMPINDATE");
    ImportSheet(conn, ImportKind::Employees, roundTrip(dir, Format::Xlsx, t), c);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLEMPLOYEE WHERE EMPINDATE=CURRENT_DATE").asInt(), 3);
    // Clears the rows just stored, otherwise the zero count at the end could not show that the
    // refused sheet left nothing.
    exec("DELETE FROM ZLEMPLOYEE");
    // The date column is mapped again for the sheet with the bad date. The phone stays mapped to
    // column 3, which that sheet does not have, and the error expected is still the one about the
    // date.
    c.columns["EMPINDATE"] = 2;
    const Table bad{{"工号", "姓名", "入职日期"}, {"E1", "张三", "明天"}};
    const ImportError e = failing(ImportKind::Employees, roundTrip(dir, Format::Xlsx, bad, "bad"), c);
    EXPECT_EQ(e.sheetRow(), 2);
    EXPECT_TRUE(e.text().contains("入职日期“明天”不是有效的日期。")) << e.text().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLEMPLOYEE").asInt(), 0);
}

TEST_F(ImportLogicTest, PartnersStartWithoutAdvancesInTheChosenState)
{
    // Stored ahead of the import so that the second sheet finds its code K9 taken.
    exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME) VALUES ('K9', '旧')");
    // The account number has 19 digits, more than a double can hold exactly, so it is written as a
    // text cell and must come back digit for digit.
    const Table t{{"编码", "名称", "联系人", "帐号"},
                  {"K1", "甲公司", "赵", "6222020200001234567"},
                  {"K2", "乙公司", none(), none()}};
    ImportChoices c;
    c.columns = {{"CUSCODE", 0}, {"CUSNAME", 1}, {"CUSMAN", 2}, {"CUSACCNO", 3}};
    c.classText = "1)客户";
    c.stateText = "停用";
    EXPECT_EQ(ImportSheet(conn, ImportKind::Partners, roundTrip(dir, Format::Xls, t), c), 2);
    // The sheet has no columns for the two advances, yet both must be 0 and not NULL, as a
    // comparison with NULL would drop the row from this count.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLCUSTOM WHERE YSMONEY=0 AND YFMONEY=0 AND CUSSTATE=FALSE "
                     "AND CLASSID=1 AND CUSCODE IN ('K1','K2')").asInt(), 2);
    EXPECT_EQ(scalar("SELECT CUSACCNO FROM ZLCUSTOM WHERE CUSCODE='K1'").asString(), "6222020200001234567");
    EXPECT_EQ(scalar("SELECT CUSMAN FROM ZLCUSTOM WHERE CUSCODE='K1'").asString(), "赵");

    const Table dup{{"编码", "名称"}, {"K3", "丙"}, {"K9", "丁"}};
    const ImportError e = failing(ImportKind::Partners, roundTrip(dir, Format::Xls, dup, "dup"), c);
    // K3 in row 2 is valid and K9 in row 3 is the one refused. The count below shows that K3 was
    // not kept.
    EXPECT_EQ(e.sheetRow(), 3);
    EXPECT_TRUE(e.text().contains(kPartnerCodeTaken)) << e.text().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLCUSTOM WHERE CUSCODE='K3'").asInt(), 0);
}

// MissingChoice returns the key of the first choice still missing and fills in its message. The
// cases complete the choices step by step, which pins the order: goods ask for the category before
// the state, partners for the state before the category, and employees for sex, then state, then
// category.
TEST_F(ImportLogicTest, RequiredChoicesInTheirOrder)
{
    struct Case
    {
        ImportKind kind;
        ImportChoices choices;
        QString key, message;
    };
    // Builds the choices in the order columns, category, state, sex. An empty argument means not
    // chosen.
    const auto with = [](std::map<QString, int> cols, QString cls, QString state, QString sex) {
        ImportChoices c;
        c.columns = std::move(cols);
        c.classText = cls;
        c.stateText = state;
        c.sexText = sex;
        return c;
    };
    const QString cls = "请选择本次导入的分类，如没有选择，请新建好对应的分类再导。";
    const std::vector<Case> cases = {
        {ImportKind::Goods, with({}, {}, {}, {}), "SPCODE", "请选择商品编码对应的EXCEL列。"},
        {ImportKind::Goods, with({{"SPCODE", 0}}, {}, {}, {}), "SPNAME", "请选择商品名称对应的EXCEL列。"},
        {ImportKind::Goods, with({{"SPCODE", 0}, {"SPNAME", 1}}, {}, {}, {}), "CLASSID", cls},
        {ImportKind::Goods, with({{"SPCODE", 0}, {"SPNAME", 1}}, "1)a", {}, {}), "STATE", "请选择商品的使用状态。"},
        {ImportKind::Goods, with({{"SPCODE", 0}, {"SPNAME", 1}}, "1)a", "启用", {}), {}, {}},
        {ImportKind::Partners, with({{"CUSCODE", 0}}, {}, {}, {}), "CUSNAME", "请选择客户名称对应的EXCEL列。"},
        {ImportKind::Partners, with({{"CUSCODE", 0}, {"CUSNAME", 1}}, {}, {}, {}), "STATE", "请选择使用状态。"},
        {ImportKind::Partners, with({{"CUSCODE", 0}, {"CUSNAME", 1}}, {}, "启用", {}), "CLASSID", cls},
        {ImportKind::Employees, with({}, {}, {}, {}), "EMPCODE", "请选择工号对应的EXCEL列。"},
        {ImportKind::Employees, with({{"EMPCODE", 0}, {"EMPNAME", 1}}, {}, {}, {}), "SEX", "请选择性别对应的EXCEL列。"},
        {ImportKind::Employees, with({{"EMPCODE", 0}, {"EMPNAME", 1}}, {}, {}, "男性"), "STATE", "请选择职员的在职状态。"},
        {ImportKind::Employees, with({{"EMPCODE", 0}, {"EMPNAME", 1}}, {}, "在职", "男性"), "CLASSID", cls},
    };
    for (const Case &c : cases) {
        // Declared anew for each case, so the complete goods choices, which expect an empty key
        // and an empty message, cannot see a text left from the case before.
        QString message;
        // The required choices hang on the family derived from the import kind, not on the sheet,
        // so no file or import is needed here.
        EXPECT_EQ(MissingChoice(ImportFamilyOf(c.kind), c.choices, &message), c.key) << c.key.toStdString();
        EXPECT_EQ(message, c.message) << c.key.toStdString();
    }
}
