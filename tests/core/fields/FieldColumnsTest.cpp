// The windows that declare their columns by the field table: every column of a bill list, a
// master list and a goods editor is a field of the table it shows, in the template database, and
// the editors' goods columns are the shared ones. The windows are those the program registers:
// every bill kind's list and editor, and the master-data lists (TfrmZl…).
#include "support/DmFixture.h"
#include "support/rules/TableColumns.h"
#include "core/BillEditorFrame.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitBaseManager.h"
#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"
#include "platform/db/Query.h"
#include "support/Unwire.h"
#include "trade/TradeBillList.h"
#include "wiring/Wiring.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <stdexcept>

namespace {

class FieldColumnsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        RegisterAllSubsystems();
        columnsOf = lztest::TableColumns(tdm->fdCon);
    }
    void TearDown() override
    {
        lztest::UnwireAllSubsystems();
        DmTest::TearDown();
    }

    // Each field is in the field table and a column of the table.
    template <class C>
    void expectFieldsOf(const QString &window, const QString &table, const QList<C> &cols,
                        const QSet<QString> &computed = {})
    {
        const QSet<QString> own = columnsOf.value(table.toUpper());
        ASSERT_FALSE(own.isEmpty()) << table.toStdString();
        EXPECT_FALSE(cols.isEmpty()) << window.toStdString();
        for (const C &c : cols) {
            const QString f = c.field.toUpper();
            EXPECT_TRUE(fields::Find(f)) << window.toStdString() << " " << f.toStdString();
            EXPECT_TRUE(own.contains(f) || computed.contains(f))
                << window.toStdString() << " " << table.toStdString() << "." << f.toStdString();
        }
    }

    // A registered window of the class, made as the main menu makes it.
    static std::unique_ptr<QWidget> tabWindow(const QString &className)
    {
        const FormFactory make = TabWindowFactory(className);
        return std::unique_ptr<QWidget>(make ? make() : nullptr);
    }

    // Every bill kind's registered list made: the bill lists, and the lists of the kinds that are
    // a head alone (on the master-list frame).
    template <class F>
    static void forEachKindsList(F check)
    {
        for (const bills::BillKind &k : bills::AllBillKinds()) {
            SCOPED_TRACE(k.listClass.toStdString());
            const std::unique_ptr<QWidget> w = tabWindow(k.listClass);
            ASSERT_TRUE(w);
            check(k, *w);
        }
    }

    // The master-data lists the program registers.
    template <class F>
    static void forEachMasterList(F check)
    {
        int n = 0;
        for (const QString &cls : RegisteredTabWindows()) {
            if (!cls.startsWith(QLatin1String("TfrmZl")))
                continue;
            SCOPED_TRACE(cls.toStdString());
            const std::unique_ptr<QWidget> w = tabWindow(cls);
            auto *list = dynamic_cast<TfrmBaseBaseInfoManager *>(w.get());
            ASSERT_TRUE(list);
            check(*list);
            ++n;
        }
        EXPECT_GE(n, 5);  // goods, warehouses, partners, employees, accounts
    }

    QHash<QString, QSet<QString>> columnsOf;
};

// A bill list's head columns are fields of its kind's head table (or counted by the list: the
// amount unsettled, an order's progress), its line columns fields of the line table.
TEST_F(FieldColumnsTest, BillListsShowFieldsOfTheirHeadAndLineTables)
{
    int lists = 0;
    forEachKindsList([&](const bills::BillKind &k, QWidget &widget) {
        auto *w = dynamic_cast<TfrmBaseDataManager *>(&widget);
        if (!w) {
            EXPECT_FALSE(k.hasLines());  // a head alone: below
            return;
        }
        ++lists;
        const TBillListSpec &s = w->BillSpec();
        ASSERT_TRUE(s.kind);
        EXPECT_EQ(*s.kind, k.id);
        QSet<QString> computed;
        for (auto it = s.sumExpressions.constBegin(); it != s.sumExpressions.constEnd(); ++it)
            computed << it.key().toUpper();
        if (s.orderCompletion)
            computed << s.orderCompletion->stateField.toUpper();
        expectFieldsOf(k.listClass, k.headTable, s.columns, computed);
        expectFieldsOf(k.listClass, k.lineTable, s.lineColumns);
    });
    EXPECT_GE(lists, 18);
}

TEST_F(FieldColumnsTest, TradeListsSumEveryFigure)
{
    int trade = 0;
    forEachKindsList([&](const bills::BillKind &k, QWidget &widget) {
        auto *w = dynamic_cast<TfrmTradeBillList *>(&widget);
        if (!w)
            return;
        ++trade;
        const TBillListSpec &s = w->BillSpec();
        // Every amount and quantity of a trade bill is added up, and nothing else.
        QStringList figures = s.moneyFields + s.countFields, sums = s.sumFields;
        figures.sort();
        sums.sort();
        EXPECT_EQ(sums, figures);
        EXPECT_TRUE(s.priceFields.isEmpty());
    });
    EXPECT_EQ(trade, 6);  // receipts, returns and orders of purchasing and sales
}

