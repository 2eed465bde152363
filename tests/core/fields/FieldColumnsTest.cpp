// The windows that declare their columns by the field table: every column of a bill list, a
// master list and a goods editor is a field of the table it shows, in the template database, and
// the editors' goods columns are the shared ones.
#include "core/dm/DmFixture.h"
#include "core/BillEditorFrame.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitBaseManager.h"
#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"
#include "finance/Unit_InitGetMoney.h"
#include "finance/Unit_JHFK.h"
#include "finance/Unit_SXSK.h"
#include "finance/Unit_SZMoney.h"
#include "finance/Unit_YsMoney.h"
#include "inventory/Unit_CKDB.h"
#include "inventory/Unit_CKDBBill.h"
#include "inventory/Unit_KCPD.h"
#include "inventory/Unit_KCPDBill.h"
#include "inventory/Unit_SPCK.h"
#include "inventory/Unit_SPRK.h"
#include "inventory/Unit_SPRKBill.h"
#include "masterdata/Unit_ZlBank.h"
#include "masterdata/Unit_ZlCustom.h"
#include "masterdata/Unit_ZlEmployee.h"
#include "masterdata/Unit_ZlSp.h"
#include "platform/db/Query.h"
#include "production/Unit_BOM.h"
#include "production/Unit_BOMBill.h"
#include "production/Unit_LRCH.h"
#include "production/Unit_LRCHBill.h"
#include "production/Unit_LRTH.h"
#include "production/Unit_SCRK.h"
#include "production/Unit_SCRKBill.h"
#include "production/Unit_SPZZ.h"
#include "production/Unit_SpCX.h"
#include "production/Unit_SpCXBill.h"
#include "production/Unit_SpZZBill.h"
#include "purchasing/Unit_CKJH.h"
#include "purchasing/Unit_CKJHBill.h"
#include "purchasing/Unit_CKJHD.h"
#include "purchasing/Unit_CKJHDBill.h"
#include "purchasing/Unit_CKTH.h"
#include "purchasing/Unit_CKTHBill.h"
#include "sales/Unit_SXCH.h"
#include "sales/Unit_SXCHBill.h"
#include "sales/Unit_SXCHD.h"
#include "sales/Unit_SXCHDBill.h"
#include "sales/Unit_SXTH.h"
#include "sales/Unit_SXTHBill.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace {

class FieldColumnsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        db::Query q(tdm->fdCon, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM "
                                               "RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG IS DISTINCT FROM 1"));
        q.open();
        q.fetchAll();
        for (int i = 0; i < q.recordCount(); ++i)
            columnsOf[q.value(i, 0).asString().toUpper()].insert(q.value(i, 1).asString().toUpper());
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

    // A bill list's head columns are fields of its kind's head table (or computed), its line
    // columns fields of the line table.
    void expectBillListFields(TfrmBaseDataManager &w, const QSet<QString> &computed = {})
    {
        const TBillListSpec &s = w.BillSpec();
        ASSERT_TRUE(s.kind);
        const bills::BillKind &k = bills::KindOf(*s.kind);
        const QString name = w.metaObject()->className();
        expectFieldsOf(name, k.headTable, s.columns, computed);
        expectFieldsOf(name, k.lineTable, s.lineColumns);
    }

    QHash<QString, QSet<QString>> columnsOf;
};

TEST_F(FieldColumnsTest, BillListsShowFieldsOfTheirHeadAndLineTables)
{
    const std::vector<std::function<TfrmBaseDataManager *()>> lists = {
        [] { return new TfrmSPRK; }, [] { return new TfrmSPCK; }, [] { return new TfrmCKDB; },
        [] { return new TfrmKCPD; }, [] { return new TfrmBOM; },  [] { return new TfrmSPZZ; },
        [] { return new TfrmSpCX; }, [] { return new TfrmLRCH; }, [] { return new TfrmSCRK; },
        [] { return new TfrmSXSK; }, [] { return new TfrmJHFK; }};
    for (const auto &make : lists) {
        std::unique_ptr<TfrmBaseDataManager> w(make());
        expectBillListFields(*w);
    }
}

TEST_F(FieldColumnsTest, TradeListsShowFieldsOfTheirTablesAndSumEveryFigure)
{
    const std::vector<std::function<TfrmBaseDataManager *()>> lists = {
        [] { return new TfrmCKJH; }, [] { return new TfrmCKTH; }, [] { return new TfrmCKJHD; },
        [] { return new TfrmSXCH; }, [] { return new TfrmSXTH; }, [] { return new TfrmSXCHD; }};
    // Counted for each bill by the list: the amount unsettled and an order's progress.
    const QSet<QString> computed = {QStringLiteral("NOGET"), QStringLiteral("DHSTATE")};
    for (const auto &make : lists) {
        std::unique_ptr<TfrmBaseDataManager> w(make());
        expectBillListFields(*w, computed);
        const TBillListSpec &s = w->BillSpec();
        const QString name = w->metaObject()->className();
        // Every amount and quantity of a trade bill is added up, and nothing else.
        QStringList figures = s.moneyFields + s.countFields, sums = s.sumFields;
        figures.sort();
        sums.sort();
        EXPECT_EQ(sums, figures) << name.toStdString();
        EXPECT_TRUE(s.priceFields.isEmpty()) << name.toStdString();
    }
}

