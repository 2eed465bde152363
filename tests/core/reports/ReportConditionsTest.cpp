// The report condition builder, the period presets and the rule by which "查看" finds a row's
// kind of bill, as tables of cases without a window or a database.
#include "core/rules/ReportConditions.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Filters of every shape the report panels use.
ReportQuery sampleQuery()
{
    ReportQuery q;
    q.periodColumn = "a.dDate";
    q.auditColumn = "a.ISSH";
    // Each case names a filter by its place in q.filters, set at the end of this function, and
    // that place also numbers its bound parameter: the warehouse at 0 binds :f0, the category at 3
    // binds :f3_0 onwards. Moving a filter breaks the expected texts.
    ReportFilter ck{"btnCK", "cbbCK", "仓库名称", FilterSource::Warehouses};
    ck.column = "a.CKNAME";
    ck.typing = false;
    ReportFilter unit{"btnUnit", "cbbUnit", "对方单位", FilterSource::Partner, "CUSNAME"};
    unit.column = "a.CUSNAME";
    // Turns trimming off, so a partner typed with a leading space is bound with that space, while
    // the warehouse text "  主仓 " is bound as "主仓".
    unit.trimmed = false;
    ReportFilter outType{"btnCkType", "cbbCKType", "出库类型", FilterSource::Lookup};
    outType.lookupType = 11;
    outType.column = "a.InOutType";
    // A filter with a side joins the condition only when BuildCondition is called for that same
    // side; for "RK" or for no side it is left out without an error.
    outType.side = "CK";
    ReportFilter cls{"btnClass", "cbbClass", "商品类别", FilterSource::Category, "ZlSpClass"};
    cls.column = "c.ClassID";
    // Takes the ids in the filter's value as an IN list. With no ids there, the number before ")"
    // in the text stands alone: "7)干货" gives IN (:f3_0) with 7.
    cls.match = FilterMatch::CategoryTree;
    ReportFilter dept{"btnDept", "cbbDept", "部门名称", FilterSource::Category, "ZlEmployeeClass"};
    dept.column = "DeptID";
    // Compares with the one id read from the text, so "12)生产部" binds 12 and no list of ids is
    // needed.
    dept.match = FilterMatch::Id;
    ReportFilter sh{"btnSh", "cbbSh", "审核状态", FilterSource::Items};
    sh.items = QStringList{"未审核", "已审核"};
    // Paired with items by position: choosing "未审核" binds false and "已审核" binds true, never the
    // text shown in the box.
    sh.itemValues = {db::Value(false), db::Value(true)};
    sh.column = "a.IsSH";
    q.filters = {ck, unit, outType, cls, dept, sh};
    return q;
}

QStringList shown(const SqlParams &params)
{
    // Flattens the parameters to "name=value" in their order, so one list comparison checks names,
    // values and order together. The type of a value is not compared, only its text.
    QStringList out;
    for (const auto &p : params)
        out << p.first + "=" + p.second.asString();
    return out;
}

QList<int> range(int from, int count)
{
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << from + i;
    return ids;
}

} // namespace

