// The main road walked as an operator walks it, through the real windows the main window's menu
// opens and the real modal dialogs they show: new goods with their pinyin code (and the category
// made on the way), a new warehouse, a new other receipt whose two lines come from the goods
// picker, saved and audited, the receipt in its list, and the stock the goods picker then shows.
#include "UiDriver.h"

#include "support/RoadCase.h"
#include "support/Screenshot.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitDm.h"
#include "core/rules/BillKinds.h"
#include "inventory/Unit_SPRK.h"
#include "inventory/Unit_SPRKBill.h"
#include "masterdata/PickerCommon.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_ClassSelect.h"
#include "masterdata/Unit_EditType.h"
#include "masterdata/Unit_Group.h"
#include "masterdata/Unit_SelectSp.h"
#include "masterdata/Unit_ZlCkInfo.h"
#include "masterdata/Unit_ZlCkInfoEdit.h"
#include "masterdata/Unit_ZlSp.h"
#include "masterdata/Unit_ZlSpInput.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StringGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using mainroad::expectAllModalStepsRan;
using mainroad::keyClick;
using mainroad::mouseClick;
using mainroad::pressEnter;
using mainroad::typeText;
using mainroad::waitFor;
using mainroad::whenModal;

namespace {

const QString kSavedNext = QStringLiteral("保存成功，可继续录入下笔记录。");
using lztest::kAskAudit;
const QString kAudited = QStringLiteral("单据信息已审核入账成功。");

const QString kCategory = QStringLiteral("五金");
const QString kScrew = QStringLiteral("红色螺丝");
const QString kNut = QStringLiteral("红色螺母");
const QString kWarehouse = QStringLiteral("东仓");
const QString kInType = QStringLiteral("赠品入库");

using lztest::D;

using lztest::ClickRow;

// The exact number of a line-grid cell, "none" when it holds none.
QString number(const TfrmRkBillEditor *e, int col, int row)
{
    const auto n = e->strGrid->number(col, row);
    return n ? n->toString(4) : QStringLiteral("none");
}

using lztest::RowOf;

// The handler of new bills is the operator; the set holds no employees to pick from.
class MainRoadTest : public lztest::RoadCase
{
protected:
    // Opens the tab window of a menu item and waits until it has loaded its rows.
    template <class W>
    W *openTab(const char *menuItem, const char *className, db::DataSet *loaded)
    {
        QAction *a = frm->MenuItem(QString::fromLatin1(menuItem));
        EXPECT_TRUE(a && a->isEnabled()) << menuItem;
        if (!a)
            return nullptr;
        a->trigger();
        auto *w = qobject_cast<W *>(TabWindow(QString::fromLatin1(className)));
        EXPECT_NE(w, nullptr) << className;
        if (!w)
            return nullptr;
        EXPECT_EQ(frm->ActiveForm(), w);
        if (loaded) {
            EXPECT_TRUE(waitFor([&] { return loaded->isOpen(); })) << className << " loaded nothing";
        }
        return w;
    }

    // Picks the warehouse from the drop-down list of the bill editor, as with the keyboard.
    static void chooseWarehouse(TfrmRkBillEditor *e, const QString &name)
    {
        e->cbbStock->showPopup();   // the list is filled as it drops down
        const int i = e->cbbStock->findText(name);
        ASSERT_GE(i, 0) << "the warehouse list lacks " << name.toStdString();
        QAbstractItemView *view = e->cbbStock->view();
        view->setCurrentIndex(view->model()->index(i, e->cbbStock->modelColumn()));
        pressEnter(view);
        EXPECT_EQ(e->WarehouseName(), name);
    }

    // Types into a cell of the line grid as the operator does: the cell, its text, Enter.
    static void typeCell(TfrmRkBillEditor *e, int col, int row, const QString &text)
    {
        e->strGrid->setCurrentCell(col, row);
        QLineEdit *ed = e->strGrid->cellEditor();
        ASSERT_NE(ed, nullptr) << "no editor in cell " << col << "," << row;
        keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        typeText(ed, text);
        pressEnter(ed);
        EXPECT_EQ(number(e, col, row), db::Decimal4::fromString(text).toString(4));
    }

