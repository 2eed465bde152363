// Every bill kind against the program as the main window wires it: besides its row in the kind
// table, a kind needs a registered list and editor named as its row says, a list query of its own
// bills, a print kind (when it has lines), a line report and a line-price row (when it has goods
// lines), columns the field table and its tables know, the branches of the stock ledgers and a
// movement of the in/out/stock summary (when it moves stock), and a column-settings key that is
// its list's caption key. A kind added without one of them fails here, naming it.
#include "support/DmCase.h"
#include "support/rules/TableColumns.h"
#include "support/Unwire.h"

#include "core/BillListQueries.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitBaseManager.h"
#include "core/UnitDm.h"
#include "core/UnitLineReport.h"
#include "core/Unit_ColSet.h"
#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"
#include "core/rules/LineReports.h"
#include "inventory/Unit_InOutSum.h"
#include "inventory/rules/MovementStatements.h"
#include "platform/db/Query.h"
#include "shell/PrintLogic.h"
#include "wiring/Wiring.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

using bills::BillKind;
using bills::BillKindId;

class KindFactsTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin();
        openTestSet(true);
        QDir().mkpath(app->path() + QStringLiteral("GridDB"));
        RegisterAllSubsystems();
        columnsOf = lztest::TableColumns(tdm->fdCon);
    }
    void TearDown() override
    {
        lztest::UnwireAllSubsystems();
        endEnv();
    }

    // A column the field table knows and the table has.
    void expectColumn(const QString &table, const QString &column)
    {
        if (column.isEmpty())
            return;
        EXPECT_TRUE(fields::Find(column)) << column.toStdString();
        EXPECT_TRUE(columnsOf.value(table.toUpper()).contains(column.toUpper()))
            << table.toStdString() << "." << column.toStdString();
    }

    QHash<QString, QSet<QString>> columnsOf;
};

