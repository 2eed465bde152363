// A small concrete bill editor over RKBILL / RKBILL_2 (an other receipt), described by the frame's
// table only, and a data module on a private account set with goods and a warehouse.
#pragma once

#include "support/DmFixture.h"
#include "core/MsgBox.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/AuditFrame.h"

#include <QComboBox>
#include <QLineEdit>

// Gives tests the real frame of TfrmBaseBillForm with the least a kind must supply: head fields, a
// column table, bindings and the warehouse check. ShowModal() is replaced, so no window waits for
// an operator.
class TinyRkBill : public TfrmBaseBillForm
{
public:
    explicit TinyRkBill(int rows = 200, bool stockTip = false)
    {
        // The widgets must exist before they are handed to AddHeadField() and to the bindings
        // further down.
        cbbStock = new QComboBox(Panel2);
        cbbStock->setObjectName(QStringLiteral("cbbStock"));
        cbbStock->setEditable(true);
        Head().AddHeadField(QStringLiteral("收货仓库"), cbbStock, 0, 1);
        Head().edtCustom = new QLineEdit(Panel2);
        Head().AddHeadField(QStringLiteral("单位名称"), Head().edtCustom, 1, 0);
        edtInOutType = new QLineEdit(Panel2);
        Head().AddHeadField(QStringLiteral("入库类型"), edtInOutType, 1, 1);

        using ui::CellKind;
        BillEditorSpec s;
        s.kind = bills::BillKindId::RK;
        s.rowCount = rows;
        s.stockTip = stockTip;
        s.columns = {
            {1, QStringLiteral("商品编码"), CellKind::Text, 90, true, QStringLiteral("SPCODE"), false},
            {2, QStringLiteral("商品名称"), CellKind::Text, 90, false, QStringLiteral("SPNAME"), true},
            {3, QStringLiteral("规格型号"), CellKind::Text, 80, false, QStringLiteral("SPKG"), false},
            {4, QStringLiteral("单位"), CellKind::Text, 60, false, QStringLiteral("SPDW"), false},
            {5, QStringLiteral("条形码"), CellKind::Text, 80, false, QStringLiteral("SPSN"), false},
            {6, QStringLiteral("品牌"), CellKind::Text, 60, false, QStringLiteral("SPPINPAI"), false},
            {7, QStringLiteral("颜色"), CellKind::Text, 60, false, QStringLiteral("SPCOLOR"), false},
            {8, QStringLiteral("单价"), CellKind::Price, 70, true, QStringLiteral("SPPRICE"), true},
            {9, QStringLiteral("数量"), CellKind::Count, 70, true, QStringLiteral("SPQTY"), true},
            {10, QStringLiteral("金额"), CellKind::Money, 70, true, QStringLiteral("SPMONEY"), true},
            {11, QStringLiteral("备注"), CellKind::Text, 90, true, QStringLiteral("SPNOTE"), false},
        };
        // These numbers refer to the first value of each column entry above. The totals bound
        // below and line() use the same 8, 9 and 10, so renumbering a column means changing all of
        // them.
        s.amountCol = 10;
        s.qtyCol = 9;
        s.enterSequence = {9, 8, 10, 11};
        SetBillSpec(s);
        Head().BindHeadPartner(QStringLiteral("CUSCODE"), QStringLiteral("CUSNAME"), Head().edtCustom);
        Head().BindHeadText(QStringLiteral("CKNAME"), cbbStock);
        Head().BindHeadText(QStringLiteral("INOUTTYPE"), edtInOutType);
        // The total is taken when the binding is called, not here, where the grid has no lines
        // yet. The lambda holds this, so it is valid only as long as the editor.
        Head().BindHeadValue(QStringLiteral("BILLQTY"), [this] { return db::Value(ColumnTotal(9)); });
        Head().BindHeadValue(QStringLiteral("BILLMONEY"), [this] { return db::Value(ColumnTotal(10)); });
    }

    // Trimmed, so a name of spaces counts as no warehouse in CheckHeadInput().
    QString WarehouseName() const override { return cbbStock->currentText().trimmed(); }
    void CheckHeadInput() override
    {
        if (WarehouseName().isEmpty()) {
            WarnMsg(QStringLiteral("请选择仓库"));
            Abort();
        }
    }

