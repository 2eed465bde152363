// The production lists and statistics windows: what an empty material issue list says at an
// audit, the department searched by its stored id, the texts of an assembly list's delete and
// un-audit, the bill-of-materials list's keyword and use state, and the statistics windows, whose
// columns follow the grouping and whose footers sum them.
#include "ProductionFixture.h"

#include "core/UnitBaseDataManager.h"
#include "platform/ui/DataGrid.h"
#include "production/ProductionReports.h"

#include <QCheckBox>
#include <QToolButton>

using namespace prod;

TEST_F(ProductionTest, MaterialListsSayTheirOwnEmptyListAndSearchTheDepartmentById)
{
    {
        // No bill has been saved yet, so the audit and the un-audit each answer with the same
        // empty-list text, and the expected list holds it twice. The block destroys this window
        // before the first bill is stored.
        TfrmLRCH issues;
        issues.FormShow();
        issues.ConfirRecord();
        issues.CancelRecord();
        EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("当前没有领用单据。"), QStringLiteral("当前没有领用单据。")}));
    }
    // Id 13 contains the digit of id 1, so a partial search for 1 must find both departments and
    // an exact one only the first.
    exec(QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (13, 0, '包装车间')"));
    auto store = [this](int dept) {
        auto e = enter(BillKindId::LT, {}, {{"G1", "1", "1"}});
        // The box takes the id, a bracket and then a text. The x is not the class name inserted
        // for 13, so the counts below rest on the id in front.
        e->findChild<QLineEdit *>(QStringLiteral("edtDept"))->setText(QStringLiteral("%1)x").arg(dept));
        save(*e, false);
    };
    store(1);
    store(13);
    store(13);
    TfrmLRTH l;
    l.FormShow();
    auto rows = [&l] { return l.DBGridMain->rowCount(); };
    EXPECT_EQ(rows(), 3);
    // Exact: id 13 alone; partly: every id holding a 1.
    l.FSearchObj.FFieldName = QStringLiteral("DeptID");
    l.FSearchObj.FFieldValue = QStringLiteral("13");
    l.FSearchObj.FLike = false;
    l.DoSearch();
    EXPECT_EQ(rows(), 2);
    l.FSearchObj.FFieldValue = QStringLiteral("1");
    l.FSearchObj.FLike = true;
    l.DoSearch();
    EXPECT_EQ(rows(), 3);
    // Same value, only the flag changed: the two bills of department 13 drop out and the one of
    // department 1 stays.
    l.FSearchObj.FLike = false;
    l.DoSearch();
    EXPECT_EQ(rows(), 1);
}

TEST_F(ProductionTest, AssemblyListsAskAndAnswerInTheirOwnWords)
{
    auto e = enter(BillKindId::CX, {"成品仓", "P1", "1", "2"}, {{"G1", "1", "1", "主仓"}});
    // Saved without an audit, which is why the first un-audit below is refused with a text.
    const QString code = save(*e, false);
    TfrmSpCX l;
    l.FormShow();
    select(l, code);
    msgs->clear();
    l.CancelRecord();
    // The answer has to be queued before the deletion asks its question. A no keeps the bill,
    // which the audit further down still needs.
    msgs->queueAnswer(false);
    l.DelRecord();
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("单据已经处于去审核状态，不需执行此操作。"),
                                          QStringLiteral("是否要删除当前选中的单据？")}));
    l.ConfirRecord();
    msgs->clear();
    l.CancelRecord();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("去审核成功")});
    msgs->queueAnswer(true);
    l.DelRecord();
    // The deletion is checked in the table as well as in the grid, so a row that merely vanished
    // from the screen would not pass.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SPCX_2")).asInt(), 0);
    EXPECT_EQ(l.DBGridMain->rowCount(), 0);
}

