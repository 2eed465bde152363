// Expressions as templates use them: exact decimals, functions, variables, and their errors.
#include "Fixture.h"

using namespace report;

namespace {

// Prepares a one-object report around `content` and returns the text it printed.
QString evalIn(Report &r, const QString &content, const QString &format = QString())
{
    Template t;
    auto o = rtest::text(0, 190, content);
    o.displayFormat = format;
    t.addBand(BandType::Summary, 8).objects.push_back(o);
    r.setTemplate(t);
    r.prepare();
    return r.prepared().pages.at(0).items.at(0).text;
}

void setUp(Report &r)
{
    rtest::bind(r, 3);   // amounts 1.1, 2.1, 3.1
    r.addCategory(QStringLiteral(" 用户变量"));
    r.addVariable(QStringLiteral(" 用户变量"), QStringLiteral("SumRow"), QStringLiteral("10"));
    r.addVariable(QStringLiteral(" 公司信息"), QStringLiteral("CompanyName"), QStringLiteral("'岚舟''s 商贸'"));
    r.addVariable(QStringLiteral(" 公司信息"), QStringLiteral("Twice"), QStringLiteral("SumRow * 2"));
    r.addVariableValue(QStringLiteral(" 用户变量"), QStringLiteral("dBeginDate"), QDate(2024, 3, 5));
    r.declareFunction(QStringLiteral("function SmallToBig(dSmall: real): string;"));
    r.declareFunction(QStringLiteral("function GetDepotName(const DepotID: Integer): string;"));
    r.declareFunction(QStringLiteral("function Unanswered(): string;"));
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
    const struct { const char *content; const char *expected; const char *format; } cases[] = {
        {"[0.1 + 0.2]", "0.3", ""},
        {"[0.1 + 0.2 = 0.3]", "True", ""},
        {"[10 / 4]", "2.5", ""},
        {"[1 / 3]", "0.3333", ""},
        {"[2 + 3 * 4 - -1]", "15", ""},
        {"[(2 + 3) * 4]", "20", ""},
        {"[19.99 * 3]", "59.97", ""},
        {"[FormatFloat('0.00', 2.5)]", "2.50", ""},
        {"[FormatFloat('#,##0.00', 1234567.125)]", "1,234,567.13", ""},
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
            ADD_FAILURE() << c.content << " -> " << e.reason().toStdString();
        }
    }
}

TEST(ReportExpression, ErrorsNameTheProblem)
{
    Report r;
    setUp(r);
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
    t.band(BandType::Detail)->objects[3].field = QStringLiteral("PRICE");
    r.setTemplate(t);
    try {
        r.prepare();
        ADD_FAILURE() << "prepared with an unknown field";
    } catch (const Error &e) {
        EXPECT_TRUE(e.reason().contains(QStringLiteral("数据集 \"从表\" 中没有字段 \"PRICE\""))) << e.reason().toStdString();
    }
    EXPECT_FALSE(r.isPrepared());
    EXPECT_THROW(r.declareFunction(QStringLiteral("SmallToBig real")), Error);
}
