// Expressions as templates use them: exact decimals, functions, variables, and their errors.
#include "Fixture.h"
#include "platform/report/Expression.h"


using namespace report;

namespace {

// Prepares a one-object report around `content` and returns the text it printed.
QString evalIn(Report &r, const QString &content, const QString &format = QString())
{
    // A new template replaces the previous one on each call, while the data, variables and
    // functions in r stay, so one report can serve a whole table of cases.
    Template t;
    auto o = rtest::text(0, 190, content);
    o.displayFormat = format;
    // A summary band prints once, after the data, so the page holds this single item and SUM can
    // run over the lines although no detail band shows them.
    t.addBand(BandType::Summary, 8).objects.push_back(o);
    r.setTemplate(t);
    r.prepare();
    return r.prepared().pages.at(0).items.at(0).text;
}

// Call it before evalIn(): the expressions below rely on these variables and functions as well as
// on the data.
void setUp(Report &r)
{
    rtest::bind(r, 3);   // amounts 1.1, 2.1, 3.1
    r.addCategory(QStringLiteral(" 用户变量"));
    r.addVariable(QStringLiteral(" 用户变量"), QStringLiteral("SumRow"), QStringLiteral("10"));
    // The definition is itself an expression, here a string literal in which a doubled quote
    // stands for one, so it prints 岚舟's 商贸.
    r.addVariable(QStringLiteral(" 公司信息"), QStringLiteral("CompanyName"), QStringLiteral("'岚舟''s 商贸'"));
    // Refers to another variable and is worked out from it: 10 * 2 gives 20.
    r.addVariable(QStringLiteral(" 公司信息"), QStringLiteral("Twice"), QStringLiteral("SumRow * 2"));
    // Stored as a value, not as expression text, so it stays a date and a date format can apply to
    // it.
    r.addVariableValue(QStringLiteral(" 用户变量"), QStringLiteral("dBeginDate"), QDate(2024, 3, 5));
    r.declareFunction(QStringLiteral("function SmallToBig(dSmall: real): string;"));
    r.declareFunction(QStringLiteral("function GetDepotName(const DepotID: Integer): string;"));
    r.declareFunction(QStringLiteral("function Unanswered(): string;"));
    // The handler has three kinds of answer: a value, an empty QVariant, which prints as nothing,
    // and nullopt, which makes the expression fail. It compares names exactly, so a call written
    // smalltobig has to reach it in the declared spelling.
    r.setFunctionHandler([](const QString &name, const QVariantList &args) -> std::optional<QVariant> {
        if (name == QLatin1String("SmallToBig"))
            return QVariant(QStringLiteral("大写(") + args.at(0).toString() + QLatin1Char(')'));
        if (name == QLatin1String("GetDepotName"))
            return args.at(0).toLongLong() == 7 ? QVariant(QStringLiteral("仓库七")) : QVariant();
        return std::nullopt;
    });
}

} // namespace