// What a list searches is a field of the table, whatever caption the list gives it.
TEST_F(FieldColumnsTest, EverySearchFieldOfAListIsAFieldOfTheTable)
{
    auto expectKnown = [](const QObject &w, const QList<TFieldObj> &searched) {
        EXPECT_FALSE(searched.isEmpty()) << w.metaObject()->className();
        for (const TFieldObj &f : searched)
            EXPECT_TRUE(fields::Find(f.FEnName)) << w.metaObject()->className() << " " << f.FEnName.toStdString();
    };
    const std::vector<std::function<TfrmBaseDataManager *()>> bills = {
        [] { return new TfrmSPRK; }, [] { return new TfrmSPCK; },  [] { return new TfrmCKDB; },
        [] { return new TfrmKCPD; }, [] { return new TfrmSPZZ; },  [] { return new TfrmSpCX; },
        [] { return new TfrmLRCH; }, [] { return new TfrmLRTH; },  [] { return new TfrmSCRK; },
        [] { return new TfrmSXSK; }, [] { return new TfrmJHFK; },  [] { return new TfrmCKJH; },
        [] { return new TfrmCKTH; }, [] { return new TfrmCKJHD; }, [] { return new TfrmSXCH; },
        [] { return new TfrmSXTH; }, [] { return new TfrmSXCHD; }};
    for (const auto &make : bills) {
        std::unique_ptr<TfrmBaseDataManager> w(make());
        expectKnown(*w, w->BillSpec().searchFields);
    }
    const std::vector<std::function<TfrmBaseBaseInfoManager *()>> masters = {
        [] { return new TfrmZlSp; }, [] { return new TfrmZlCustom; }, [] { return new TfrmZlEmployee; }};
    for (const auto &make : masters) {
        std::unique_ptr<TfrmBaseBaseInfoManager> w(make());
        expectKnown(*w, w->ListSpec().searchFields);
    }
}

TEST_F(FieldColumnsTest, MasterAndFinanceListsShowFieldsOfTheirTables)
{
    const std::vector<std::function<TfrmBaseBaseInfoManager *()>> lists = {
        [] { return new TfrmZlSp; },         [] { return new TfrmZlCustom; }, [] { return new TfrmZlBank; },
        [] { return new TfrmInitGetMoney; }, [] { return new TfrmYsMoney; },  [] { return new TfrmSZMoney; }};
    for (const auto &make : lists) {
        std::unique_ptr<TfrmBaseBaseInfoManager> w(make());
        const TListSpec &s = w->ListSpec();
        // The account's balance is counted by the list's statement.
        expectFieldsOf(w->metaObject()->className(), s.table, s.columns, {QStringLiteral("BANKMONEY")});
    }
}

TEST_F(FieldColumnsTest, GoodsEditorsStartWithTheSharedGoodsColumnsAndShowLineFields)
{
    const QList<BillLineColumn> shared = GoodsColumns();
    const std::vector<std::function<TfrmBaseBillForm *()>> editors = {
        [] { return new TfrmSPRKBill; }, [] { return new TfrmCKDBBill; },  [] { return new TfrmKCPDBill; },
        [] { return new TfrmLRCHBill; }, [] { return new TfrmSCRKBill; },  [] { return new TfrmBOMBill; },
        [] { return new TfrmSpZZBill; }, [] { return new TfrmSpCXBill; }, [] { return new TfrmCKJHBill; },
        [] { return new TfrmCKTHBill; }, [] { return new TfrmCKJHDBill; }, [] { return new TfrmSXCHBill; },
        [] { return new TfrmSXTHBill; }, [] { return new TfrmSXCHDBill; }};
    for (const auto &make : editors) {
        std::unique_ptr<TfrmBaseBillForm> w(make());
        const BillEditorSpec &s = w->BillSpec();
        const QString name = w->metaObject()->className();
        ASSERT_GE(s.columns.size(), 7) << name.toStdString();
        for (int i = 0; i < 7; ++i) {
            // The goods' own columns: the same fields, kinds and places; titles and widths may differ.
            EXPECT_EQ(s.columns[i].col, shared[i].col) << name.toStdString();
            EXPECT_EQ(s.columns[i].field, shared[i].field) << name.toStdString();
            EXPECT_EQ(s.columns[i].kind, shared[i].kind) << name.toStdString();
        }
        expectFieldsOf(name, bills::KindOf(s.kind).lineTable, s.columns);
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
