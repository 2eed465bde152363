// Production and assembly walked from the main window's menu as an operator walks it: a bill of
// materials for a product, a material issue picked from it through the source-bill picker, a
// production receipt, an assembly picked from the bill of materials and a disassembly, each from
// its menu command, saved and audited in its editor (pictured at 1366 x 768), then seen in its
// list and in its line report; the stock view then shows the quantities and costs they left.
#include "e2e/mainroad/UiDriver.h"

#include "support/RoadCase.h"
#include "support/GoodsPickerStub.h"
#include "support/Screenshot.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitBaseQueryManager.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectDBill.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StringGrid.h"
#include "production/ProductBillEditor.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"
#include "support/EditorCells.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using mainroad::expectAllModalStepsRan;
using mainroad::waitFor;
using mainroad::whenModal;

namespace {

const QStringList kSavedAndAudited = {lztest::kAskAudit, QStringLiteral("单据信息已审核入账成功。")};

using lztest::D;
using lztest::TypeCell;

class ProductionRoadTest : public lztest::RoadCase
{
protected:
    void seed() override
    {
        CountSet = QStringLiteral("0.##");
        PriceSet = QStringLiteral("0.00");
        MoneySet = QStringLiteral("0.00");
        exec(QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '装配车间')"));
        for (const char *w : {"原料仓", "成品仓"})
            exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", QString::fromUtf8(w)}});
        for (const auto &[code, name, price] :
             {std::tuple{"G1", "螺丝", "2"}, {"G2", "面板", "3"}, {"P1", "控制箱", "12"}})
            exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPINPRICE, SPOUTPRICE, SPSTATE, SPSN)"
                                " VALUES (:c, :n, '标准', '个', :p, :p, TRUE, :s)"),
                 {{"c", QString::fromLatin1(code)}, {"n", QString::fromUtf8(name)}, {"p", D(price)},
                  {"s", QStringLiteral("69") + QLatin1String(code)}});
        for (const auto &[code, name, price] : {std::tuple{"G1", "螺丝", "2"}, {"G2", "面板", "3"}})
            exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('原料仓', :c, :n, 100, :p)"),
                 {{"c", QString::fromLatin1(code)}, {"n", QString::fromUtf8(name)}, {"p", D(price)}});
    }

    // The pickers answer without their windows; the source-bill picker is the real one.
    void wired() override
    {
        lztest::StubGoodsPicker(picks, wanted);
        SelectClassHook = [](const QString &) { return QStringLiteral("1)装配车间"); };
        BillHooks().selectEmployee = [] { return std::optional<QString>(QStringLiteral("王五")); };
    }

    // Opens the tab window of a menu item.
    template <class W>
    W *openTab(const char *menuItem, const char *className)
    {
        QAction *a = frm->MenuItem(QString::fromLatin1(menuItem));
        EXPECT_TRUE(a && a->isEnabled()) << menuItem;
        if (!a)
            return nullptr;
        a->trigger();
        auto *w = qobject_cast<W *>(TabWindow(QString::fromLatin1(className)));
        EXPECT_NE(w, nullptr) << className;
        return w;
    }

    // The new bill of a list's kind in its editor: `fill` enters it, the editor is pictured, saved
    // (the audit question answered yes) and closed; returns the code it was stored under.
    QString newBill(const char *menuItem, const char *listClass, const char *editorClass,
                    const std::function<void(TfrmBaseBillForm *)> &fill)
    {
        auto *list = openTab<TfrmBaseDataManager>(menuItem, listClass);
        if (!list)
            return {};
        QString code;
        whenModal(editorClass, [&](QDialog *d) {
            auto *e = static_cast<TfrmBaseBillForm *>(d);
            e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
            fill(e);
            QCoreApplication::processEvents();
            EXPECT_FALSE(lztest::SaveScreenshot(e, QStringLiteral("production-") + e->objectName()).isEmpty());
            msgs->clear();
            e->btnSave->click();
            EXPECT_EQ(msgs->texts(), kSavedAndAudited) << editorClass;
            code = e->edtCode->text();
            e->close();
        });
        list->btnAdd->click();
        expectAllModalStepsRan(editorClass);
        // The list shows the bill, audited.
        db::DataSet *ds = list->DBGridMain->dataSet();
        EXPECT_TRUE(ds && ds->locate(QStringLiteral("BILLCODE"), db::Value(code))) << listClass;
        if (ds && ds->recNo() >= 0) {
            EXPECT_TRUE(ds->field(QStringLiteral("ISSH")).asBool()) << listClass;
        }
        return code;
    }

    // The codes of the bills whose lines a line report lists, each once, in order.
    QStringList reportBills(const char *menuItem, const char *className)
    {
        auto *r = openTab<TfrmBaseQueryManager>(menuItem, className);
        if (!r)
            return {};
        QCoreApplication::processEvents();
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("production-") + r->objectName()).isEmpty());
        QStringList codes;
        for (int i = 0; i < r->DBGrid->rowCount(); ++i) {
            const QString c = r->DBGrid->cellValue(i, QStringLiteral("BILLCODE")).asString().trimmed();
            if (!codes.contains(c))
                codes << c;
        }
        return codes;
    }

    // A warehouse chosen from a warehouse list as it drops down.
    static void choose(QComboBox *box, const QString &name)
    {
        box->showPopup();
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
        box->hidePopup();
    }

    // The bill of materials through the real source-bill picker, confirmed as it opens.
    static void pickBom(TfrmBaseBillForm *e)
    {
        whenModal("TfrmSelectDBill", [](QDialog *d) {
            auto *p = static_cast<TfrmSelectDBill *>(d);
            EXPECT_EQ(p->SelectedLines().size(), 2);
            p->btnOK->click();
        });
        e->N4->trigger();
        expectAllModalStepsRan("从BOM物料单中选择");
    }

    QString stock(const QString &ck, const QString &code)
    {
        return scalar(QStringLiteral("SELECT SPQTY || '@' || SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c"),
                      {{"w", ck}, {"c", code}})
            .asString();
    }

    QStringList picks, wanted;
};

