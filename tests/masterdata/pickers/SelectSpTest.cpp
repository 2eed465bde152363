// The goods picker: enabled goods only, keyword and category filters, stock of the caller's
// warehouse, price columns by bill kind, the choice left in dm->fdSelectSP, and "新增".
#include "PickerFixture.h"

#include "core/ClassTree.h"
#include "core/PickerHooks.h"
#include "masterdata/PickerCommon.h"
#include "masterdata/Unit_SelectSp.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

// Seeds five goods, four of them enabled, so an unfiltered list has four rows: G001, G002, G004
// and G005. The categories are "水果" > "苹果类" > "红苹果类", with "饮料" beside them. The row numbers in
// the tests below count within that list, where G003 is missing.
class SelectSpTest : public PickerTest
{
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        fruit = addClass("ZLSPCLASS", 0, "水果");
        apples = addClass("ZLSPCLASS", fruit, "苹果类");
        red = addClass("ZLSPCLASS", apples, "红苹果类");
        drinks = addClass("ZLSPCLASS", 0, "饮料");
        addGoods("G001", "红富士苹果", true, red, "HFSPG");
        addGoods("G002", "O'Brien -- ; 100%_off", true, drinks, "OBRIEN");
        addGoods("G003", "停用苹果", false, fruit, "TYPG");
        // "苹果" occurs only in the note, so finding this record shows that notes are searched too.
        addGoods("G004", "绿茶", true, drinks, "LC", "配苹果味");
        addGoods("G005", "香蕉", true, fruit, "XJ");
        addStock("主仓", "G001", "12.5");
        // A second warehouse holds the same goods. Adding both up would give 15.5, so the expected
        // 12.50 proves that only the caller's warehouse counts.
        addStock("副仓", "G001", "3");
    }

    QStringList codes() { return column(dm->fdSelectSP, "SPCODE"); }
    int goodsRows() { return int(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt()); }

    void selectRow(TfrmSelectSp &f, int row)
    {
        // Adds the row to the selection without clearing what is already selected and without
        // moving the current row, as ticking does.
        f.gdGrid->selectionModel()->select(f.gdGrid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void search(TfrmSelectSp &f, const QString &k)
    {
        // The box must leave its hint state before the text is set, since Enter on the hint runs
        // no search.
        f.edtSpKey->enterBox();
        f.edtSpKey->setText(k);
        f.edtSpKeyKeyDown(Qt::Key_Return);
    }

    int fruit = 0, apples = 0, red = 0, drinks = 0;
};

TEST_F(SelectSpTest, ListsEnabledGoodsByCodeWithTree)
{
    TfrmSelectSp f;
    f.PrepareShow("XS");
    EXPECT_EQ(f.windowTitle(), "商品选择");
    EXPECT_EQ(codes(), QStringList({"G001", "G002", "G004", "G005"}));
    EXPECT_EQ(f.tvClass->currentItem()->text(0), "所有类别");
    EXPECT_EQ(f.FBillType, "XS");
    // The form is never shown here, so isVisible would be false in any case. isVisibleTo tells
    // whether the label would appear together with the form.
    EXPECT_FALSE(f.lblStockCaption->isVisibleTo(&f));
    EXPECT_TRUE(progress->texts().contains("下载数据"));
}

TEST_F(SelectSpTest, KeywordSearchBindsTextAndMatchesLiterally)
{
    TfrmSelectSp f;
    f.PrepareShow("");
    const int before = goodsRows();
    struct Case { QString key; QStringList found; };
    // "G00" is part of every code and so lists all enabled goods. An unescaped "%" or "_" would do
    // the same, but only G002 contains these characters. The last two keys would change the
    // statement if they became part of the SQL; as bound text they find nothing.
    const Case cases[] = {
        {"G00", {"G001", "G002", "G004", "G005"}},
        {"苹果", {"G001", "G004"}},          // name, and the note of G004; G003 is stopped
        {"hfspg", {"G001"}},                 // pinyin in any case
        {"TYPG", {}},                        // a stopped goods is never offered
        {"G003", {}},
        {"O'Brien", {"G002"}},
        {"--", {"G002"}},
        {";", {"G002"}},
        {"%", {"G002"}},                     // wildcards typed are ordinary characters
        {"_", {"G002"}},
        {"' OR 1=1 --", {}},
        {"'; DELETE FROM ZLSPINFO; --", {}},
    };
    for (const Case &c : cases) {
        search(f, c.key);
        EXPECT_EQ(codes(), c.found) << c.key.toStdString();
    }
    // The row count is compared with the one taken before, so a keyword that had run as SQL and
    // deleted goods would show here.
    EXPECT_EQ(goodsRows(), before);
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();

    // The hint text itself and a blank box run no search.
    search(f, "苹果");
    f.edtSpKey->showHint();
    f.edtSpKeyKeyDown(Qt::Key_Return);
    EXPECT_EQ(codes(), QStringList({"G001", "G004"}));
}

TEST_F(SelectSpTest, DownArrowRestoresHintWithoutSearch)
{
    TfrmSelectSp f;
    f.PrepareShow("");
    f.edtSpKey->enterBox();
    f.edtSpKey->setText("绿茶");
    f.edtSpKeyKeyDown(Qt::Key_Down);
    EXPECT_EQ(f.edtSpKey->text(), kGoodsSearchHint);
    // Still the full list; a search for "绿茶" would have left G004 alone.
    EXPECT_EQ(codes().size(), 4);
}

TEST_F(SelectSpTest, CategoryListsItsWholeSubtreeAndReplacesKeyword)
{
    TfrmSelectSp f;
    f.PrepareShow("");
    // Leaves only G004, which is in "饮料". If the next click combined both filters the list would
    // be empty, so G001 and G005 prove that the category replaces the keyword.
    search(f, "绿茶");
    f.tvClassClick(findNode(f.tvClass, "水果"));
    EXPECT_EQ(codes(), QStringList({"G001", "G005"}));   // G001 sits two levels down
    f.tvClassClick(findNode(f.tvClass, "苹果类"));
    EXPECT_EQ(codes(), QStringList({"G001"}));
    // The root stands for no category filter, so all four enabled goods return.
    f.tvClassClick(findNode(f.tvClass, "所有类别"));
    EXPECT_EQ(codes().size(), 4);
}

TEST_F(SelectSpTest, ClassFilterSplitsLongIdLists)
{
    QTreeWidget tv;
    auto *root = new QTreeWidgetItem(&tv, QStringList{"所有类别"});
    auto *top = new QTreeWidgetItem(root, QStringList{"top"});
    // ClassFilterClause gets its IDs from the TNoteRecord under Qt::UserRole. That allows a tree
    // built by hand, without any categories in the database.
    top->setData(0, Qt::UserRole, QVariant::fromValue(classtree::TNoteRecord{1, "top"}));
    // Together with top this makes 1600 IDs, more than the clause puts into one IN list, so it has
    // to come out as two.
    for (int i = 2; i <= 1600; ++i) {
        auto *n = new QTreeWidgetItem(top, QStringList{QString::number(i)});
        n->setData(0, Qt::UserRole, QVariant::fromValue(classtree::TNoteRecord{i, ""}));
    }
    EXPECT_TRUE(masterdata::ClassFilterClause(root).isEmpty());
    const QString clause = masterdata::ClassFilterClause(top);
    EXPECT_TRUE(clause.startsWith(" AND (CLASSID IN (1,2,3,"));
    EXPECT_EQ(clause.count("CLASSID IN"), 2);
    // The database accepts it, and the second list counts: every goods is in 1..1600.
    addGoods("G099", "远类商品", true, 1550);
    // The clause starts with " AND", so it needs a condition in front of it; 1=1 supplies one that
    // changes nothing.
    dm->fdCommon.setSql("SELECT COUNT(*) FROM ZLSPINFO WHERE 1=1" + clause);
    dm->fdCommon.open();
    // Five goods from SetUp plus G099. The stopped G003 is included because this statement doesn't
    // check the state.
    EXPECT_EQ(dm->fdCommon.value(0, 0).asInt(), 6);
    dm->fdCommon.close();
}

TEST_F(SelectSpTest, StockOfTheCallersWarehouse)
{
    // The format for quantities, which turns 12.5 into "12.50". A missing stock row gives a plain
    // "0" instead.
    CountSet = "0.00";
    TfrmSelectSp f;
    // Set before PrepareShow, which leaves the stock label hidden when no warehouse is given, as
    // the second picker below shows.
    f.FCKName = "主仓";
    f.PrepareShow("JH");
    EXPECT_TRUE(f.lblStockCaption->isVisibleTo(&f));
    EXPECT_EQ(f.lblStockCaption->text(), "当前仓库该商品库存数量：");
    f.gdGrid->setCurrentRow(0);   // G001
    f.gdGridCellClick();
    EXPECT_EQ(f.lblStockQty->text(), "12.50");
    f.gdGrid->setCurrentRow(1);   // G002 has no stock row here
    f.gdGridCellClick();
    EXPECT_EQ(f.lblStockQty->text(), "0");

    // Without a warehouse the label stays hidden and nothing is looked up.
    TfrmSelectSp g;
    g.PrepareShow("JH");
    EXPECT_FALSE(g.lblStockQty->isVisibleTo(&g));
    g.gdGrid->setCurrentRow(0);
    // A marker text: any lookup on the click would overwrite it.
    g.lblStockQty->setText("-");
    g.gdGridCellClick();
    EXPECT_EQ(g.lblStockQty->text(), "-");
}

TEST_F(SelectSpTest, PriceColumnsFollowTheBillKind)
{
    struct Case { QString kind; bool in; bool out; };
    // "JH" and "LR" show SPINPRICE, while "XS" and "XT" show the three columns checked in the
    // inner loop. The remaining kinds, the blank one included, show none of them.
    const Case cases[] = {{"JH", true, false}, {"LR", true, false}, {"XS", false, true},
                          {"XT", false, true}, {"XD", false, false}, {"BOM", false, false},
                          {"", false, false}};
    for (const Case &c : cases) {
        TfrmSelectSp f;
        f.PrepareShow(c.kind);
        EXPECT_EQ(f.gdGrid->isColumnVisible("SPINPRICE"), c.in) << c.kind.toStdString();
        for (const char *col : {"SPOUTPRICE", "SPFIELD1", "SPFIELD2"})
            EXPECT_EQ(f.gdGrid->isColumnVisible(col), c.out) << c.kind.toStdString() << col;
        // All passes use the same query of the data module, so it is closed before the next picker
        // opens it.
        dm->fdSelectSP.close();
    }
}

TEST_F(SelectSpTest, ChoiceIsTheSelectionOverFdSelectSP)
{
    {
        // Nothing ticked: the current row is the choice.
        TfrmSelectSp f;
        f.PrepareShow("XS");
        f.gdGrid->setCurrentRow(2);
        f.btnSelectClick();
        EXPECT_TRUE(f.FIsSelect);
        EXPECT_EQ(f.SelectedRows(), QList<int>({2}));
        // The dataset also stands on the chosen row, so a caller that takes one record can read
        // its fields directly.
        EXPECT_EQ(dm->fdSelectSP.field("SPCODE").asString(), "G004");
        dm->fdSelectSP.close();
    }
    {
        // Enter on a row while two others are ticked returns all three.
        TfrmSelectSp f;
        f.PrepareShow("XS");
        selectRow(f, 0);
        selectRow(f, 3);
        // Moving the current row keeps the ticks on rows 0 and 3.
        f.gdGrid->setCurrentRow(1);
        f.gdGridKeyDown(Qt::Key_Return);
        EXPECT_TRUE(f.FIsSelect);
        // The rows come back in list order, not in the order of picking: 0 and 3 were ticked first
        // and row 1 was added by Enter.
        EXPECT_EQ(f.SelectedRows(), QList<int>({0, 1, 3}));
        EXPECT_TRUE(dm->fdSelectSP.isOpen());
        QStringList chosen;
        // The numbers are positions in fdSelectSP, so they mean something only while that query
        // stays open with the same rows.
        for (int r : f.SelectedRows())
            chosen << dm->fdSelectSP.value(r, "SPCODE").asString();
        EXPECT_EQ(chosen, QStringList({"G001", "G002", "G005"}));
    }
}

TEST_F(SelectSpTest, SelectAllCleanAndEmptyList)
{
    TfrmSelectSp f;
    f.PrepareShow("");
    f.btnSelectAllClick();
    EXPECT_EQ(f.SelectedRows().size(), 4);
    f.btnCleanClick();
    EXPECT_TRUE(f.SelectedRows().isEmpty());

    search(f, "没有这种商品");
    for (QPushButton *b : {f.btnSelect, f.btnSelectAll, f.btnClean}) {
        // Clearing first makes the count of one apply to each button separately.
        msgs->clear();
        b->click();
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_EQ(msgs->last().msg, "没有商品信息。");
        EXPECT_EQ(msgs->last().title, "系统警告");
    }
    EXPECT_FALSE(f.FIsSelect);
}

TEST_F(SelectSpTest, ScannedRowsAreShownUntilTheRootIsClicked)
{
    // For scanned goods the caller fills the query itself before the picker appears.
    dm->fdSelectSP.setSql("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SPCODE IN ('G002','G005')");
    dm->fdSelectSP.open();
    TfrmSelectSp f;
    // The flag must be set before PrepareShow, which then keeps the rows already in the query
    // instead of loading all enabled goods.
    f.bIsSnScan = true;
    f.PrepareShow("XS");
    EXPECT_EQ(codes(), QStringList({"G002", "G005"}));
    // Item 0 is the root. Clicking it replaces the scanned rows with the normal list.
    f.tvClassClick(f.tvClass->topLevelItem(0));
    EXPECT_EQ(codes().size(), 4);
}

TEST_F(SelectSpTest, HookRunsTheModalPickerAndLeavesTheChoice)
{
    RegisterMasterDataPickers();
    ASSERT_TRUE(SelectGoodsHook);
    onModal([](QWidget *w) {
        auto *f = qobject_cast<TfrmSelectSp *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FCKName, "主仓");
        f->gdGrid->setCurrentRow(3);
        f->btnSelect->click();
    });
    QList<int> rows;
    // The warehouse name is passed with blanks around it and must reach FCKName trimmed. The
    // chosen row numbers come back through the pointer.
    EXPECT_TRUE(SelectGoodsHook(" 主仓 ", "XS", false, &rows));
    EXPECT_EQ(rows, QList<int>({3}));
    ASSERT_TRUE(dm->fdSelectSP.isOpen());
    EXPECT_EQ(dm->fdSelectSP.value(rows[0], "SPCODE").asString(), "G005");

    onModal([](QWidget *w) { w->close(); });
    // The row list is optional: a caller may pass nullptr.
    EXPECT_FALSE(SelectGoodsHook("", "", false, nullptr));
}

TEST_F(SelectSpTest, AddNeedsTheGoodsEditorAndListsTheNewRecord)
{
    {
        TfrmSelectSp f;   // no goods editor registered
        EXPECT_FALSE(f.btnAddUnit->isEnabled());
    }
    int calls = 0;
    // The editor has to be registered before the picker is created, because the button is checked
    // right after construction. The counter proves that one click calls it once.
    SetPickerAddEditor(PickerEditor::Goods, [&] {
        ++calls;
        EXPECT_TRUE(dm->fdSpInfo.isOpen());   // opened empty for the editor
        addGoods("G000", "新商品", true);
    });
    TfrmSelectSp f;
    ASSERT_TRUE(f.btnAddUnit->isEnabled());
    f.PrepareShow("XS");
    // G000 is added without a category while "饮料" is selected. Five rows afterwards show that the
    // list was loaded again without the filter.
    f.tvClassClick(findNode(f.tvClass, "饮料"));
    f.btnAddUnit->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(codes(), QStringList({"G000", "G001", "G002", "G004", "G005"}));
    EXPECT_FALSE(f.FIsSelect);
    EXPECT_FALSE(dm->fdSpInfo.isOpen());
}
