// The boxes that change only by a pick, in the real windows: a save refuses, naming the box as
// the window labels it, a partner, handler or lookup text that no pick put there, and stores
// nothing; what the window put there (a pick, a loaded bill) is saved. The delivery whose empty
// customer box got an input method's "张三" is refused as a delivery without a customer. The
// warehouse list's "==新增仓库==" closed without a warehouse keeps the warehouse shown before, and
// the bill-of-materials list's 使用状态 filter changes by a pick of its list only.
#include "WiredWindowsTest.h"
#include "support/CellTyping.h"
#include "support/ListHands.h"

#include "core/BillGoodsLines.h"
#include "core/Globals.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "finance/FinanceEntry.h"
#include "production/Unit_BOM.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

using bills::BillKindId;

const QString kHand = QStringLiteral("张三");

class PickedBoxSaveTest : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        SaveAndSh = 1;   // a saved bill is audited at once
        SavedPopPrint = 0;
        iStockTip = 0;
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPOUTPRICE, SPSTATE) VALUES ('G1', '品名G1', 20, TRUE)"));
        exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('主仓', 'G1', '品名G1', 10, 5)"));
        // A picker the refusals open is closed without a choice.
        BillHooks().selectPartner = [] { return std::optional<PartnerChoice>(); };
        BillHooks().selectEmployee = [] { return std::optional<QString>(); };
        QObject::connect(&m_pickers, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        m_pickers.start(20);
    }

    // A line of G1: 1 at 20.00, as the goods picker leaves it.
    static void addLine(TfrmBaseBillForm &bill)
    {
        const db::Decimal4 one = db::Decimal4::fromString(QStringLiteral("1"));
        const db::Decimal4 price = db::Decimal4::fromString(QStringLiteral("20"));
        bill.Goods().WriteLineValues(1, {{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                                         {QStringLiteral("SPNAME"), QStringLiteral("品名G1")},
                                         {QStringLiteral("SPPRICE"), price},
                                         {QStringLiteral("SPQTY"), one},
                                         {QStringLiteral("JK"), one},
                                         {QStringLiteral("JKPRICE"), price},
                                         {QStringLiteral("SPMONEY"), price}});
        bill.RecalcTotals();
    }

    static QPushButton *saveButton(QWidget *w)
    {
        if (auto *b = w->findChild<QPushButton *>(QStringLiteral("btnSave")))
            return b;
        return nullptr;
    }
    static void save(QWidget *w)
    {
        if (auto *bill = qobject_cast<TfrmBaseBillForm *>(w))
            bill->btnSave->click();
        else
            saveButton(w)->click();
        QCoreApplication::processEvents();
    }

    QTimer m_pickers;

    int stored(BillKindId kind)
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + bills::KindOf(kind).headTable).asInt());
    }
};

// Text that reached the box past its guard, as it would from an input method that does not ask
// whether the box takes one: delivered to the box's own handler.
void handText(QLineEdit *box, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    static_cast<QObject *>(box)->event(&commit);
}

} // namespace

