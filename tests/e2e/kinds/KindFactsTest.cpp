// Every bill kind against the program as the main window wires it: besides its row in the kind
// table, a kind needs a registered list and editor named as its row says, a list query of its own
// bills, a print kind (when it has lines), a line report (when it has goods lines) and columns the
// field table and its tables know. A kind added without one of them fails here, naming it.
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
#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"
#include "core/rules/LineReports.h"
#include "platform/db/Query.h"
#include "shell/PrintLogic.h"
#include "wiring/Wiring.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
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
        if (auto *bl = dynamic_cast<TfrmBaseDataManager *>(list.get()))
            EXPECT_EQ(bl->BillSpec().query, &listQuery);
        else if (auto *hl = dynamic_cast<TfrmBaseBaseInfoManager *>(list.get()))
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

} // namespace
