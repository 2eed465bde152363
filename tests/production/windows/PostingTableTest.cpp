// The stock posting of every production and assembly kind as one table of cases, each bill
// entered and saved in its editor and audited from its list and from its editor: the cost rules
// of each kind, a product assembled from components with and without stock, negative stock, the
// same goods on two lines. Both audit paths leave the same stock, and an un-audit brings every
// quantity back exactly. An editor audits the bill as stored, whatever was changed on screen
// after the save.
#include "ProductionFixture.h"

#include <QLabel>
#include <QToolButton>

using namespace prod;

namespace {

// The quantities of a stock text ("warehouse/code qty@cost, ..."), rows created at 0 left out.
QString quantities(const QString &stock)
{
    QStringList out;
    for (const QString &row : stock.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QString qty = row.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('@'), 0, 0);
        if (qty != QLatin1String("0"))
            out << row.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + qty;
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

TEST_F(ProductionTest, EachKindPostsByItsRulesTheSameFromListAndEditorAndUnauditRestoresQuantities)
{
    struct Case
    {
        const char *what;
        BillKindId kind;
        Head head;
        std::vector<Line> lines;
        const char *before, *audited, *undone;
    };
    const Case cases[] = {
        {"issue: a row created without cost, the same goods twice into negative stock", BillKindId::LR, {},
         {{"G1", "2", "4"}, {"G2", "2", "3"}, {"G1", "2", "8"}},
         "主仓/G1 10@2", "主仓/G1 -2@2, 主仓/G2 -3@-", "主仓/G1 10@2, 主仓/G2 0@-"},
        {"return: back at the stock's cost whatever its price", BillKindId::LT, {}, {{"G1", "9", "5"}},
         "主仓/G1 2@7", "主仓/G1 7@7", "主仓/G1 2@7"},
        {"receipt: empty stock takes the price, moving average, twice the same goods, up to 0 keeps the cost",
         BillKindId::SC, {}, {{"G1", "3", "10"}, {"G2", "3", "10"}, {"G2", "3", "10"}, {"G3", "2", "10"}, {"P1", "6", "2"}},
         "主仓/G1 0@7, 主仓/G2 10@5, 主仓/G3 -10@4",
         "主仓/G1 10@3, 主仓/G2 30@3.6667, 主仓/G3 0@4, 主仓/P1 2@6",
         // Reversed by the same rules: (30 × 3.6667 - 30) / 20 = 4.00005 rounds to the even 4.
         "主仓/G1 0@3, 主仓/G2 10@5, 主仓/G3 -10@2, 主仓/P1 0@6"},
        {"assembly without stock: the product at the cost of its components", BillKindId::ZZ,
         {"成品仓", "P1", "2"}, {{"G1", "2.5", "4", "主仓"}, {"G2", "6", "1", "北仓"}},
         "主仓/G1 10@2", "主仓/G1 6@2, 北仓/G2 -1@-, 成品仓/P1 2@8", "主仓/G1 10@2, 北仓/G2 0@-, 成品仓/P1 0@8"},
        {"assembly into stock: the moving average on the components' value", BillKindId::ZZ, {"成品仓", "P1", "10"},
         {{"G1", "7", "10", "主仓"}}, "主仓/G1 20@2, 成品仓/P1 10@5", "主仓/G1 10@2, 成品仓/P1 20@6",
         "主仓/G1 20@2, 成品仓/P1 10@5"},
        {"assembly into negative stock, the product also a component: the product is posted first",
         BillKindId::ZZ, {"成品仓", "P2", "10"}, {{"G1", "1", "10", "主仓"}, {"P2", "1", "1", "成品仓"}},
         "主仓/G1 5@2, 成品仓/P2 -10@3", "主仓/G1 -5@2, 成品仓/P2 -1@3",
         // Back from -1 at 3 by 10 worth 11: (-3 - 11) / -11 = 1.2727; the component then returns.
         "主仓/G1 5@2, 成品仓/P2 -10@1.2727"},
        {"disassembly: the product out at its cost, the parts in at their own", BillKindId::CX,
         {"成品仓", "P1", "5", "9"}, {{"G1", "10", "4", "主仓"}, {"G2", "10", "4", "北仓"}},
         "主仓/G1 6@5, 成品仓/P1 2@9", "主仓/G1 10@7, 北仓/G2 4@10, 成品仓/P1 -3@9",
         "主仓/G1 6@5, 北仓/G2 0@10, 成品仓/P1 2@9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setStock(QString::fromUtf8(c.before));
        auto e = enter(c.kind, c.head, c.lines);
        const QString code = save(*e, false);
        ASSERT_EQ(stock(), QString::fromUtf8(c.before)) << "a save moved stock";

        auto l = list(c.kind);
        select(*l, code);
        msgs->clear();
        l->ConfirRecord();
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("审核成功")});
        EXPECT_EQ(stock(), QString::fromUtf8(c.audited)) << "from the list";
        l->CancelRecord();
        EXPECT_EQ(stock(), QString::fromUtf8(c.undone));
        EXPECT_EQ(quantities(stock()), quantities(QString::fromUtf8(c.before)));

        // The editor's audit, from the same stock.
        setStock(QString::fromUtf8(c.before));
        auto ed = make(c.kind);
        ed->EditRecord(code);
        ASSERT_EQ(*shown, 1);
        save(*ed, true);
        EXPECT_FALSE(ed->imgYes->isHidden());
        EXPECT_EQ(stock(), QString::fromUtf8(c.audited)) << "from the editor";
        l->ReloadKeeping(code);
        l->CancelRecord();
        EXPECT_EQ(stock(), QString::fromUtf8(c.undone));
    }
}

TEST_F(ProductionTest, AnEditorAuditsTheStoredBillNotWhatWasChangedOnScreenAfterTheSave)
{
    // An issue saved from 主仓, its warehouse then changed on screen: the stored warehouse moves.
    setStock(QStringLiteral("主仓/G1 10@2, 北仓/G1 10@2"));
    auto e = enter(BillKindId::LR, {}, {{"G1", "2", "4"}});
    save(*e, false);
    e->findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("北仓"));
    e->btnSHClick();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功，本单据已生效！"));
    EXPECT_EQ(stock(), QStringLiteral("主仓/G1 6@2, 北仓/G1 10@2"));

    // An assembly whose product quantity is changed on screen after the save: the stored 2.
    setStock(QString());
    auto z = enter(BillKindId::ZZ, {"成品仓", "P1", "2"}, {{"G1", "3", "2", "主仓"}});
    const QString code = save(*z, false);
    HeadFields::SetBoxNumber(z->Head().edtQty, D("50"), CountSet);
    z->btnSHClick();
    EXPECT_EQ(stock(), QStringLiteral("主仓/G1 -2@-, 成品仓/P1 2@3"));
    // Un-audited from the list, it reverses what was posted.
    auto l = list(BillKindId::ZZ);
    select(*l, code);
    l->CancelRecord();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("去审核成功"));
    EXPECT_EQ(stock(), QStringLiteral("主仓/G1 0@-, 成品仓/P1 0@3"));
}
