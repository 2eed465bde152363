// Bill and master-data numbering and the data module's lookups.
#include "support/DmFixture.h"

#include <QSet>

using db::Decimal4;

namespace {
// 2024 is a leap year, so the bill dated 20240229 below belongs to the day directly before this
// one.
const QDate kDay(2024, 3, 1);
}

// Runs each case on a connected account set and inserts rows straight into the tables, so the
// lookups are tested without any editor window.
class DmDbTest : public DmTest
{
protected:
    // The base set-up opens the test set, which has to be there before connect() uses tdm.
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
    }
    void addBill(const QString &code)
    {
        exec("INSERT INTO BUSBILL (BILLCODE) VALUES (:c)", {{"c", code}});
    }
    // A limit left out is stored as null, which is different from a limit of zero given as
    // Decimal4().
    void addGoods(const QString &code, bool enabled = true, db::Value low = {}, db::Value hi = {})
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, SPLOW, SPHI) VALUES (:c, :n, :s, :l, :h)",
             {{"c", code}, {"n", "name " + code}, {"s", enabled}, {"l", low}, {"h", hi}});
    }
    void addStock(const QString &ck, const QString &code, db::Value qty)
    {
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES (:w, :c, :q)",
             {{"w", ck}, {"c", code}, {"q", qty}});
    }
    // Returns the highest id after the insert, which is the new row's as long as ids rise and
    // nobody else inserts. The table name is put into the statement text because a name cannot be
    // bound as a parameter, so pass only fixed names.
    int addClass(const QString &table, int parent, const QString &name)
    {
        exec(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (:p, :n)").arg(table),
             {{"p", parent}, {"n", name}});
        return int(scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).asInt());
    }
};

TEST_F(DmDbTest, BillCodesFollowKindAndDayAndCountAsNumbers)
{
    // With no bill of that kind and day the serial starts at 1, padded to five digits.
    EXPECT_EQ(tdm->GetBillCode("BUSBILL", "BillCode", "XS.", kDay), "XS.20240301-00001");
    addBill("XS.20240301-00007");
    addBill("XS.20240229-00950");
    addBill("XS.20240301-0A");   // typed by hand: not a serial
    // The highest serial of this kind and day is 7, so the next is 8. The 950 belongs to the day
    // before and 0A is not a number.
    EXPECT_EQ(tdm->GetBillCode("BUSBILL", "BillCode", "XS.", kDay), "XS.20240301-00008");
    // Returns share the table but number on their own.
    EXPECT_EQ(tdm->GetBillCode("BUSBILL", "BillCode", " XT. ", kDay), "XT.20240301-00001");
    // A new day starts again.
    EXPECT_EQ(tdm->GetBillCode("BUSBILL", "BillCode", "XS.", kDay.addDays(1)), "XS.20240302-00001");
    // Today's date when none is given.
    EXPECT_EQ(tdm->GetBillCode("BUSBILL", "BillCode", "XS."),
              "XS." + QDate::currentDate().toString("yyyyMMdd") + "-00001");

    // The 100,000th bill of a day and the ones after it.
    addBill("XS.20240301-99999");
    // Five digits are a minimum width, not a limit: 99999 + 1 gives 100000. Compared as text,
    // 99999 would still be the highest after that bill is stored, and 100000 would be handed out
    // twice.
    const QString c100000 = tdm->GetBillCode("BUSBILL", "BillCode", "XS.", kDay);
    EXPECT_EQ(c100000, "XS.20240301-100000");
    addBill(c100000);
    EXPECT_EQ(tdm->GetBillCode("BUSBILL", "BillCode", "XS.", kDay), "XS.20240301-100001");

    // A blank table, field or prefix yields an empty code instead of an exception.
    for (const auto &args : {QStringList{"", "BillCode", "XS."}, QStringList{"BUSBILL", " ", "XS."},
                             QStringList{"BUSBILL", "BillCode", "  "}})
        EXPECT_EQ(tdm->GetBillCode(args[0], args[1], args[2], kDay), QString());
}