    QString stock(const QString &ck, const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c"));
        q.setParam("w", ck);
        q.setParam("c", code);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("none");
        return q.field("SPQTY").asDecimal().toString(4) + QLatin1Char('@') + q.field("SPPRICE").asDecimal().toString(4);
    }

};

TEST_F(MainRoadTest, GoodsWarehouseReceiptAuditedIntoStockThatThePickerShows)
{
    mainroad::Watchdog watchdog(120000);

    // ---- 商品资料管理: two new goods in a category made on the way ----------------------------
    auto *goodsList = openTab<TfrmZlSp>("mmSpInfo", "TfrmZlSp", &dm->fdSpInfo);
    ASSERT_NE(goodsList, nullptr);
    QString screw, nut;
    whenModal("TfrmEditSp", [&](QDialog *d) {
        auto *ed = static_cast<TfrmEditSp *>(d);
        EXPECT_EQ(ed->windowTitle(), QStringLiteral("新增记录"));
        EXPECT_TRUE(ed->btnAutoCode->isChecked());
        screw = ed->edtCode->text();
        EXPECT_FALSE(screw.isEmpty());
        typeText(ed->edtName, kScrew);
        EXPECT_EQ(ed->edtIMCode->text(), QStringLiteral("HSLS"));

        // The category picker: a new top-level category, then chosen.
        whenModal("TfrmClassSelect", [&](QDialog *d2) {
            auto *pick = static_cast<TfrmClassSelect *>(d2);
            ASSERT_GE(pick->TreeView1->topLevelItemCount(), 1);
            pick->TreeView1->setCurrentItem(pick->TreeView1->topLevelItem(0));   // "所有类别"
            whenModal("QInputDialog", [&](QDialog *d3) {
                auto *in = static_cast<QInputDialog *>(d3);
                EXPECT_EQ(in->labelText(), QStringLiteral("请输入该分类下的不同名称分类："));
                in->setTextValue(kCategory);
                in->accept();
            });
            pick->btnAddSub->click();
            const auto found = pick->TreeView1->findItems(kCategory, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1) << "the new category is not in the tree";
            pick->TreeView1->setCurrentItem(found.first());
            pick->btnSelect->click();
        });
        ed->cbbCls->findChild<QAction *>(QStringLiteral("cbbClsButton"))->trigger();
        EXPECT_TRUE(ed->cbbCls->text().endsWith(QLatin1Char(')') + kCategory)) << ed->cbbCls->text().toStdString();
        typeText(ed->edtInPrice, QStringLiteral("2.3456"));
        ed->btnSave->click();
        EXPECT_EQ(msgs->last().msg, kSavedNext);

        // The dialog stays for the next goods, with the category kept.
        nut = ed->edtCode->text();
        EXPECT_NE(nut, screw);
        EXPECT_TRUE(ed->edtName->text().isEmpty());
        typeText(ed->edtName, kNut);
        EXPECT_EQ(ed->edtIMCode->text(), QStringLiteral("HSLM"));
        typeText(ed->edtInPrice, QStringLiteral("1.5"));
        ed->btnSave->click();
        ed->btnClose->click();
    });
    goodsList->btnAdd->click();
    expectAllModalStepsRan("goods");
    EXPECT_EQ(msgs->texts(), QStringList(2, kSavedNext));
    ASSERT_FALSE(screw.isEmpty());
    ASSERT_FALSE(nut.isEmpty());
    EXPECT_GE(RowOf(dm->fdSpInfo, QStringLiteral("SPCODE"), screw), 0) << "the goods list does not show the new goods";
    EXPECT_GE(RowOf(dm->fdSpInfo, QStringLiteral("SPCODE"), nut), 0);
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("goods-list")).isEmpty());
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPNAME, IMCODE, SPINPRICE, SPSTATE, C.CLASSNAME FROM ZLSPINFO S "
                                               "JOIN ZLSPCLASS C ON C.ID = S.CLASSID WHERE S.SPCODE=:c"));
        q.setParam("c", screw);
        q.open();
        ASSERT_FALSE(q.isEmpty());
        EXPECT_EQ(q.field("SPNAME").asString(), kScrew);
        EXPECT_EQ(q.field("IMCODE").asString(), QStringLiteral("HSLS"));
        EXPECT_EQ(q.field("SPINPRICE").asDecimal(), D("2.3456"));
        EXPECT_TRUE(q.field("SPSTATE").asBool());
        EXPECT_EQ(q.field("CLASSNAME").asString(), kCategory);
    }
    msgs->clear();

    // ---- 仓库设置管理: a new warehouse --------------------------------------------------------
    auto *ckList = openTab<TfrmZlCkInfo>("mmCkInfo", "TfrmZlCkInfo", &dm->fdZlCkInfo);
    ASSERT_NE(ckList, nullptr);
    whenModal("TfrmEditCkInfo", [&](QDialog *d) {
        auto *ed = static_cast<TfrmEditCkInfo *>(d);
        typeText(ed->edtCode, kWarehouse);
        typeText(ed->edtMan, QStringLiteral("王五"));
        ed->btnSave->click();
        ed->btnClose->click();
    });
    ckList->btnAdd->click();
    expectAllModalStepsRan("warehouse");
    EXPECT_EQ(msgs->texts(), QStringList{kSavedNext});
    EXPECT_GE(RowOf(dm->fdZlCkInfo, QStringLiteral("CKNAME"), kWarehouse), 0) << "the warehouse list does not show it";
    msgs->clear();

    // ---- 其它入库: a new bill, two lines from the goods picker, saved and audited --------------
    auto *rkList = openTab<TfrmSPRK>("mmSPRK", "TfrmSPRK", nullptr);
    ASSERT_NE(rkList, nullptr);
    db::DataSet *heads = rkList->DBGridMain->dataSet();
    ASSERT_NE(heads, nullptr);
    ASSERT_TRUE(waitFor([&] { return heads->isOpen(); })) << "the receipt list loaded nothing";
    EXPECT_EQ(rkList->DBGridMain->rowCount(), 0);

    QString billCode;
    whenModal("TfrmSPRKBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmSPRKBill *>(d);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("新建其它入库单"));
        EXPECT_EQ(e->edtEmp->text(), strUserName);

        // The receipt type: a new value of the list, then chosen.
        whenModal("TfrmGroup", [&](QDialog *d2) {
            auto *group = static_cast<TfrmGroup *>(d2);
            whenModal("TfrmEditType", [&](QDialog *d3) {
                auto *ed = static_cast<TfrmEditType *>(d3);
                typeText(ed->edtName, kInType);
                ed->btnSave->click();
                ed->btnClose->click();
            });
            group->btnAdd->click();
            EXPECT_EQ(group->gdGrid->cellText(group->gdGrid->currentRow(), QStringLiteral("TYPENAME")), kInType);
            group->btnSelect->click();
        });
        e->edtInOutType->actions().first()->trigger();
        EXPECT_EQ(e->edtInOutType->text(), kInType);

        chooseWarehouse(e, kWarehouse);

        // The goods picker: both goods found by their pinyin codes' common start, both chosen.
        whenModal("TfrmSelectSp", [&](QDialog *d2) {
            auto *pick = static_cast<TfrmSelectSp *>(d2);
            EXPECT_EQ(pick->FCKName, kWarehouse);
            EXPECT_TRUE(pick->lblStockQty->isVisible());
            mouseClick(pick->edtSpKey);
            typeText(pick->edtSpKey, QStringLiteral("hsl"));
            EXPECT_EQ(pick->edtSpKey->keyword(), QStringLiteral("hsl"));
            pressEnter(pick->edtSpKey);
            EXPECT_EQ(pick->gdGrid->rowCount(), 2);
            pick->btnSelectAll->click();
            EXPECT_EQ(pick->SelectedRows(), (QList<int>{0, 1}));
            pick->btnSelect->click();
        });
        e->btnSelectSP->click();
        ASSERT_EQ(e->strGrid->cell(TfrmRkBillEditor::colCode, 1), screw);
        ASSERT_EQ(e->strGrid->cell(TfrmRkBillEditor::colCode, 2), nut);
        EXPECT_EQ(e->strGrid->cell(TfrmRkBillEditor::colName, 1), kScrew);
        EXPECT_EQ(number(e, TfrmRkBillEditor::colPrice, 1), QStringLiteral("2.3456"));   // the preset in-price

        // Quantities for both lines and a price of the operator's own on the second.
        typeCell(e, TfrmRkBillEditor::colQty, 1, QStringLiteral("3"));
        typeCell(e, TfrmRkBillEditor::colQty, 2, QStringLiteral("4"));
        typeCell(e, TfrmRkBillEditor::colPrice, 2, QStringLiteral("1.25"));
        // 2.3456 x 3 = 7.0368: the amount, derived, is what the mask "0.00" shows.
        EXPECT_EQ(number(e, TfrmRkBillEditor::colMoney, 1), QStringLiteral("7.0400"));
        EXPECT_EQ(number(e, TfrmRkBillEditor::colMoney, 2), QStringLiteral("5.0000"));
        EXPECT_EQ(e->Head().edtSumQty->text(), QStringLiteral("7.00"));
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("12.04"));
        EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("other-receipt-editor")).isEmpty());

        msgs->queueAnswer(true);   // "是否审核？" after the save
        e->btnSave->click();
        // The new receipt type's save, then the audit question and its outcome.
        EXPECT_EQ(msgs->texts(), (QStringList{kSavedNext, kAskAudit, kAudited}));
        billCode = e->edtCode->text();
        EXPECT_TRUE(e->imgYes->isVisible());
        EXPECT_FALSE(e->btnSave->isEnabled());
        EXPECT_FALSE(e->btnSH->isEnabled());
        e->btnClose->click();
    });
    rkList->btnAdd->click();
    expectAllModalStepsRan("receipt");
    ASSERT_TRUE(billCode.startsWith(QStringLiteral("RK."))) << billCode.toStdString();

    // Stock: the received quantities at their moving-average cost (a first receipt: its price).
    EXPECT_EQ(stock(kWarehouse, screw), QStringLiteral("3.0000@2.3456"));
    EXPECT_EQ(stock(kWarehouse, nut), QStringLiteral("4.0000@1.2500"));
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT BILLTYPE, CKNAME, INOUTTYPE, BILLMAN, SHMAN, BILLQTY, BILLMONEY, ISSH "
                                               "FROM RKBILL WHERE BILLCODE=:c"));
        q.setParam("c", billCode);
        q.open();
        ASSERT_FALSE(q.isEmpty());
        EXPECT_EQ(q.field("BILLTYPE").asString(), QStringLiteral("RK"));
        EXPECT_EQ(q.field("CKNAME").asString(), kWarehouse);
        EXPECT_EQ(q.field("INOUTTYPE").asString(), kInType);
        EXPECT_EQ(q.field("BILLMAN").asString(), strUserName);
        EXPECT_EQ(q.field("SHMAN").asString(), strUserName);
        EXPECT_EQ(q.field("BILLQTY").asDecimal(), D("7"));
        EXPECT_EQ(q.field("BILLMONEY").asDecimal(), D("12.04"));
        EXPECT_TRUE(q.field("ISSH").asBool());
    }

    // The list shows the bill, audited and so not red, with its two lines.
    const int row = RowOf(*heads, QStringLiteral("BILLCODE"), billCode);
    ASSERT_GE(row, 0) << "the receipt list does not show " << billCode.toStdString();
    EXPECT_TRUE(heads->value(row, QStringLiteral("ISSH")).asBool());
    EXPECT_FALSE(rkList->DBGridMain->rowColor(row).isValid());
    EXPECT_EQ(rkList->DBGridMain->cellValue(row, QStringLiteral("BILLMONEY")).asDecimal(), D("12.04"));
    ClickRow(rkList->DBGridMain, row);
    EXPECT_EQ(rkList->CurrentBillCode(), billCode);
    ASSERT_TRUE(rkList->DBGridDetail->dataSet());
    db::DataSet &lines = *rkList->DBGridDetail->dataSet();
    EXPECT_EQ(RowOf(lines, QStringLiteral("SPCODE"), screw), 0);
    EXPECT_EQ(RowOf(lines, QStringLiteral("SPCODE"), nut), 1);
    msgs->clear();

    // ---- The goods picker of a next bill shows the new stock of the warehouse -----------------
    QStringList shown;
    whenModal("TfrmSPRKBill", [&](QDialog *d) {
        auto *e = static_cast<TfrmSPRKBill *>(d);
        chooseWarehouse(e, kWarehouse);
        whenModal("TfrmSelectSp", [&](QDialog *d2) {
            auto *pick = static_cast<TfrmSelectSp *>(d2);
            EXPECT_TRUE(pick->lblStockQty->isVisible());
            for (const QString &code : {screw, nut}) {
                const int r = RowOf(dm->fdSelectSP, QStringLiteral("SPCODE"), code);
                EXPECT_GE(r, 0) << code.toStdString();
                if (r < 0)
                    continue;
                ClickRow(pick->gdGrid, r);
                shown << pick->lblStockQty->text();
            }
            pick->btnClose->click();
        });
        e->btnSelectSP->click();
        EXPECT_TRUE(e->strGrid->isBlank(TfrmRkBillEditor::colCode, 1));
        e->btnClose->click();
    });
    rkList->btnAdd->click();
    expectAllModalStepsRan("stock view");
    EXPECT_EQ(shown, (QStringList{QStringLiteral("3.00"), QStringLiteral("4.00")}));
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rkList->DBGridMain->rowCount(), 1);
}

} // namespace