TEST_F(PickedBoxSaveTest, ASaveRefusesAPartnerHandlerOrLookupTextNoPickPutThereNamingTheBox)
{
    struct Row
    {
        BillKindId kind;
        const char *box;
        const char *label;   // as the window shows it
    };
    const Row rows[] = {
        {BillKindId::XS, "edtCustom", "客户名称"},  {BillKindId::XS, "edtEmp", "经  手  人"},
        {BillKindId::XS, "edtMoneyType", "结算方式"}, {BillKindId::XS, "edtShType", "送货方式"},
        {BillKindId::XS, "edtCarNo", "送货车号"},   {BillKindId::JH, "edtCustom", "供应商"},
        {BillKindId::RK, "edtInOutType", "入库类型"}, {BillKindId::LR, "edtDept", "领料部门"},
        {BillKindId::LR, "edtLRMan", "领料人"},     {BillKindId::ZZ, "edtSpCode", "产品编码"},
        {BillKindId::SK, "edtCustomName", "客户名称"}, {BillKindId::RS, "edtCustom", "往来单位"},
        {BillKindId::RS, "edtMan", "经手人"},       {BillKindId::YS, "edtCustom", "往来单位"},
        {BillKindId::SZ, "edtMan", "经手人"},
    };
    for (const Row &row : rows) {
        const bills::BillKind &k = bills::KindOf(row.kind);
        SCOPED_TRACE(k.editorForm.toStdString() + "/" + row.box);
        const auto w = openNewEntry(row.kind);
        // The handler as a pick leaves it, and a partner picked where the row's box is the partner.
        auto *bill = qobject_cast<TfrmBaseBillForm *>(w.get());
        if (bill && QLatin1String(row.box) != QLatin1String("edtEmp"))
            bill->edtEmp->setText(QStringLiteral("李四"));
        auto *box = w->findChild<QLineEdit *>(QLatin1String(row.box));
        ASSERT_NE(box, nullptr);
        if (QLatin1String(row.box).startsWith(QLatin1String("edtCustom")))
            box->setText(QStringLiteral("C1)客户一"));
        const QString shown = box->text() + kHand;
        handText(box, kHand);
        ASSERT_EQ(box->text(), shown);

        msgs->clear();
        save(w.get());
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("【%1】的内容“%2”不是选择的，请重新选择。")
                                                 .arg(QString::fromUtf8(row.label), shown)});
        EXPECT_EQ(stored(row.kind), 0);
        EXPECT_EQ(QApplication::focusWidget(), box);
        w->close();
    }
}

TEST_F(PickedBoxSaveTest, WhatAPickOrALoadedBillPutThereIsSaved)
{
    // A delivery whose customer was picked, stored, and loaded again for edit.
    const auto w = openNewEntry(BillKindId::XS);
    auto *bill = static_cast<TfrmBaseBillForm *>(w.get());
    BillHooks().selectPartner = [] { return std::optional<PartnerChoice>(PartnerChoice{"C1", "客户一", "", "", ""}); };
    bill->Head().edtCustomRightButtonClick();
    bill->edtEmp->setText(QStringLiteral("李四"));
    w->findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("主仓"));
    addLine(*bill);
    SaveAndSh = 2;   // asked whether to audit: not
    msgs->setDefaultAnswer(false);
    save(w.get());
    ASSERT_EQ(stored(BillKindId::XS), 1) << msgs->texts().join(QLatin1Char('|')).toStdString();
    const QString code = scalar(QStringLiteral("SELECT BILLCODE FROM BUSBILL")).asString().trimmed();
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRIM(CUSCODE) || '/' || TRIM(CUSNAME) FROM BUSBILL")).asString(),
              QStringLiteral("C1/客户一"));
    w->close();

    // Loaded for edit, the partner shown is the loaded bill's, and the edit saves.
    std::unique_ptr<QWidget> again(EditorWindowFactory(BillKindId::XS)());
    auto *edit = static_cast<TfrmBaseBillForm *>(again.get());
    QString shown, partner;
    msgs->clear();
    QTimer::singleShot(0, edit, [&] {
        shown = edit->Head().edtCustom->text();
        partner = edit->Head().PartnerCode();
        edit->edtNote->setText(QStringLiteral("改过"));
        edit->btnSave->click();
        edit->close();
    });
    edit->EditRecord(code);
    EXPECT_EQ(shown, QStringLiteral("C1)客户一"));
    EXPECT_EQ(partner, QStringLiteral("C1"));
    EXPECT_FALSE(msgs->texts().join(QLatin1Char('|')).contains(QStringLiteral("不是选择的")))
        << msgs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRIM(CUSCODE) || '/' || TRIM(BILLNOTE) FROM BUSBILL")).asString(),
              QStringLiteral("C1/改过"));
}