// What a list searches is a field of the table, whatever caption the list gives it.
TEST_F(FieldColumnsTest, EverySearchFieldOfAListIsAFieldOfTheTable)
{
    auto expectKnown = [](const QList<TFieldObj> &searched) {
        EXPECT_FALSE(searched.isEmpty());
        for (const TFieldObj &f : searched)
            EXPECT_TRUE(fields::Find(f.FEnName)) << f.FEnName.toStdString();
    };
    forEachKindsList([&](const bills::BillKind &k, QWidget &widget) {
        auto *w = dynamic_cast<TfrmBaseDataManager *>(&widget);
        // The bills of materials are listed without a search panel.
        if (w && k.id != bills::BillKindId::BOM)
            expectKnown(w->BillSpec().searchFields);
    });
    for (const char *cls : {"TfrmZlSp", "TfrmZlCustom", "TfrmZlEmployee"}) {
        SCOPED_TRACE(cls);
        const std::unique_ptr<QWidget> w = tabWindow(QString::fromLatin1(cls));
        auto *list = dynamic_cast<TfrmBaseBaseInfoManager *>(w.get());
        ASSERT_TRUE(list);
        expectKnown(list->ListSpec().searchFields);
    }
}

TEST_F(FieldColumnsTest, MasterAndFinanceListsShowFieldsOfTheirTables)
{
    // The account's balance is counted by the list's statement.
    const QSet<QString> computed = {QStringLiteral("BANKMONEY")};
    forEachMasterList([&](TfrmBaseBaseInfoManager &w) {
        const QString name = w.metaObject()->className();
        // The warehouse list still captions its own columns, which the field table does not know.
        if (name == QLatin1String("TfrmZlCkInfo"))
            return;
        const TListSpec &s = w.ListSpec();
        expectFieldsOf(name, s.table, s.columns, computed);
    });
    forEachKindsList([&](const bills::BillKind &k, QWidget &widget) {
        if (auto *w = dynamic_cast<TfrmBaseBaseInfoManager *>(&widget))
            expectFieldsOf(k.listClass, w->ListSpec().table, w->ListSpec().columns);
    });
}

// Every kind with goods lines: its registered editor; and the editor of every other kind has none.
TEST_F(FieldColumnsTest, GoodsEditorsStartWithTheSharedGoodsColumnsAndShowLineFields)
{
    const QList<BillLineColumn> shared = GoodsColumns();
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        const FormFactory make = EditorWindowFactory(k.id);
        ASSERT_TRUE(make);
        const std::unique_ptr<QWidget> widget(make());
        auto *w = dynamic_cast<TfrmBaseBillForm *>(widget.get());
        const QString name = widget->metaObject()->className();
        bool goodsLines = false;
        if (w) {
            try {
                w->Goods();
                goodsLines = true;
            } catch (const std::logic_error &) {
            }
        }
        EXPECT_EQ(goodsLines, !k.goodsKind.isEmpty())
            << name.toStdString() << ": goods lines, yet the kind table gives the kind no goods kind, or the reverse";
        if (!goodsLines)
            continue;
        const BillEditorSpec &s = w->BillSpec();
        EXPECT_EQ(s.kind, k.id);
        ASSERT_GE(s.columns.size(), 7) << name.toStdString();
        for (int i = 0; i < 7; ++i) {
            // The goods' own columns: the same fields, kinds and places; titles and widths may differ.
            EXPECT_EQ(s.columns[i].col, shared[i].col) << name.toStdString();
            EXPECT_EQ(s.columns[i].field, shared[i].field) << name.toStdString();
            EXPECT_EQ(s.columns[i].kind, shared[i].kind) << name.toStdString();
        }
        expectFieldsOf(name, k.lineTable, s.columns);
    }
}

} // namespace

namespace {

// An editor's column of a field: its caption and kind from the table, the editor's title first.
TEST(FieldColumnTest, TitleAndCellKindComeFromTheFieldUnlessGiven)
{
    const BillLineColumn jk = FieldColumn(9, QStringLiteral("JK"), 50, true, true);
    EXPECT_EQ(jk.title, QStringLiteral("折扣"));
    EXPECT_EQ(jk.kind, ui::CellKind::Factor);
    EXPECT_EQ(jk.field, QStringLiteral("JK"));
    EXPECT_TRUE(jk.editable && jk.required);
    EXPECT_EQ(FieldColumn(10, QStringLiteral("SPQTY"), 70, true, true, QStringLiteral("所需数量")).title,
              QStringLiteral("所需数量"));
    EXPECT_EQ(FieldColumn(11, QStringLiteral("SPMONEY"), 90, true, true).kind, ui::CellKind::Money);

    GoodsColumnsLook look;
    look.codeTitle = QStringLiteral("物料编码");
    look.widths = {100};
    look.nameRequired = false;
    const QList<BillLineColumn> g = GoodsColumns(look);
    ASSERT_EQ(g.size(), 7);
    EXPECT_EQ(g[0].title, QStringLiteral("物料编码"));
    EXPECT_EQ(g[0].width, 100);
    EXPECT_EQ(g[1].title, QStringLiteral("商品名称"));
    EXPECT_EQ(g[1].width, 80);  // a width not given
    EXPECT_FALSE(g[1].required);
    EXPECT_EQ(g[6].field, QStringLiteral("SPCOLOR"));
}

} // namespace