TEST(ReportConditions, BuildsTermsWithEveryValueBound)
{
    // Every term starts with " AND", so the condition is meant to follow a WHERE that already has
    // a term.
    const QString period = " AND a.dDate BETWEEN :dBegin AND :dEnd";
    const QStringList periodParams{"dBegin=2026-03-01", "dEnd=2026-03-31"};
    struct Case
    {
        const char *name;
        QList<std::pair<int, FilterValue>> values;  // filter index -> value
        AuditChoice audit;
        QString side;
        QString text;
        QStringList params;  // after the period's two
    };
    // Terms follow the order of the filters, not the order in which a case lists them: {2, 0}
    // still gives :f0 before :f2. The audit term comes last and is written as a literal TRUE or
    // FALSE, so it adds no parameter.
    const Case cases[] = {
        {"nothing ticked, audited only", {}, AuditChoice::Audited, {}, period + " AND a.ISSH=TRUE", {}},
        {"not audited", {}, AuditChoice::NotAudited, {}, period + " AND a.ISSH=FALSE", {}},
        {"all states", {}, AuditChoice::All, {}, period, {}},
        {"ticked but blank adds nothing", {{0, {true, "   "}}, {1, {true, ""}}}, AuditChoice::All, {}, period, {}},
        {"text but not ticked adds nothing", {{0, {false, "主仓"}}}, AuditChoice::All, {}, period, {}},
        {"trimmed warehouse", {{0, {true, "  主仓 "}}}, AuditChoice::All, {}, period + " AND a.CKNAME=:f0",
         {"f0=主仓"}},
        {"partner as shown, quotes and comment marks stay values",
         {{1, {true, " O'Brien -- x'; DROP TABLE RKBILL; "}}}, AuditChoice::All, {},
         period + " AND a.CUSNAME=:f1", {"f1= O'Brien -- x'; DROP TABLE RKBILL; "}},
        {"a side's filter on its side", {{2, {true, "报损"}}, {0, {true, "主仓"}}}, AuditChoice::All, "CK",
         period + " AND a.CKNAME=:f0 AND a.InOutType=:f2", {"f0=主仓", "f2=报损"}},
        {"a side's filter not on another side", {{2, {true, "报损"}}, {0, {true, "主仓"}}}, AuditChoice::All,
         "RK", period + " AND a.CKNAME=:f0", {"f0=主仓"}},
        {"a side's filter not on the common part", {{2, {true, "报损"}}}, AuditChoice::All, {}, period, {}},
        {"category and those below it", {{3, {true, "12)水果", {12, 15, 16}}}}, AuditChoice::All, {},
         period + " AND c.ClassID IN (:f3_0,:f3_1,:f3_2)", {"f3_0=12", "f3_1=15", "f3_2=16"}},
        {"category without its list is the category alone", {{3, {true, "7)干货"}}}, AuditChoice::All, {},
         period + " AND c.ClassID IN (:f3_0)", {"f3_0=7"}},
        {"department by its id, no sub-departments", {{4, {true, "12)生产部"}}}, AuditChoice::All, {},
         period + " AND DeptID=:f4", {"f4=12"}},
        {"fixed item bound as its value", {{5, {true, "未审核"}}}, AuditChoice::All, {},
         period + " AND a.IsSH=:f5", {"f5=False"}},
        {"the other fixed item", {{5, {true, "已审核"}}}, AuditChoice::Audited, {},
         period + " AND a.IsSH=:f5 AND a.ISSH=TRUE", {"f5=True"}},
    };
    const ReportQuery q = sampleQuery();
    for (const Case &c : cases) {
        ReportInput in;
        in.begin = QDate(2026, 3, 1);
        in.end = QDate(2026, 3, 31);
        in.audit = c.audit;
        // Gives every filter an unticked, blank value first. The values are matched to filters by
        // index, and the assignments below need those places to exist.
        for (int i = 0; i < q.filters.size(); ++i)
            in.values << FilterValue{};
        for (const auto &[i, v] : c.values)
            in.values[i] = v;
        const SqlCondition got = BuildCondition(q, in, c.side);
        EXPECT_EQ(got.text, c.text) << c.name;
        EXPECT_EQ(shown(got.params), periodParams + c.params) << c.name;
    }
}