// The delivery of the fault: handler, warehouse and a line of 20.00, the customer box empty and
// focused, an input method's preedit and "张三" sent to it. Nothing is stored, audited or moved.
TEST_F(PickedBoxSaveTest, ADeliveryWhoseEmptyCustomerBoxGotAnInputMethodsTextIsNotSaved)
{
    const auto w = openNewEntry(BillKindId::XS);
    auto *bill = static_cast<TfrmBaseBillForm *>(w.get());
    bill->edtEmp->setText(QStringLiteral("李四"));
    w->findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("主仓"));
    addLine(*bill);
    QLineEdit *customer = bill->Head().edtCustom;
    lztest::Click(customer, customer->rect().center());
    ASSERT_EQ(QGuiApplication::focusObject(), customer);
    QInputMethodEvent preedit(QStringLiteral("zhang san"), {});
    QApplication::sendEvent(customer, &preedit);
    lztest::CommitText(kHand);
    EXPECT_EQ(customer->text(), QString());

    msgs->clear();
    save(w.get());
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择客户。")});
    EXPECT_EQ(stored(BillKindId::XS), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM STOCKINFO WHERE SPCODE='G1'")).asDecimal(),
              db::Decimal4::fromString(QStringLiteral("10")));
}

// "==新增仓库==" picked from the head's warehouse list and its dialog closed without a warehouse:
// the warehouse shown before stays, and is what the bill stores.
TEST_F(PickedBoxSaveTest, NewWarehouseClosedWithoutOneKeepsTheWarehouseBefore)
{
    int dialogs = 0;
    BillHooks().addWarehouse = [&] { ++dialogs; };
    const auto w = openNewEntry(BillKindId::XS);
    auto *ck = w->findChild<QComboBox *>(QStringLiteral("cbbStock"));
    lztest::OpenList(ck, lztest::Open::Arrow);
    lztest::PickItem(ck, QStringLiteral("主仓"), lztest::Pick::ClickItem);
    ASSERT_EQ(ck->currentText(), QStringLiteral("主仓"));
    lztest::OpenList(ck, lztest::Open::Arrow);
    lztest::PickItem(ck, QStringLiteral("==新增仓库=="), lztest::Pick::ClickItem);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ck->currentText(), QStringLiteral("主仓"));
    EXPECT_EQ(bills::ColumnValue(static_cast<TfrmBaseBillForm *>(w.get())->Head().HeadValues(), QStringLiteral("CKNAME"))
                  .asString(),
              QStringLiteral("主仓"));
}

// The state filter of the bill-of-materials list: typed keys and an input method's text change
// nothing (the list shows every bill still); a pick of 停用 filters.
TEST_F(PickedBoxSaveTest, TheBomStateFilterChangesByAPickOfItsListOnly)
{
    exec(QStringLiteral("INSERT INTO BOM (BILLCODE, SPCODE, SPNAME, BILLSTATE, ISSH) VALUES ('BOM.1', 'G1', '品名G1', TRUE, FALSE)"));
    std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmBOM"))());
    w->show();
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
    auto *list = static_cast<TfrmBOM *>(w.get());
    QComboBox *state = list->cbbState;
    state->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QGuiApplication::focusObject(), state);
    const int rows = list->DBGridMain->rowCount();
    ASSERT_EQ(rows, 1);
    lztest::PressKey(0, QStringLiteral("停"));
    lztest::PressKey(Qt::Key_Down);
    QInputMethodEvent preedit(QStringLiteral("ting"), {});
    QApplication::sendEvent(state, &preedit);
    lztest::CommitText(QStringLiteral("停用"));
    QCoreApplication::processEvents();
    EXPECT_EQ(state->currentText(), QStringLiteral("全部"));
    EXPECT_EQ(list->DBGridMain->rowCount(), 1);

    lztest::OpenList(state, lztest::Open::Arrow);
    lztest::PickItem(state, QStringLiteral("停用"), lztest::Pick::Keys);
    EXPECT_EQ(state->currentText(), QStringLiteral("停用"));
    EXPECT_EQ(list->DBGridMain->rowCount(), 0);
}