TEST_F(DmDbTest, BillCodeRefusesSplicedNames)
{
    // Table and field names become part of the statement text, so anything that is not a plain
    // name is refused with an exception.
    EXPECT_THROW(tdm->GetBillCode("BUSBILL; DELETE FROM BUSBILL", "BillCode", "XS.", kDay),
                 std::invalid_argument);
    EXPECT_THROW(tdm->GetBillCode("BUSBILL", "BillCode)--", "XS.", kDay), std::invalid_argument);
}

TEST_F(DmDbTest, AutoCodesCountAsNumbersAndReportFailure)
{
    EXPECT_EQ(tdm->GetAutoCode("ZlSpInfo", "SpCode", "S"), "S00001");
    // Pads i to five digits, giving S00001 to S00041, so the next free code is S00042.
    for (int i = 1; i <= 41; ++i)
        addGoods(QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')));
    addGoods("SX-01");   // typed by hand
    addGoods("K00077");  // another header
    EXPECT_EQ(tdm->GetAutoCode("ZlSpInfo", "SpCode", "S"), "S00042");
    addGoods("S99999");
    EXPECT_EQ(tdm->GetAutoCode("ZlSpInfo", "SpCode", "S"), "S100000");
    addGoods("S100000");
    EXPECT_EQ(tdm->GetAutoCode("ZlSpInfo", "SpCode", "S"), "S100001");
    EXPECT_EQ(tdm->GetAutoCode("ZlEmployee", "EmpCode", "E"), "E00001");
    EXPECT_EQ(msgs->count(), 0);

    // A blank argument gives an empty code silently. Only a failed lookup, as in the next two
    // calls, also shows a tip.
    EXPECT_EQ(tdm->GetAutoCode("", "SpCode", "S"), QString());
    EXPECT_EQ(msgs->count(), 0);

    // A malformed name does not throw here as it does in GetBillCode: the caller gets an empty
    // code and the user is told to type one.
    EXPECT_EQ(tdm->GetAutoCode("ZlSpInfo x", "SpCode", "S"), QString());
    EXPECT_EQ(tdm->GetAutoCode("NOSUCHTABLE", "SpCode", "S"), QString());
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_EQ(msgs->last().kind, MsgKind::Tip);
    EXPECT_EQ(msgs->last().msg,
              QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"));
    EXPECT_EQ(msgs->last().title, QStringLiteral("友情提示"));
}

TEST_F(DmDbTest, HaveValueTrimsAndBindsTheValue)
{
    // The doubled quote is SQL escaping; the stored name is O'Neil.
    exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME) VALUES ('K00001', 'O''Neil')");
    EXPECT_TRUE(tdm->HaveValue("ZlCustom", "CusCode", "  K00001 "));
    EXPECT_FALSE(tdm->HaveValue("ZlCustom", "CusCode", "K00002"));
    EXPECT_TRUE(tdm->HaveValue(" ZlCustom ", "CusName", "O'Neil"));
    // The value is compared as plain data. Spliced into the statement, its OR clause would match
    // the row inserted above.
    EXPECT_FALSE(tdm->HaveValue("ZlCustom", "CusName", "x' OR '1'='1"));
    EXPECT_FALSE(tdm->HaveValue("ZlCustom", "CusCode", "k00001"));  // case-sensitive
    EXPECT_THROW(tdm->HaveValue("ZlCustom", "CusCode=CusCode OR 1", "x"), std::invalid_argument);
}

// CheckStock returns true for a shortage, that is when the wanted quantity is strictly greater
// than the stock of that goods code in that warehouse. With 3 in stock, 3 is enough and 3.0001 is
// short. Stock in another warehouse does not count, and wanting 0 is never short, even without a
// row.
TEST_F(DmDbTest, CheckStockTreatsAMissingRowAsZero)
{
    addStock("主仓", "S00001", Decimal4::fromInt(3));
    addStock("主仓", "S00002", Decimal4::fromInt(5));
    addStock("主仓", "S00003", db::Value());
    struct Case { const char *code; const char *ck; Decimal4 qty; bool shortage; };
    const Case cases[] = {
        {"S00001", "主仓", Decimal4::fromInt(5), true},
        {" S00001 ", " 主仓 ", Decimal4::fromString(u"3.0001"), true},
        {"S00001", "主仓", Decimal4::fromInt(3), false},
        {"S00002", "主仓", Decimal4::fromInt(5), false},
        {"S00003", "主仓", Decimal4::fromInt(1), true},    // quantity null: 0
        {"S00004", "主仓", Decimal4::fromInt(5), true},    // never received here
        {"S00001", "二仓", Decimal4::fromInt(1), true},    // received elsewhere only
        {"S00004", "主仓", Decimal4(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tdm->CheckStock(c.code, c.ck, c.qty), c.shortage) << c.code << " " << c.ck;
}

TEST_F(DmDbTest, DefaultHandlerAndWarehouse)
{
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E00001', '李四')");
    exec("INSERT INTO ZLCKINFO (CKNAME) VALUES ('主仓')");
    strUserName = QStringLiteral("张三");

    // With ManType 1 the operator's name is returned as it is and DefaultEmp is ignored. With
    // ManType 0 DefaultEmp is used, trimmed, and only if an employee of that name exists.
    ManType = 1;
    DefaultEmp = QStringLiteral("李四");
    EXPECT_EQ(tdm->GetDefaultEmp(), "张三");  // no employee needs that name
    ManType = 0;
    EXPECT_EQ(tdm->GetDefaultEmp(), "李四");
    DefaultEmp = QStringLiteral(" 李四 ");
    EXPECT_EQ(tdm->GetDefaultEmp(), "李四");
    DefaultEmp = QStringLiteral("王五");  // deleted or renamed
    EXPECT_EQ(tdm->GetDefaultEmp(), "");

    DefaultCK = QStringLiteral(" 主仓");
    EXPECT_EQ(tdm->GetDefaultCK(), "主仓");
    // A default warehouse that is not in the table gives an empty name, so a stale setting is not
    // offered.
    DefaultCK = QStringLiteral("旧仓");
    EXPECT_EQ(tdm->GetDefaultCK(), "");
}

TEST_F(DmDbTest, DepartmentAndCategoryCaptions)
{
    const int dept = addClass("ZLEMPLOYEECLASS", 0, " 生产部 ");
    const int cls = addClass("ZLSPCLASS", 0, "五金");
    EXPECT_EQ(tdm->GetDepotName(dept), "生产部");
    // An id far above the newest one stands for a row that does not exist; both lookups answer
    // with an empty string.
    EXPECT_EQ(tdm->GetDepotName(dept + 1000), "");
    // The category caption is the id, a closing bracket and the name, for example 7)五金 for id 7.
    EXPECT_EQ(tdm->GetZlClassCodeAndName("ZlSpClass", cls), QString::number(cls) + ")五金");
    EXPECT_EQ(tdm->GetZlClassCodeAndName("ZlSpClass", cls + 1000), "");
    EXPECT_THROW(tdm->GetZlClassCodeAndName("ZlSpClass WHERE 1=1 --", cls), std::invalid_argument);
}

TEST_F(DmDbTest, SubcategoriesDepthFirst)
{
    // The tree is A with children B and C, D under B, and E under D. The separate root must not
    // turn up in the result.
    const int a = addClass("ZLSPCLASS", 0, "A");
    const int b = addClass("ZLSPCLASS", a, "B");
    const int c = addClass("ZLSPCLASS", a, "C");
    const int d = addClass("ZLSPCLASS", b, "D");
    const int e = addClass("ZLSPCLASS", d, "E");
    addClass("ZLSPCLASS", 0, "other");

    QString r;
    // Despite its name, bfs goes depth first: B, D and E come before C. It appends to the string
    // it is given, puts a comma before each id and leaves out the starting id.
    tdm->bfs(a, r);
    EXPECT_EQ(r, QStringLiteral(",%1,%2,%3,%4").arg(b).arg(d).arg(e).arg(c));

    // A category without children adds nothing, and text already in the string is kept.
    QString leaf = QStringLiteral("keep");
    tdm->bfs(c, leaf);
    EXPECT_EQ(leaf, "keep");

    // Damaged data with a loop ends instead of recursing for ever.
    exec("UPDATE ZLSPCLASS SET PARENTID=:e WHERE ID=:a", {{"e", e}, {"a", a}});
    QString loop;
    tdm->bfs(a, loop);
    EXPECT_EQ(loop, QStringLiteral(",%1,%2,%3,%4").arg(b).arg(d).arg(e).arg(c));
}

TEST_F(DmDbTest, StockWarningListsGoodsOutsideTheirLimits)
{
    // Without goods there is nothing to warn about, and the result is false.
    EXPECT_FALSE(tdm->IfShowStockWarning());

    const Decimal4 ten = Decimal4::fromInt(10);
    addGoods("G1", true, ten);                       addStock("主仓", "G1", Decimal4::fromInt(3));
    // A lower limit of zero counts as no limit, so even a stock of -5 is not reported.
    addGoods("G2", true, Decimal4());                addStock("主仓", "G2", Decimal4::fromInt(-5));
    // Listed with an empty warehouse name: stock that was never received counts as 0, which is
    // below 10.
    addGoods("G3", true, ten);                       // no stock row at all
    addGoods("G4", true, ten);                       addStock("主仓", "G4", db::Value());
    addGoods("G5", true, Decimal4(), Decimal4::fromInt(100));
    addStock("主仓", "G5", Decimal4::fromInt(150));
    // Its stock of 0 is below the limit of 10, but disabled goods are left out.
    addGoods("G6", false, ten);                      addStock("主仓", "G6", Decimal4());
    addGoods("G7", true, ten, Decimal4::fromInt(100)); addStock("主仓", "G7", Decimal4::fromInt(20));
    addGoods("G8", true);                            // no limits, no stock
    addGoods("G9", true, ten);
    // Limits are compared for each warehouse, not with the total: 50 passes and 2 is below 10, so
    // only the second warehouse is listed although the sum is 52.
    addStock("主仓", "G9", Decimal4::fromInt(50));   // one warehouse fine, one short
    addStock("二仓", "G9", Decimal4::fromInt(2));
    // Set before the query is opened, because the display format of the quantity and limit columns
    // is taken from it.
    CountSet = QStringLiteral("0.");

    ASSERT_TRUE(tdm->IfShowStockWarning());
    db::Query &q = tdm->fdShowWarning;
    // A set ignores row order but also hides duplicates; the record count of 5 checked at the end
    // covers those.
    QSet<QString> rows;
    for (int r = 0; r < q.recordCount(); ++r)
        rows.insert(q.value(r, "SPCODE").asString().trimmed() + "@" + q.value(r, "CKNAME").asString());
    EXPECT_EQ(rows, (QSet<QString>{"G1@主仓", "G3@", "G4@主仓", "G5@主仓", "G9@二仓"}));
    for (const char *f : {"SPQTY", "SPLOW", "SPHI"})
        EXPECT_EQ(q.fieldDef(q.requireField(f)).displayFormat, QStringLiteral("0.")) << f;
    for (const char *f : {"SPNAME", "SPKG", "SPDW", "SPCOLOR", "SPPINPAI", "SPSN"})
        EXPECT_TRUE(q.hasField(f)) << f;

    // Refreshing rebuilds the same query rather than stacking conditions.
    ASSERT_TRUE(tdm->IfShowStockWarning());
    EXPECT_EQ(q.recordCount(), 5);
}

// ---- Calculated fields ------------------------------------------------------------------------

TEST(DmCalcFields, AmountStillOpen)
{
    // CalcFields needs only a table with the two amount fields and a row number, so no database is
    // opened. The result is YSMONEY minus GETEDMONEY: a null GETEDMONEY counts as 0, a null
    // YSMONEY gives null, and 50 less 80 stays negative at -30.
    db::MemTable t;
    db::FieldDef ys{"YSMONEY", db::FieldType::Decimal, 4};
    db::FieldDef got{"GETEDMONEY", db::FieldType::Decimal, 4};
    t.define({ys, got});
    struct Case { db::Value ys, got, noget; };
    const Case cases[] = {
        {Decimal4::fromInt(100), db::Value(), Decimal4::fromInt(100)},
        {db::Value(), Decimal4::fromInt(5), db::Value()},
        {Decimal4::fromString(u"100.0001"), Decimal4::fromString(u"0.0002"), Decimal4::fromString(u"99.9999")},
        {Decimal4::fromInt(50), Decimal4::fromInt(80), Decimal4::fromInt(-30)},
    };
    for (const Case &c : cases) {
        // Emptied for each case so that row 0 is the row just appended; the field definitions
        // remain.
        t.clear();
        t.appendRow({c.ys, c.got});
        EXPECT_EQ(Tdm::CalcFields(t, 0), c.noget) << c.ys.asString().toStdString();
    }
}

// Completion is tested before the zero case, so 0 of 0 is complete. Otherwise a delivered quantity
// of 0 means not arrived, and any other value below the order means partly arrived, even -2 or
// 9.9999 of 10. If either quantity is null, the state is null too.
TEST(DmCalcFields, DeliveryState)
{
    db::MemTable t;
    t.define({{"BILLQTY", db::FieldType::Decimal, 4}, {"BILLDHQTY", db::FieldType::Decimal, 4}});
    const auto d = [](const char *s) { return db::Value(Decimal4::fromString(QString::fromLatin1(s))); };
    struct Case { db::Value qty, done; db::Value state; };
    const Case cases[] = {
        {d("10"), d("10"), "已完成"},    {d("10"), d("12"), "已完成"},
        {d("10"), d("4"), "部份到货"},   {d("10"), d("0"), "未到货"},
        {d("10"), d("-2"), "部份到货"},  {d("0"), d("0"), "已完成"},
        {d("10"), d("9.9999"), "部份到货"},
        {db::Value(), d("3"), db::Value()}, {d("3"), db::Value(), db::Value()},
    };
    for (const Case &c : cases) {
        t.clear();
        t.appendRow({c.qty, c.done});
        // Both handlers follow one rule, so a change to either must keep every case here equal.
        EXPECT_EQ(Tdm::fdSXCHDCalcFields(t, 0), c.state);
        EXPECT_EQ(Tdm::fdCKJHDCalcFields(t, 0), c.state);
    }
}

TEST_F(DmDbTest, ListQueriesCarryTheirCalculatedFields)
{
    exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, YSMONEY) VALUES ('XS.20240301-00001', 'XS', 100)");
    exec("INSERT INTO DBILL (BILLCODE, BILLTYPE, BILLQTY, BILLDHQTY) VALUES ('XD.20240301-00001', 'XS', 10, 4)");
    tdm->fdSXCH1.open();
    ASSERT_EQ(tdm->fdSXCH1.recordCount(), 1);
    // The received amount is not given in the insert, so the whole 100 is open. The value comes
    // with the opened query, without a separate call to the calculation.
    EXPECT_EQ(tdm->fdSXCH1.value(0, "NOGET"), db::Value(Decimal4::fromInt(100)));
    tdm->fdSXCHD.open();
    ASSERT_EQ(tdm->fdSXCHD.recordCount(), 1);
    EXPECT_EQ(tdm->fdSXCHD.value(0, "DHState"), db::Value("部份到货"));
    // For these queries only the presence of the calculated field is checked, not its value.
    for (db::Query *q : {&tdm->fdSXTH, &tdm->fdCKJH, &tdm->fdCKTH}) {
        q->open();
        EXPECT_TRUE(q->hasField("NOGET"));
        q->close();
    }
    tdm->fdCKJHD.open();
    EXPECT_TRUE(tdm->fdCKJHD.hasField("DHState"));
}

TEST(DmMemTables, FixedFieldsAreDefined)
{
    // A bare module without a connection or settings is enough, as these tables get their fields
    // when it is constructed.
    Tdm module;
    for (db::MemTable *t : {&module.fmBarCode, &module.fmPrintBarCode}) {
        EXPECT_EQ(t->fieldNames(), (QStringList{"SpCode", "SpName", "SpKg", "SpPinPai", "SpColor", "SpDW",
                                                "SpSN", "SpOutPrice", "SpNote", "SpPrintQty"}));
        EXPECT_EQ(t->fieldDef(t->requireField("SpOutPrice")).type, db::FieldType::Decimal);
        EXPECT_EQ(t->fieldDef(t->requireField("SpPrintQty")).type, db::FieldType::Integer);
    }
    EXPECT_EQ(module.fmCustomPrice.fieldNames(),
              (QStringList{"SpCode", "SpName", "SpKG", "SpDw", "SpPinPai", "SpColor", "SpOutPrice", "CusPrice"}));
    // Four decimals, the same precision that Decimal4 carries, so a customer price is not rounded
    // in this table.
    EXPECT_EQ(module.fmCustomPrice.fieldDef(module.fmCustomPrice.requireField("CusPrice")).scale, 4);
}