TEST(ReportExpression, ValuesAsPrinted)
{
    Report r;
    setUp(r);
    // Division keeps four decimals, so 1 / 3 prints 0.3333. SUM adds 1.1, 2.1 and 3.1 to 6.3. A
    // display format applies to the expression's value and not to the text around it, which is why
    // "合计：" and "元" stay as they are. A text operand turns + into joining, as in the 单号 case.
    const struct { const char *content; const char *expected; const char *format; } cases[] = {
        {"[0.1 + 0.2]", "0.3", ""},
        {"[0.1 + 0.2 = 0.3]", "True", ""},
        {"[10 / 4]", "2.5", ""},
        {"[1 / 3]", "0.3333", ""},
        {"[2 + 3 * 4 - -1]", "15", ""},
        {"[(2 + 3) * 4]", "20", ""},
        {"[19.99 * 3]", "59.97", ""},
        {"[FormatFloat('0.00', 2.5)]", "2.50", ""},
        // A mask hides no digit the value has.
        {"[FormatFloat('#,##0.00', 1234567.125)]", "1,234,567.125", ""},
        {"[IIF(1 > 2, 'a', 'b')]", "b", ""},
        {"[IIF(主表.\"BILLCODE\" = 'XS20240001' and not (1 = 2), '是', '否')]", "是", ""},
        {"[SUM(<从表.\"AMOUNT\">)]", "6.3", ""},
        {"[SUM(从表.AMOUNT * 2)]", "12.6", ""},
        {"合计：[SUM(<从表.\"AMOUNT\">)] 元", "合计：6.30 元", "0.00"},
        {"[主表.\"BILLCODE\"]/[主表.billcode]/[<主表.\"CUSTNAME\">]", "XS20240001/XS20240001/岚舟商贸有限公司", ""},
        {"['单号' + 主表.BILLCODE + 1]", "单号XS202400011", ""},
        {"[CompanyName]", "岚舟's 商贸", ""},
        {"[<sumrow>] [Twice]", "10 20", ""},
        {"[dBeginDate]", "2024-03-05", ""},
        {"[dBeginDate]", "2024年03月05日", "yyyy年MM月dd日"},
        {"[SmallToBig(12.5)] [smalltobig(3)]", "大写(12.5) 大写(3)", ""},
        {"[GetDepotName(7)]", "仓库七", ""},
        {"[Page]/[TotalPages#]", "1/1", ""},
        {"['a''b' <> 'a''b']", "False", ""},
        {"没有表达式", "没有表达式", ""},
    };
    for (const auto &c : cases) {
        try {
            EXPECT_EQ(evalIn(r, QString::fromUtf8(c.content), QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
                << c.content;
        } catch (const Error &e) {
            // Records the failure and goes on, so one bad expression does not hide the results of
            // the rest.
            ADD_FAILURE() << c.content << " -> " << e.reason().toStdString();
        }
    }
}

TEST(ReportExpression, ErrorsNameTheProblem)
{
    Report r;
    setUp(r);
    // The error has to contain each listed fragment. Positions count from 1 after the opening
    // bracket: in "1 + * 2" the stray star is character 5. An empty list marks the one case that
    // must succeed, where GetDepotName(1) prints nothing and leaves the "x".
    const struct { const char *content; std::vector<const char *> mention; } cases[] = {
        {"[从表.\"PRICEX\"]", {"\"PRICEX\"", "\"从表\""}},
        {"[子表.\"A\"]", {"\"子表\""}},
        {"[NoSuchVar + 1]", {"未知变量", "\"NoSuchVar\""}},
        {"[1 + * 2]", {"位置 5"}},
        {"[IIF(1, 2)]", {"IIF", "3"}},
        {"[(1 + 2]", {"缺少 \")\""}},
        {"['abc]", {"引号"}},
        {"[主表.\"BILLCODE]", {"引号", "位置 1"}},
        {"[Delete('x')]", {"未知函数", "Delete"}},
        {"[1 / (2 - 2)]", {"除数为零"}},
        {"[Unanswered]", {"Unanswered", "没有给出结果"}},
        {"[GetDepotName(1)]x", {}},   // an empty answer is an answer
        {"[Loop]", {"Loop", "引用了它自己"}},
        {"[1 + 'x' * 2]", {"\"x\" 不是数字"}},
        {"金额 [1 + 2", {"没有配对"}},
        {"[]", {"表达式为空"}},
    };
    // Added here and not in setUp(), since it is of use just for the self-reference case;
    // evaluating it without a check would recurse without end.
    r.addVariable(QStringLiteral(" 用户变量"), QStringLiteral("Loop"), QStringLiteral("Loop + 1"));
    for (const auto &c : cases) {
        try {
            const QString got = evalIn(r, QString::fromUtf8(c.content));
            if (!c.mention.empty())
                ADD_FAILURE() << c.content << " gave " << got.toStdString();
            else
                EXPECT_EQ(got, QStringLiteral("x"));
        } catch (const Error &e) {
            for (const char *m : c.mention)
                EXPECT_TRUE(e.reason().contains(QString::fromUtf8(m))) << c.content << " -> " << e.reason().toStdString();
        }
    }
    // A data field object naming a field the data lacks.
    Template t = rtest::billTemplate();
    // Object 3 of the detail band is the amount, the one data field object in billTemplate();
    // changing the order of objects there breaks this line.
    t.band(BandType::Detail)->objects[3].field = QStringLiteral("PRICE");
    r.setTemplate(t);
    try {
        r.prepare();
        ADD_FAILURE() << "prepared with an unknown field";
    } catch (const Error &e) {
        EXPECT_TRUE(e.reason().contains(QStringLiteral("数据集 \"从表\" 中没有字段 \"PRICE\""))) << e.reason().toStdString();
    }
    // A failed prepare() must not leave an earlier result behind that could be taken for the
    // current one.
    EXPECT_FALSE(r.isPrepared());
    // A declaration without the function keyword and a parameter list is refused when it is
    // declared, not when it is first called.
    EXPECT_THROW(r.declareFunction(QStringLiteral("SmallToBig real")), Error);
}

// Templates are stored in the account set and reach every workstation that prints: whatever
// they hold, preparing ends in an error naming the problem, at once, never in a crash or a hang.
TEST(ReportExpression, HostileTemplatesEndInAnErrorAtOnce)
{
    Report r;
    setUp(r);
    // Replaces the three rows bound in setUp(), because the cost of the nested SUMs grows with the
    // row count.
    r.setDataSource(QStringLiteral("从表"), rtest::lines(40));
    // Wraps inner in n openings and n closings: nest(2, "(", "1", ")") gives "[((1))]". Prefix
    // operators pass an empty close.
    const auto nest = [](int n, const QString &open, const QString &inner, const QString &close) {
        return QLatin1Char('[') + open.repeated(n) + inner + close.repeated(n) + QLatin1Char(']');
    };
    // Each level runs over the 40 rows again, so six levels would take 40^6, about 4.1 billion,
    // evaluations.
    const QString nestedSums = QStringLiteral("SUM(").repeated(6) + QStringLiteral("<从表.\"AMOUNT\">") + QString(6, QLatin1Char(')'));
    // The expected word tells which limit has to act. 2,000 parentheses make 4,001 characters,
    // short enough to reach the nesting check, while 10,000 make 20,001 and are refused for
    // length. The case of 65 sits just above the 60 levels that WhatTheLimitsStillAllow accepts.
    const struct { const char *what; QString content; const char *mention; } cases[] = {
        {"2,000 parentheses", nest(2000, "(", "1", ")"), "嵌套过深"},
        {"65 parentheses", nest(65, "(", "1", ")"), "嵌套过深"},
        {"4,000 minus signs", nest(4000, "-", "1", ""), "嵌套过深"},
        {"1,000 nots", nest(1000, "not ", "True", ""), "嵌套过深"},
        {"250 nested IIFs", nest(250, "IIF(True, ", "1", ", 0)"), "嵌套过深"},
        {"250 nested function calls", nest(250, "SmallToBig(", "1", ")"), "嵌套过深"},
        {"10,000 parentheses", nest(10000, "(", "1", ")"), "过长"},
        {"six nested SUMs over 40 rows", QLatin1Char('[') + nestedSums + QLatin1Char(']'), "计算量超过上限"},
        {"an expression of 10,001 characters", QStringLiteral("[") + QStringLiteral("1+").repeated(5000) + QStringLiteral("1]"), "过长"},
        {"a text of 100,000 characters", QString(100000, QLatin1Char('x')), "过长"},
        {"30,000 expressions in one text", QStringLiteral("[1]").repeated(30000), "过长"},
    };
    // Each is refused by the limit it names, before the work it would take (minutes, for some of
    // them) is done: a hang is left to the test run's own time-out.
    for (const auto &c : cases) {
        try {
            evalIn(r, c.content);
            // Reached when evalIn() returned normally, which means that no limit applied.
            ADD_FAILURE() << c.what << " was prepared";
        } catch (const Error &e) {
            EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.mention))) << c.what << " -> " << e.reason().toStdString();
            // The message quotes only the start of what it refuses.
            EXPECT_LT(e.reason().size(), 400) << c.what;
        }
    }
    // The report still works after every refusal.
    EXPECT_EQ(evalIn(r, QStringLiteral("[SUM(<从表.\"AMOUNT\">)]")), evalIn(r, QStringLiteral("[SUM(从表.AMOUNT)]")));
}