TEST_F(KindFactsTest, EveryKindHasItsWindowsQueriesPrintKindLineReportAndKnownColumns)
{
    QHash<int, BillKindId> printedBy;
    for (const BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        const BillKindQueries queries = KindQueries(k.id);
        ASSERT_TRUE(queries.list);
        db::Query &listQuery = dm->*queries.list;

        // The list: registered under the row's class and caption, showing the kind's list query.
        ASSERT_TRUE(IsTabWindowRegistered(k.listClass));
        EXPECT_EQ(TabWindowCaption(k.listClass), k.listCaption);
        const std::unique_ptr<QWidget> list(TabWindowFactory(k.listClass)());
        EXPECT_EQ(list->objectName(), k.listForm);
        if (auto *bl = dynamic_cast<TfrmBaseDataManager *>(list.get())) {
            EXPECT_EQ(bl->BillSpec().query, &listQuery);
            // The column dialog stores renamed captions under the key the list reads them by.
            EXPECT_EQ(TfrmSetCol::ListKeyOf(k.listForm), bl->BillSpec().captionFlag)
                << "the column-settings key of " << k.listForm.toStdString();
        } else if (auto *hl = dynamic_cast<TfrmBaseBaseInfoManager *>(list.get()))
            EXPECT_EQ(hl->ListSpec().query, &listQuery);
        else
            ADD_FAILURE() << "the list is neither a bill list nor a list of heads";

        // The list query reads the kind's head table, and only the kind's bills where the table is
        // shared.
        const QString sql = listQuery.sql().toUpper();
        EXPECT_TRUE(sql.contains(QStringLiteral("FROM ") + k.headTable.toUpper())) << sql.toStdString();
        if (k.hasBillType()) {
            const QRegularExpression only(QStringLiteral("BILLTYPE\\s*=\\s*'?%1'?\\b")
                                              .arg(QRegularExpression::escape(k.billType.asString().trimmed())));
            EXPECT_TRUE(only.match(sql).hasMatch()) << sql.toStdString();
        }

        // The editor: registered, its window named as the row says.
        EXPECT_TRUE(bills::HasBillEditor(k.id));
        const FormFactory makeEditor = EditorWindowFactory(k.id);
        ASSERT_TRUE(makeEditor);
        const std::unique_ptr<QWidget> editor(makeEditor());
        EXPECT_EQ(editor->objectName(), k.editorForm);
        if (auto *form = dynamic_cast<TfrmBaseBillForm *>(editor.get()))
            EXPECT_EQ(form->BillSpec().kind, k.id);

        // Printing: a kind with lines prints them (or, for receipts and payments, the head) from
        // its list query under a print kind of its own; a head alone prints nothing.
        EXPECT_EQ(k.printKind != kNoPrintKind, k.hasLines());
        if (k.printKind != kNoPrintKind) {
            const TBillType pk = PrintKindOf(k.printKind);
            EXPECT_TRUE(QString::fromLatin1(PrintKindName(pk)).startsWith(QLatin1String("bt")));
            EXPECT_FALSE(printedBy.contains(pk)) << PrintKindName(pk);
            printedBy.insert(pk, k.id);
            const printing::BillKindInfo &info = printing::KindInfo(pk);
            EXPECT_STREQ(info.name, PrintKindName(pk));
            ASSERT_TRUE(info.master);
            EXPECT_EQ(&info.master(*dm), &listQuery);
        }

        // The line report: one for a kind with goods lines, registered and on a query of its own.
        // Receipts and payments have lines too, but they settle other bills and are no goods:
        // no line report lists them.
        QList<const reports::LineReportRow *> rows;
        for (const reports::LineReportRow &r : reports::LineReportFamily())
            if (r.kind == k.id)
                rows << &r;
        if (!k.goodsKind.isEmpty()) {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_TRUE(IsTabWindowRegistered(rows[0]->className)) << rows[0]->className.toStdString();
            ASSERT_TRUE(queries.lineReport);
            EXPECT_TRUE(queries.lineReport != queries.list);
            EXPECT_EQ(LineReportQuery(k.id), &(dm->*queries.lineReport));
        } else {
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_FALSE(queries.lineReport);
            EXPECT_EQ(LineReportQuery(k.id), nullptr);
        }

        // Goods lines start at a price of the kind's own rule; other lines have none.
        EXPECT_EQ(k.linePrice != bills::LinePriceRule::None, !k.goodsKind.isEmpty())
            << "the line-price row (lineRules in the kind table) of a kind with goods lines, and only of one";

        // The columns the row names are fields of the vocabulary and of the kind's tables.
        expectColumn(k.headTable, k.partnerCodeColumn);
        expectColumn(k.headTable, k.partnerNameColumn);
        expectColumn(k.headTable, k.moneyColumn);
        expectColumn(k.headTable, k.qtyColumn);
        for (const QString &c : k.warehouseColumns)
            expectColumn(k.headTable, c);
        for (const QString &c : k.store.headPosted)
            expectColumn(k.headTable, c);
        for (const QString &c : k.store.linePosted)
            expectColumn(k.lineTable, c);
        if (k.hasHeadStep) {
            expectColumn(k.headTable, QString::fromLatin1(k.headStep.warehouseColumn));
            expectColumn(k.headTable, QString::fromLatin1(k.headStep.priceColumn));
            expectColumn(k.headTable, QString::fromLatin1(k.headStep.moneyColumn));
        }
        for (const bills::PostingStep &step : k.lineSteps) {
            expectColumn(step.warehouseFromLine ? k.lineTable : k.headTable, QString::fromLatin1(step.warehouseColumn));
            expectColumn(k.lineTable, QString::fromLatin1(step.priceColumn));
            expectColumn(k.lineTable, QString::fromLatin1(step.moneyColumn));
        }
    }
}

// Every posting of a kind that moves stock is a branch of the stock ledger and a movement of the
// in/out/stock summary, with its columns in the summary's window; one with a partner is a branch of
// the partner ledger too. No branch lists a posting the kind does not make.
TEST_F(KindFactsTest, EveryStockPostingIsInTheLedgersAndTheSummary)
{
    using inventory::Ledger;
    using inventory::MovementPosting;
    const auto same = [](const MovementPosting &a, const MovementPosting &b) {
        return a.kind == b.kind && a.head == b.head && (a.head || a.step == b.step);
    };
    const auto has = [&same](const std::vector<MovementPosting> &list, const MovementPosting &p) {
        return std::any_of(list.begin(), list.end(), [&](const MovementPosting &q) { return same(p, q); });
    };
    const std::vector<MovementPosting> stock = inventory::LedgerPostings(Ledger::Stock);
    const std::vector<MovementPosting> partner = inventory::LedgerPostings(Ledger::Partner);
    std::vector<MovementPosting> summary;
    for (const inventory::InOutSumColumn &c : inventory::InOutSumColumns())
        if (c.posting)
            summary.push_back(*c.posting);

    const std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmInOutSum"))());
    auto *window = dynamic_cast<TfrmInOutSum *>(w.get());
    ASSERT_TRUE(window);
    QSet<QString> shown;
    for (const ui::GridColumn &c : window->ReportSpec().columns)
        shown.insert(c.field);

    std::vector<MovementPosting> made;
    for (const BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        std::vector<MovementPosting> postings;
        if (k.hasHeadStep)
            postings.push_back({k.id, true, 0});
        for (size_t i = 0; i < k.lineSteps.size(); ++i)
            postings.push_back({k.id, false, int(i)});
        for (const MovementPosting &p : postings) {
            const std::string what = (p.head ? std::string("the head posting") : "line posting " + std::to_string(p.step)) +
                                     " of " + k.code.toStdString();
            EXPECT_TRUE(has(stock, p)) << what << ": no branch of the stock ledger (MovementStatements.cpp)";
            EXPECT_TRUE(has(summary, p)) << what << ": no movement of the in/out/stock summary (MovementStatements.cpp)";
            if (!k.partnerCodeColumn.isEmpty() && !p.head)
                EXPECT_TRUE(has(partner, p)) << what << ": no branch of the partner ledger (MovementStatements.cpp)";
            for (const inventory::InOutSumColumn &c : inventory::InOutSumColumns()) {
                if (c.posting && same(*c.posting, p))
                    EXPECT_TRUE(shown.contains(c.field)) << what << ": the summary window shows no " << c.field.toStdString();
            }
            made.push_back(p);
        }
    }
    using Postings = std::vector<MovementPosting>;
    for (const Postings *list : std::initializer_list<const Postings *>{&stock, &partner, &summary})
        for (const MovementPosting &p : *list)
            EXPECT_TRUE(has(made, p)) << bills::KindOf(p.kind).code.toStdString()
                                      << ": a branch of a posting the kind table does not give it";
}