TEST_F(ProductionTest, TheBillOfMaterialsListSearchesItsTextsAndItsUseState)
{
    QStringList codes;
    for (const char *product : {"P1", "P2"}) {
        auto e = enter(BillKindId::BOM, {"", product, "1"}, {{"G1", "1", "2"}});
        if (QLatin1String(product) == QLatin1String("P2"))
            static_cast<TfrmProductBillEditor *>(e.get())->cbbState->setCurrentIndex(1);
        // Both notes carry % and _, the wildcards of SQL LIKE, for the keyword searches at the
        // end.
        e->edtNote->setText(QStringLiteral("给100%的_单"));
        codes << save(*e, false);
    }
    // The subquery sorts by bill code, so Y,N also relies on the code of P1 sorting before that of
    // P2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(IIF(BILLSTATE, 'Y', 'N')) FROM (SELECT * FROM BOM ORDER BY BILLCODE)"))
                  .asString(),
              QStringLiteral("Y,N"));
    TfrmBOM l;
    l.FormShow();
    EXPECT_EQ(l.DBGridMain->rowCount(), 2);
    EXPECT_EQ(l.DBGridDetail->rowCount(), 1);
    l.cbbState->setCurrentIndex(2);
    // Setting the index from code does not emit activated in Qt, so the operator's choice is
    // signalled by hand. Index 2 here lists the bill whose BILLSTATE is false, while the editor's
    // own box stood at 1 for it.
    emit l.cbbState->activated(2);
    ASSERT_EQ(l.DBGridMain->rowCount(), 1);
    EXPECT_EQ(l.DBGridMain->cellValue(0, QStringLiteral("SPCODE")).asString(), QStringLiteral("P2"));
    // The keyword in any text, whatever the state shown; its wildcards are plain characters.
    l.edtKey->setText(QStringLiteral("P1"));
    l.btnSearchClick();
    ASSERT_EQ(l.DBGridMain->rowCount(), 1);
    EXPECT_EQ(l.DBGridMain->cellValue(0, QStringLiteral("BILLCODE")).asString(), codes.at(0));
    l.edtKey->setText(QStringLiteral("0%的_"));
    l.btnSearchClick();
    EXPECT_EQ(l.DBGridMain->rowCount(), 2);
    // Read as a wildcard, 1_0 would match the 100 in both notes; taken literally it occurs in
    // neither, hence no rows.
    l.edtKey->setText(QStringLiteral("1_0"));
    l.btnSearchClick();
    EXPECT_EQ(l.DBGridMain->rowCount(), 0);
    l.btnRefresh->click();
    EXPECT_EQ(l.DBGridMain->rowCount(), 2);
}

TEST_F(ProductionTest, StatisticsWindowsShowTheColumnsOfTheGroupingWithFooterSums)
{
    setStock(QString());
    for (const auto &[kind, qty] : {std::pair{BillKindId::LR, "10"}, {BillKindId::LT, "3"}}) {
        auto e = enter(kind, {}, {{"G1", "2", qty}});
        save(*e, true);
    }
    TfrmLRCount w;
    w.FormCreate();
    // Each of the two audited saves leaves a question and a success text, four in all.
    ASSERT_EQ(msgs->texts(), (QStringList{kAskAudit, QStringLiteral("单据信息已审核入账成功。"), kAskAudit,
                                          QStringLiteral("单据信息已审核入账成功。")}));
    EXPECT_FALSE(w.btnView->isVisibleTo(&w));
    EXPECT_FALSE(w.btnPrint->isVisibleTo(&w));
    ASSERT_EQ(w.DBGrid->rowCount(), 1);
    EXPECT_EQ(w.DBGrid->cellValue(0, QStringLiteral("部门名称")).asString(), QStringLiteral("装配车间"));
    EXPECT_EQ(w.DBGrid->cellValue(0, QStringLiteral("领用数量")).asDecimal(), D("10"));
    // The issue and the return share one department row: 3 returned at 2 make 6, beside the 10
    // issued.
    EXPECT_EQ(w.DBGrid->cellValue(0, QStringLiteral("退回金额")).asDecimal(), D("6"));
    w.cbbType->setCurrentIndex(2);
    w.btnCount->click();
    ASSERT_EQ(w.DBGrid->rowCount(), 1);
    EXPECT_TRUE(w.DBGrid->dataSet()->hasField(QStringLiteral("商品名称")));
    EXPECT_FALSE(w.DBGrid->dataSet()->hasField(QStringLiteral("部门名称")));
    // The footer sums the issued amount alone, 10 × 2 = 20.00, without taking off the 6 returned.
    EXPECT_EQ(w.DBGrid->footerText(QStringLiteral("领用金额")), QStringLiteral("20.00"));

    // No receipt was entered in this test, so the window must open on an empty result.
    TfrmSCCount sc;
    sc.FormCreate();
    EXPECT_EQ(sc.DBGrid->rowCount(), 0);
    EXPECT_EQ(sc.windowTitle(), QStringLiteral("生产入库统计"));
}