TEST_F(ProductionRoadTest, BomIssueReceiptAssemblyAndDisassemblyFromTheMenuIntoStock)
{
    mainroad::Watchdog watchdog(180000);

    // ---- BOM物料表管理: one 控制箱 from 2 螺丝 and 3 面板 at their purchase prices -----------
    const QString bom = newBill("mmBOM", "TfrmBOM", "TfrmBOMBill", [&](TfrmBaseBillForm *e) {
        wanted = {QStringLiteral("P1")};
        e->Head().edtSpCode->actions().first()->trigger();
        EXPECT_EQ(e->Head().edtSpName->text(), QStringLiteral("控制箱"));
        wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
        e->btnSelectSP->click();
        TypeCell(*e, 9, 1, QStringLiteral("2"));
        TypeCell(*e, 9, 2, QStringLiteral("3"));
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtMoney), D("13"));
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtPrice), D("13"));
    });
    EXPECT_EQ(reportBills("mmBOMDetail", "TfrmBOMDetail"), QStringList{bom});

    // ---- 领料出库管理: the bill of materials' lines issued to 装配车间 from 原料仓 -------------
    const QString issue = newBill("mmLRCH", "TfrmLRCH", "TfrmLRCHBill", [&](TfrmBaseBillForm *e) {
        e->findChild<QLineEdit *>(QStringLiteral("edtDept"))->actions().first()->trigger();
        e->findChild<QLineEdit *>(QStringLiteral("edtLRMan"))->actions().first()->trigger();
        choose(e->findChild<QComboBox *>(QStringLiteral("cbbStock")), QStringLiteral("原料仓"));
        pickBom(e);
        EXPECT_EQ(e->strGrid->cell(1, 2), QStringLiteral("G2"));
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtSumMoney), D("13"));
    });
    EXPECT_EQ(reportBills("mmLRCHDetail", "TfrmLRCHDetail"), QStringList{issue});
    EXPECT_EQ(stock(QStringLiteral("原料仓"), QStringLiteral("G1")), QStringLiteral("98.0000@2.0000"));

    // ---- 生产入库管理: five 控制箱 received at 10 ---------------------------------------------
    const QString receipt = newBill("mmSCRK", "TfrmSCRK", "TfrmSCRKBill", [&](TfrmBaseBillForm *e) {
        e->findChild<QLineEdit *>(QStringLiteral("edtDept"))->actions().first()->trigger();
        e->findChild<QLineEdit *>(QStringLiteral("edtLRMan"))->actions().first()->trigger();
        choose(e->findChild<QComboBox *>(QStringLiteral("cbbStock")), QStringLiteral("成品仓"));
        wanted = {QStringLiteral("P1")};
        e->btnSelectSP->click();
        TypeCell(*e, 9, 1, QStringLiteral("5"));
        TypeCell(*e, 8, 1, QStringLiteral("10"));
    });
    EXPECT_EQ(reportBills("mmSCRKDetail", "TfrmSCRKDetail"), QStringList{receipt});
    EXPECT_EQ(stock(QStringLiteral("成品仓"), QStringLiteral("P1")), QStringLiteral("5.0000@10.0000"));

    // ---- 成品组装单管理: one more assembled from the bill of materials, worth 13 ---------------
    const QString assembly = newBill("mmZZ", "TfrmSPZZ", "TfrmSpZZBill", [&](TfrmBaseBillForm *e) {
        auto *p = static_cast<TfrmProductBillEditor *>(e);
        choose(p->cbbStock, QStringLiteral("成品仓"));
        pickBom(e);
        EXPECT_EQ(e->Head().edtSpCode->text(), QStringLiteral("P1"));
        choose(p->Goods().cbbSelectStock, QStringLiteral("原料仓"));
        EXPECT_EQ(e->strGrid->cell(p->colStock, 2), QStringLiteral("原料仓"));
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtMoney), D("13"));
        EXPECT_EQ(p->edtBillQty->text(), QStringLiteral("5"));
    });
    EXPECT_EQ(reportBills("mmZZDetail", "TfrmSPZZDetail"), QStringList{assembly});
    // (5 × 10 + 13) / 6 = 10.5
    EXPECT_EQ(stock(QStringLiteral("成品仓"), QStringLiteral("P1")), QStringLiteral("6.0000@10.5000"));

    // ---- 成品拆卸单管理: two taken apart at 10.5 into 4 螺丝 and 6 面板 at their prices ---------
    const QString disassembly = newBill("mmCX", "TfrmSpCX", "TfrmSpCXBill", [&](TfrmBaseBillForm *e) {
        auto *p = static_cast<TfrmProductBillEditor *>(e);
        choose(p->cbbStock, QStringLiteral("成品仓"));
        wanted = {QStringLiteral("P1")};
        e->Head().edtSpCode->actions().first()->trigger();
        HeadFields::SetBoxNumber(e->Head().edtQty, D("2"), CountSet);
        e->Head().edtPrice->setText(QStringLiteral("10.5"));
        emit e->Head().edtPrice->textEdited(e->Head().edtPrice->text());
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtMoney), D("21"));
        wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
        e->btnSelectSP->click();
        TypeCell(*e, 9, 1, QStringLiteral("4"));
        TypeCell(*e, 9, 2, QStringLiteral("6"));
        choose(p->Goods().cbbSelectStock, QStringLiteral("原料仓"));
    });
    EXPECT_EQ(reportBills("mmCXDetail", "TfrmSPCXDetail"), QStringList{disassembly});

    // ---- 查看库存报表: what the five bills left -----------------------------------------------
    auto *view = openTab<TfrmBaseQueryManager>("mmViewStock", "TfrmViewStock");
    ASSERT_NE(view, nullptr);
    QStringList rows;
    for (int i = 0; i < view->DBGrid->rowCount(); ++i)
        rows << QStringLiteral("%1/%2 %3@%4")
                    .arg(view->DBGrid->cellValue(i, QStringLiteral("CKNAME")).asString().trimmed(),
                         view->DBGrid->cellValue(i, QStringLiteral("SPCODE")).asString().trimmed(),
                         view->DBGrid->cellValue(i, QStringLiteral("SPQTY")).asDecimal().toString(),
                         view->DBGrid->cellValue(i, QStringLiteral("SPPRICE")).asDecimal().toString());
    rows.sort();
    // 螺丝 100 - 2 (issue) - 2 (assembly) + 4 (disassembly at 2); 面板 100 - 3 - 3 + 6 at 3;
    // 控制箱 5 + 1 - 2, still at 10.5.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("原料仓/G1 100@2"), QStringLiteral("原料仓/G2 100@3"),
                                 QStringLiteral("成品仓/P1 4@10.5")}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QStringLiteral("production-stock-view")).isEmpty());
}

} // namespace