    // A line as an operator would leave it: goods, price, quantity and their amount.
    void line(int row, const QString &code, const char *price, const char *qty)
    {
        // Cells are written directly, and the amount is worked out here: price "4" and quantity
        // "2" put 8 into column 10. Columns 3 to 7 and the note are left untouched.
        const auto p = db::Decimal4::fromString(QString::fromLatin1(price));
        const auto q = db::Decimal4::fromString(QString::fromLatin1(qty));
        strGrid->setCell(1, row, code);
        strGrid->setCell(2, row, QStringLiteral("品名") + code);
        strGrid->setNumber(8, row, p);
        strGrid->setNumber(9, row, q);
        strGrid->setNumber(10, row, p * q);
    }

    using TfrmBaseBillForm::FormCloseQuery;
    // Counts the calls of ShowModal(), so a test can tell whether the editor was asked to show
    // itself.
    int shown = 0;
    QComboBox *cbbStock;
    QLineEdit *edtCustom, *edtInOutType;

protected:
    // Returns at once with 0; a real modal loop would block the test run.
    int ShowModal() override
    {
        ++shown;
        return 0;
    }
};

class BillFormTest : public DmTest
{
protected:
    // The base set-up and connect() come first because the inserts at the end need an open
    // connection. User, number formats and hooks are globals, so they get fixed values for every
    // test.
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        strUserCode = QStringLiteral("admin");
        strUserName = QStringLiteral("张三");
        CountSet = QStringLiteral("0.");
        PriceSet = QStringLiteral("0.00");
        MoneySet = QStringLiteral("0.00");
        // Starts from empty hooks, so a picker or printer set by an earlier test cannot be called
        // in this one.
        BillHooks() = BillEditorHooks();
        wireAudits();
        addGoods(QStringLiteral("G1"), QStringLiteral("6901"), "5", "9", true);
        addGoods(QStringLiteral("G2"), QStringLiteral("6902"), "3.3", "4.4", true);
        // G3 is the one goods stored with SPSTATE false; G1 and G2 are stored with true.
        addGoods(QStringLiteral("G3"), QStringLiteral("6903"), "1", "2", false);
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
    }

    void TearDown() override
    {
        // Hooks and audit registries live outside the fixture object, so they are emptied here
        // before the base class takes down its part.
        BillHooks() = BillEditorHooks();
        bills::ClearBillRegistries();
        DmTest::TearDown();
    }

    void addGoods(const QString &code, const QString &sn, const char *in, const char *out, bool on)
    {
        // Name and note are derived from the code, G1 giving 品名G1 and 备注G1. line() builds the same
        // name, so a line's text agrees with the goods record.
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE,"
                            " SPNOTE) VALUES (:c, :n, :s, :i, :o, :st, :nt)"),
             {{"c", code}, {"n", QStringLiteral("品名") + code}, {"s", sn},
              {"i", db::Decimal4::fromString(QString::fromLatin1(in))},
              {"o", db::Decimal4::fromString(QString::fromLatin1(out))}, {"st", on},
              {"nt", QStringLiteral("备注") + code}});
    }

    // A new editor in add mode with warehouse, type and two lines filled in.
    std::unique_ptr<TinyRkBill> newBill(int rows = 200, bool stockTip = false)
    {
        // Only the head is filled; a test adds its goods with line(). The warehouse is the one
        // SetUp() inserts, and its text is what lets CheckHeadInput() pass.
        auto e = std::make_unique<TinyRkBill>(rows, stockTip);
        e->AddRecord();
        e->cbbStock->setCurrentText(QStringLiteral("主仓"));
        e->edtInOutType->setText(QStringLiteral("赠品入库"));
        // One field carries code and name together; the constructor binds it to both CUSCODE and
        // CUSNAME.
        e->Head().edtCustom->setText(QStringLiteral("C1)客户一"));
        e->edtEmp->setText(QStringLiteral("李四"));
        return e;
    }

    int count(const QString &sql, const std::vector<std::pair<QString, db::Value>> &p = {})
    {
        // Narrowed to int so that results compare directly with plain literals; the row counts of
        // a test stay far below the limit.
        return int(scalar(sql, p).asInt());
    }
    db::Decimal4 dec(const char *t) { return db::Decimal4::fromString(QString::fromLatin1(t)); }
};