TEST(ReportExpression, WhatTheLimitsStillAllow)
{
    Report r;
    setUp(r);
    // Sixty levels of parentheses, a sum of two thousand terms (evaluated without nesting), two
    // nested SUMs over 40 rows, and a SUM over 20,000 rows.
    EXPECT_EQ(evalIn(r, QStringLiteral("[") + QString(60, QLatin1Char('(')) + QStringLiteral("7") + QString(60, QLatin1Char(')')) + QStringLiteral("]")),
              QStringLiteral("7"));
    // 1,999 times "1+" and a final 1 make 2,000 terms. A chain of operators of the same rank must
    // not count as nesting, or it would fail here.
    EXPECT_EQ(evalIn(r, QStringLiteral("[") + QStringLiteral("1+").repeated(1999) + QStringLiteral("1]")), QStringLiteral("2000"));
    // Subtraction goes from left to right and 3*2/3 comes first: 10 - 1 - 2 - 2 is 5. Grouping
    // from the right would give another result.
    EXPECT_EQ(evalIn(r, QStringLiteral("[10-1-2-3*2/3]")), QStringLiteral("5"));
    // 1 + 6 - 2 + 8.
    EXPECT_EQ(evalIn(r, QStringLiteral("[1+2*3-4/2+(5-1)*2]")), QStringLiteral("13"));
    EXPECT_EQ(evalIn(r, QStringLiteral("[(1=1) and (2=2) and not (1=2) or False]")), QStringLiteral("True"));
    // Joined from the left: 'a' + 1 is "a1", then "a12"; adding 1 + 2 first would give "a3".
    EXPECT_EQ(evalIn(r, QStringLiteral("['a' + 1 + 2]")), QStringLiteral("a12"));
    r.setDataSource(QStringLiteral("从表"), rtest::lines(40));
    // Two levels over 40 rows are 1,600 evaluations, far below what the six levels above would
    // need.
    EXPECT_NO_THROW(evalIn(r, QStringLiteral("[SUM(SUM(<从表.\"AMOUNT\">))]")));
    r.setDataSource(QStringLiteral("从表"), rtest::lines(20000));
    EXPECT_NO_THROW(evalIn(r, QStringLiteral("[SUM(<从表.\"AMOUNT\"> * 2 + 1)]")));
    // The designer takes what the report takes and refuses what it refuses.
    EXPECT_NO_THROW(CheckTextLimits(QStringLiteral("合计：[SUM(<从表.\"AMOUNT\">)] [Unknown(1)] [1 +")));
    // CheckTextLimits looks at size and nesting, not at meaning: the text above passes with an
    // unknown function and an unclosed bracket, while 100 parentheses are too deep.
    EXPECT_THROW(CheckTextLimits(QStringLiteral("[") + QString(100, QLatin1Char('(')) + QStringLiteral("1]")), LimitError);
}