// The summary's columns, built from its movements, are the ones its window has always shown, in
// that order, with those titles and footer sums.
TEST_F(KindFactsTest, TheSummaryWindowShowsItsColumnsInTheirOrder)
{
    const std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmInOutSum"))());
    auto *window = dynamic_cast<TfrmInOutSum *>(w.get());
    ASSERT_TRUE(window);
    // After the goods' and the warehouse's columns, which the field table titles.
    QStringList columns;
    bool numbers = false;
    for (const ui::GridColumn &c : window->ReportSpec().columns) {
        if (numbers)
            columns << c.field + QLatin1Char('=') + c.title;
        numbers = numbers || c.field == QLatin1String("CKNAME");
    }
    const QString n = QStringLiteral("总数量"), m = QStringLiteral("总金额");
    QStringList expected;
    QStringList summed;
    const auto pair = [&](const char *prefix, const char *name, const QString &qty, const QString &money, bool sum) {
        const QString p = QString::fromLatin1(prefix), t = QString::fromUtf8(name);
        expected << p + QStringLiteral("QTY=") + t + qty << p + QStringLiteral("MONEY=") + t + money;
        if (sum)
            summed << p + QStringLiteral("QTY") << p + QStringLiteral("MONEY");
    };
    for (const auto &[prefix, name] : std::vector<std::pair<const char *, const char *>>{
             {"CKJH", "采购进货"}, {"CKTH", "采购退货"}, {"SXCH", "销售出货"}, {"SXTH", "销售退货"},
             {"SPRK", "其它入库"}, {"SPCK", "其它出库"}, {"LRCH", "领用出库"}, {"LRTH", "领用退回"},
             {"SCRK", "生产入库"}})
        pair(prefix, name, n, m, true);
    expected << QStringLiteral("KCPDQTY=盘点损溢总数量");
    summed << QStringLiteral("KCPDQTY");
    for (const auto &[prefix, name] : std::vector<std::pair<const char *, const char *>>{
             {"CKDBIN", "调货入库"}, {"CKDBOUT", "调货出库"}, {"RK", "本期入库"}, {"CK", "本期出库"}})
        pair(prefix, name, n, m, true);
    expected << QStringLiteral("THISQTY=本期结余总数量") << QStringLiteral("NOWQTY=现有库存数量");
    summed << QStringLiteral("THISQTY") << QStringLiteral("NOWQTY");
    for (const auto &[prefix, name] : std::vector<std::pair<const char *, const char *>>{
             {"SPZZIN", "组装入库"}, {"SPZZOUT", "组装出库"}, {"SPCXIN", "拆卸入库"}, {"SPCXOUT", "拆卸出库"}})
        pair(prefix, name, QStringLiteral("数量汇总"), QStringLiteral("金额汇总"), false);
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(window->ReportSpec().sumFields, summed);
    QStringList qty, money;
    for (const QString &c : expected) {
        const QString f = c.section(QLatin1Char('='), 0, 0);
        if (f.endsWith(QLatin1String("MONEY")))
            money << f;
        else if (f.endsWith(QLatin1String("QTY")))
            qty << f;
    }
    EXPECT_EQ(window->ReportSpec().countFields, qty);
    EXPECT_EQ(window->ReportSpec().moneyFields, money);
}

} // namespace