TEST(ReportConditions, LongCategoryListsAreSplitIntoListsTheDatabaseTakes)
{
    ReportQuery q = sampleQuery();
    // With the period and audit columns empty, the category term is the whole condition, so the
    // counts of parameters and of "OR" below belong to it alone.
    q.periodColumn.clear();
    q.auditColumn.clear();
    // One full list, one id too many, and two full lists plus one id, for a limit of 1500.
    for (int count : {1500, 1501, 3001}) {
        ReportInput in;
        in.values = QList<FilterValue>(q.filters.size());
        // The ids run from 1 to count, so the last parameter has index count - 1 and value count;
        // the checks on params.back() rely on this.
        in.values[3] = FilterValue{true, "1)根", range(1, count)};
        const SqlCondition c = BuildCondition(q, in);
        ASSERT_EQ(int(c.params.size()), count);
        // Division rounded up. With a limit of 1500, 1501 ids give (1501 + 1499) / 1500 = 2 lists
        // and 3001 give 3.
        const int lists = (count + kMaxInList - 1) / kMaxInList;
        EXPECT_EQ(c.text.count("c.ClassID IN ("), lists) << count;
        EXPECT_EQ(c.text.count(" OR "), lists - 1) << count;
        // Several lists joined by OR must sit in brackets, because AND binds tighter and the other
        // terms would otherwise apply to only one of the lists. A single list gets no brackets.
        EXPECT_EQ(c.text.startsWith(" AND (c.ClassID IN (:f3_0,"), lists > 1) << count;
        // Numbering runs on from one list to the next; starting again at 0 would give two ids the
        // same parameter name.
        EXPECT_EQ(c.params.back().first, QString("f3_%1").arg(count - 1));
        EXPECT_EQ(c.params.back().second.asInt(), count);
        // No list holds more than the database takes.
        for (const QString &list : c.text.split(" OR "))
            EXPECT_LE(list.count(':'), kMaxInList);
    }
}

TEST(ReportConditions, RefusesColumnsThatAreNotIdentifiersAndValuesItCannotUse)
{
    ReportQuery bad = sampleQuery();
    // A column name goes into the statement as text and cannot be bound, so it has to pass as a
    // plain identifier. A failure here is a logic_error, a mistake in the description, unlike the
    // ReportInputError for a user's choice.
    bad.filters[0].column = "a.CKNAME=a.CKNAME OR 1";
    ReportInput in;
    in.values = QList<FilterValue>(bad.filters.size());
    // A bad description fails even while its filter is not used.
    EXPECT_THROW(BuildCondition(bad, in), std::logic_error);
    ReportQuery badPeriod = sampleQuery();
    badPeriod.periodColumn = "a.dDate;";
    EXPECT_THROW(BuildCondition(badPeriod, in), std::logic_error);

    const ReportQuery q = sampleQuery();
    // Ticked, but with neither a list of ids nor a number before ")", so there is nothing to
    // filter by. It is refused rather than dropped, which would show unfiltered rows.
    in.values[3] = FilterValue{true, "水果"};
    EXPECT_THROW(BuildCondition(q, in), ReportInputError);
    // Clears the bad category, so that the next exception can only come from the fixed item.
    in.values[3] = FilterValue{};
    // Not one of the filter's items, so it has no paired value to bind.
    in.values[5] = FilterValue{true, "全部"};
    EXPECT_THROW(BuildCondition(q, in), ReportInputError);

    for (const char *ok : {"CKNAME", "a.CKNAME", "T.SpCode", "b.FIELD1_2"})
        EXPECT_TRUE(IsColumnRef(ok)) << ok;
    for (const char *no : {"", "a.", ".a", "a.b.c", "1a", "a b", "a.\"X\"", "名称", "a.CKNAME--"})
        EXPECT_FALSE(IsColumnRef(no)) << no;
    EXPECT_EQ(CategoryIdOf("12)水果"), 12);
    // Spaces around the number are ignored and only the first ")" ends it; later brackets belong
    // to the name.
    EXPECT_EQ(CategoryIdOf(" 3 )a)b"), 3);
    EXPECT_FALSE(CategoryIdOf("水果").has_value());
    EXPECT_FALSE(CategoryIdOf("x)水果").has_value());
}

TEST(ReportConditions, StatementPeriodParameters)
{
    ReportQuery q;
    q.beginParams = QStringList{"CKJHDate1", "SPZZDate11"};
    q.endParams = QStringList{"CKJHDate2", "SPZZDate22"};
    ReportInput in;
    in.begin = QDate(2026, 1, 1);
    in.end = QDate(2026, 1, 31);
    // All begin parameters come first, then all end parameters, and each name in a list gets the
    // same date.
    EXPECT_EQ(shown(PeriodParams(q, in)), (QStringList{"CKJHDate1=2026-01-01", "SPZZDate11=2026-01-01",
                                                      "CKJHDate2=2026-01-31", "SPZZDate22=2026-01-31"}));
    // Without a period column or filters the condition is empty.
    EXPECT_TRUE(BuildCondition(q, in).text.isEmpty());
}

TEST(ReportPeriods, MonthAndYearPresets)
{
    struct Case
    {
        const char *item;
        // shownEnd is the end of the period on display. "上月" and "下月" step from it and not from
        // today: with 2026-01-31 shown, "上月" gives December 2025 even though today is in May.
        QDate today, shownEnd;
        QDate begin, end;  // invalid: no period
    };
    // "近N月" counts the current month as one of the N and runs to that month's end: in May 2026
    // "近6月" starts on 2025-12-01. The rows cover a leap February, the turn of the year, an item
    // with spaces around it and an unknown item.
    const Case months[] = {
        {"本月", {2024, 2, 10}, {}, {2024, 2, 1}, {2024, 2, 29}},
        {"近2月", {2026, 1, 15}, {}, {2025, 12, 1}, {2026, 1, 31}},
        {"近6月", {2026, 5, 15}, {}, {2025, 12, 1}, {2026, 5, 31}},
        {"近6月", {2026, 3, 2}, {}, {2025, 10, 1}, {2026, 3, 31}},
        {"近6月", {2026, 8, 2}, {}, {2026, 3, 1}, {2026, 8, 31}},
        {"上月", {2026, 5, 2}, {2026, 1, 31}, {2025, 12, 1}, {2025, 12, 31}},
        {"下月", {2026, 5, 2}, {2025, 12, 31}, {2026, 1, 1}, {2026, 1, 31}},
        {" 今年 ", {2026, 5, 2}, {}, {2026, 1, 1}, {2026, 12, 31}},
        {"上半年", {2026, 5, 2}, {}, {2026, 1, 1}, {2026, 6, 30}},
        {"下半年", {2026, 5, 2}, {}, {2026, 7, 1}, {2026, 12, 31}},
        {"下季度", {2026, 5, 2}, {}, {}, {}},
    };
    for (const Case &c : months) {
        const auto p = MonthPreset(c.item, c.today, c.shownEnd);
        // An invalid begin stands for no period expected. Stopping here on a mismatch keeps the
        // comparison below to rows where both sides have one.
        ASSERT_EQ(p.has_value(), c.begin.isValid()) << c.item;
        if (p)
            EXPECT_EQ(*p, (Period{c.begin, c.end})) << c.item << " " << c.today.toString().toStdString();
    }
    // "上月" then "下月" returns to the month shown first.
    const auto back = MonthPreset("上月", {2026, 5, 2}, {2026, 3, 31});
    // The first step from 2026-03-31 ends on 2026-02-28; stepping forward from that shorter month
    // must still land on the whole of March.
    EXPECT_EQ(MonthPreset("下月", {2026, 5, 2}, back->end)->begin, QDate(2026, 3, 1));

    // "近N年" includes the current year, so "近6年" in 2026 starts in 2021. Ten is the largest N
    // accepted, and a missing number gives no period. shownEnd stays empty because YearPreset does
    // not take it.
    const Case years[] = {
        {"今年", {2026, 5, 2}, {}, {2026, 1, 1}, {2026, 12, 31}},
        {"去年", {2026, 5, 2}, {}, {2025, 1, 1}, {2025, 12, 31}},
        {"近2年", {2026, 5, 2}, {}, {2025, 1, 1}, {2026, 12, 31}},
        {"近6年", {2026, 5, 2}, {}, {2021, 1, 1}, {2026, 12, 31}},
        {"近10年", {2026, 5, 2}, {}, {2017, 1, 1}, {2026, 12, 31}},
        {"近11年", {2026, 5, 2}, {}, {}, {}},
        {"近年", {2026, 5, 2}, {}, {}, {}},
    };
    for (const Case &c : years) {
        const auto p = YearPreset(c.item, c.today);
        ASSERT_EQ(p.has_value(), c.begin.isValid()) << c.item;
        if (p)
            EXPECT_EQ(*p, (Period{c.begin, c.end})) << c.item;
    }
    EXPECT_EQ(MonthPresetItems().size(), 8);
    EXPECT_EQ(YearPresetItems().size(), 11);
    // Every item offered in the list must be understood by YearPreset, so a new item needs its
    // rule as well.
    for (const QString &item : YearPresetItems())
        EXPECT_TRUE(YearPreset(item, {2026, 1, 1}).has_value()) << item.toStdString();
}

TEST(ReportView, TheKindOfEachRow)
{
    using bills::BillKindId;
    struct Case
    {
        const char *name;
        ViewRule rule;
        QHash<QString, db::Value> row;
        std::optional<BillKindId> kind;
    };
    // No fixed table here: the name is read from each row's HEADTABLE, so one report can mix rows
    // from several bill tables.
    ViewRule byTable = ViewByStored({}, "BILLTYPE");
    byTable.headTableColumn = "HEADTABLE";
    // The table and the stored type decide the kind together: "JH" in DBILL is JD, and 2 in
    // SKFKBILL is FK. Codes are matched without surrounding spaces, and a table holding one kind
    // needs no type column.
    const Case cases[] = {
        {"none", ViewRule{}, {}, std::nullopt},
        {"fixed", ViewFixed(BillKindId::PD), {}, BillKindId::PD},
        {"kind column", ViewByKindColumn("KINDCODE"), {{"KINDCODE", db::Value(" ZZ ")}}, BillKindId::ZZ},
        {"unknown kind", ViewByKindColumn("KINDCODE"), {{"KINDCODE", db::Value("QQ")}}, std::nullopt},
        {"stored receipt", ViewByStored("RKBILL", "BILLTYPE"), {{"BILLTYPE", db::Value("RK")}}, BillKindId::RK},
        {"stored issue", ViewByStored("RKBILL", "BILLTYPE"), {{"BILLTYPE", db::Value("CK ")}}, BillKindId::CK},
        {"stored without its type", ViewByStored("RKBILL", "BILLTYPE"), {}, std::nullopt},
        {"table of one kind", ViewByStored("DBBILL", {}), {}, BillKindId::DB},
        {"order table", ViewByStored("DBILL", "BILLTYPE"), {{"BILLTYPE", db::Value("JH")}}, BillKindId::JD},
        {"table per row", byTable, {{"HEADTABLE", db::Value("BUSBILL")}, {"BILLTYPE", db::Value("XT")}},
         BillKindId::XT},
        {"receipts and payments", byTable, {{"HEADTABLE", db::Value("SKFKBILL")}, {"BILLTYPE", db::Value(2)}},
         BillKindId::FK},
    };
    for (const Case &c : cases) {
        // QHash::value returns a default db::Value for a column the row lacks, which is how
        // "stored without its type" reaches the rule. A null result means that the row has no bill
        // to open.
        const bills::BillKind *k = KindOfRow(c.rule, [&](const QString &f) { return c.row.value(f); });
        ASSERT_EQ(k != nullptr, c.kind.has_value()) << c.name;
        if (k)
            EXPECT_EQ(k->id, *c.kind) << c.name;
    }
}
