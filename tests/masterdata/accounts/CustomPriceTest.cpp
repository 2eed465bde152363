// Customer prices: the price table follows the current partner (mouse or keyboard), save and
// delete act on the partner whose prices are on screen, a save stores only the prices that were
// set for that partner and is all or nothing, and refresh picks up new goods.
#include "AccountsFixture.h"

#include "masterdata/CustomPriceLogic.h"
#include "masterdata/Unit_CustomPrice.h"
#include "support/CellTyping.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using namespace masterdata;

namespace {

class CustomPriceTest : public AccountsTest
{
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        addGoods("G1", " 苹果 ", "10");
        addGoods("G2", "香蕉", "20.5");
        addGoods("G3", "梨", "30");
        addPartner("A", "甲商行");
        addPartner("B", "乙商行");
        storePrice("A", "G1", "8");
        storePrice("B", "g2", "18.25");   // stored codes are matched without regard to case
        storePrice("B", "GONE", "1");     // goods deleted since
    }

    // The prices on screen by goods code, as exact text.
    QStringList shown(const CustomPriceSheet &s) const
    {
        QStringList out;
        const db::MemTable &t = dm->fmCustomPrice;
        for (int r = 0; r < t.recordCount(); ++r)
            out << t.value(r, "SpCode").asString() + "=" + t.value(r, "CusPrice").asDecimal().toString() +
                       (s.IsSet(r) ? "*" : "");
        return out;
    }
    int rowOf(const QString &code) const
    {
        for (int r = 0; r < dm->fmCustomPrice.recordCount(); ++r)
            if (dm->fmCustomPrice.value(r, "SpCode").asString() == code)
                return r;
        return -1;
    }
    int customerRow(TfrmCustomPrice &w, const QString &code)
    {
        for (int r = 0; r < w.fdCustom->recordCount(); ++r)
            if (w.fdCustom->value(r, 0).asString() == code)
                return r;
        return -1;
    }
    // Types a price into the price grid's cell as an operator would: keys, then Enter.
    void typePrice(TfrmCustomPrice &w, int row, const QString &text)
    {
        QAbstractItemModel *m = w.DBGrid2->model();
        w.DBGrid2->setCurrentIndex(m->index(row, m->columnCount() - 1));
        w.DBGrid2->edit(w.DBGrid2->currentIndex());
        auto *ed = w.DBGrid2->findChild<QLineEdit *>("edtPrice");
        ASSERT_NE(ed, nullptr);
        ed->selectAll();
        for (QChar c : text) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(ed, &k);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(ed, &enter);
        // The view posts the price after the key, and frees the editor later.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(CustomPriceTest, SheetOverlaysOnePartnerAndSavesOnlyTheSetPrices)
{
    CustomPriceSheet s(dm->fmCustomPrice);
    s.LoadGoods(dm->fdCon);
    EXPECT_EQ(shown(s), QStringList({"G1=10", "G2=20.5", "G3=30"}));
    EXPECT_EQ(dm->fmCustomPrice.value(0, "SpName").asString(), "苹果");
    EXPECT_EQ(s.partner(), "");
    EXPECT_THROW(s.Save(dm->fdCon), InputError);

    // A's price for G1, then B: G1 is back at its preset price, G2 at B's price.
    s.LoadPartner(dm->fdCon, " A ", "甲商行");
    EXPECT_EQ(shown(s), QStringList({"G1=8*", "G2=20.5", "G3=30"}));
    s.LoadPartner(dm->fdCon, "B", "乙商行");
    EXPECT_EQ(shown(s), QStringList({"G1=10", "G2=18.25*", "G3=30"}));
    EXPECT_EQ(s.partner(), "B");
    EXPECT_EQ(s.partnerName(), "乙商行");

    s.SetPrice(rowOf("G3"), d("29.1234"));
    EXPECT_EQ(s.SetCount(), 2);
    EXPECT_EQ(s.Save(dm->fdCon), 2);
    // G1 was never priced for B: no row; the stored price of the deleted goods is left alone.
    EXPECT_EQ(storedPrice("B", "G1"), "");
    EXPECT_EQ(storedPrice("B", "G2"), "18.25");
    EXPECT_EQ(storedPrice("B", "G3"), "29.1234");
    EXPECT_EQ(storedPrice("B", "GONE"), "1");
    EXPECT_EQ(storedPrice("A", "G1"), "8");

    EXPECT_EQ(s.DeleteStored(dm->fdCon), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE WHERE CUSCODE='B'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE WHERE CUSCODE='A'"), 1);
    s.LoadPartner(dm->fdCon, "B", "乙商行");
    EXPECT_EQ(shown(s), QStringList({"G1=10", "G2=20.5", "G3=30"}));
}

TEST_F(CustomPriceTest, SaveIsAllOrNothing)
{
    CustomPriceSheet s(dm->fmCustomPrice);
    s.LoadPartner(dm->fdCon, "A", "甲商行");
    s.SetPrice(rowOf("G2"), db::Decimal4::fromInt(19));
    s.SetPrice(rowOf("G3"), db::Decimal4::fromInt(29));
    // A goods code the table cannot hold fails the last write.
    dm->fmCustomPrice.setValue(rowOf("G3"), "SpCode", QString(600, QLatin1Char('X')));
    EXPECT_THROW(s.Save(dm->fdCon), db::Error);
    EXPECT_EQ(storedPrice("A", "G2"), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE WHERE CUSCODE='A'"), 1);
}

TEST_F(CustomPriceTest, KeyboardMoveToAnotherCustomerThenSaveStoresThatCustomersPrices)
{
    TfrmCustomPrice w;
    w.resize(1200, 600);
    w.FormShow();
    const QStringList steps = progress->texts();
    const int first = steps.indexOf("正在载入客户信息...");
    ASSERT_GE(first, 0);
    EXPECT_EQ(steps.mid(first), QStringList({"正在载入客户信息...", "正在载入商品信息"}));
    ASSERT_EQ(w.fdCustom->recordCount(), 2);
    EXPECT_EQ(w.DBGrid1->columnTitle("CUSNAME"), "客户名称");
    QAbstractItemModel *m = w.DBGrid2->model();
    ASSERT_EQ(m->columnCount(), 8);
    EXPECT_EQ(m->headerData(7, Qt::Horizontal).toString(), "该客户销售价");
    EXPECT_EQ(m->headerData(6, Qt::Horizontal).toString(), "预设售价");
    EXPECT_FALSE(m->flags(m->index(0, 6)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 7)) & Qt::ItemIsEditable);
    EXPECT_EQ(m->index(0, 7).data().toString(), w.Sheet.partner() == "A" ? "8.00" : "10.00");

    // Down to the other partner with the keyboard: its prices are on screen.
    const int a = customerRow(w, "A");
    const int b = customerRow(w, "B");
    w.DBGrid1->setCurrentRow(a);
    EXPECT_EQ(w.Sheet.partner(), "A");
    w.DBGrid1->setFocus();
    QKeyEvent key(QEvent::KeyPress, b > a ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(w.DBGrid1, &key);
    ASSERT_EQ(w.DBGrid1->currentRow(), b);
    EXPECT_EQ(w.Sheet.partner(), "B");
    EXPECT_EQ(m->index(rowOf("G2"), 7).data().toString(), "18.25");
    EXPECT_EQ(m->index(rowOf("G1"), 7).data().toString(), "10.00");

    // Prices typed into the grid; Enter moves on to the next row's price.
    typePrice(w, rowOf("G1"), "9.5");
    EXPECT_EQ(w.DBGrid2->currentIndex().row(), rowOf("G1") + 1);
    // Letters dropped, the minus left is no price: refused by name, the price stays.
    msgs->clear();
    typePrice(w, rowOf("G3"), "abc-");
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第%1行【该客户销售价】的内容“-”不是有效的数字。").arg(rowOf("G3") + 1)});
    EXPECT_EQ(m->index(rowOf("G3"), 7).data().toString(), "30.00");
    EXPECT_FALSE(w.Sheet.IsSet(rowOf("G3")));
    msgs->clear();

    msgs->queueAnswers({true});
    w.btnSave->click();
    EXPECT_EQ(msgs->texts(), QStringList({"是否要保存客户【乙商行】的销售价格？", kPriceSaved}));
    EXPECT_EQ(storedPrice("B", "G1"), "9.5");
    EXPECT_EQ(storedPrice("B", "G2"), "18.25");
    EXPECT_EQ(storedPrice("B", "G3"), "");
    EXPECT_EQ(storedPrice("A", "G1"), "8");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE WHERE CUSCODE='A'"), 1);

    // "否" stores nothing.
    typePrice(w, rowOf("G3"), "31");
    msgs->queueAnswers({false});
    w.btnSave->click();
    EXPECT_EQ(storedPrice("B", "G3"), "");

    // A click on A (any change of the current row) shows A's prices; the edit for B is gone.
    w.DBGrid1->setCurrentRow(a);
    EXPECT_EQ(m->index(rowOf("G3"), 7).data().toString(), "30.00");
    EXPECT_EQ(m->index(rowOf("G1"), 7).data().toString(), "8.00");
}

// A comma or a minus typed or pasted into a price cell reaches the reader: a thousands separator
// is read, any other comma, a fifth decimal or a price below zero is refused naming the line, the
// cell keeping its price ("-5" is never stored as 5).
TEST_F(CustomPriceTest, ACommaTypedOrPastedIsReadOrRefusedNeverDropped)
{
    struct Case
    {
        QString text;
        QString shown;     // the cell afterwards
        QString refusal;   // the message, if any
    };
    const QString where = QStringLiteral("第%1行【该客户销售价】的内容");
    const std::vector<Case> cases = {
        {"1,234", "1234.00", ""},
        {"12,345.5", "12345.50", ""},
        {"1,5", "30.00", "“1,5”不是有效的数字。"},
        {"0,5", "30.00", "“0,5”不是有效的数字。"},
        {"12,50", "30.00", "“12,50”不是有效的数字。"},
        {"1.23456", "30.00", "“1.23456”超过四位小数"},
        {"-5", "30.00", "“-5”不能为负数。"},
    };
    for (const bool paste : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE((paste ? "paste " : "keys ") + c.text.toStdString());
            TfrmCustomPrice w;
            w.resize(1200, 600);
            w.FormShow();
            QAbstractItemModel *m = w.DBGrid2->model();
            const int row = rowOf("G3");
            msgs->clear();
            if (paste) {
                QGuiApplication::clipboard()->setText(c.text);
                w.DBGrid2->setCurrentIndex(m->index(row, m->columnCount() - 1));
                w.DBGrid2->edit(w.DBGrid2->currentIndex());
                auto *ed = w.DBGrid2->findChild<QLineEdit *>("edtPrice");
                ASSERT_NE(ed, nullptr);
                ed->selectAll();
                QKeyEvent v(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::sendEvent(ed, &v);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(ed, &enter);
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else {
                typePrice(w, row, c.text);
            }
            EXPECT_EQ(m->index(row, 7).data().toString(), c.shown);
            EXPECT_EQ(w.Sheet.IsSet(row), c.refusal.isEmpty());
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('|').toStdString();
            } else {
                ASSERT_EQ(msgs->texts().size(), 1);
                EXPECT_TRUE(msgs->last().msg.startsWith(where.arg(row + 1) + c.refusal))
                    << msgs->last().msg.toStdString();
            }
        }
    }
}

// A price typed with a Chinese input method while the chosen price cell's editor is closed (after
// Enter moved down to it, after Esc, right after a click on it) is stored as typed: "２" "５" is 25
// (5 was stored), "。" then 8 is 0.8 (8 was), "5 2" committed at once is 52 (nothing was).
TEST_F(CustomPriceTest, APriceTypedWhileTheCellsEditorIsClosedIsStoredAsTyped)
{
    TfrmCustomPrice w;
    w.resize(1200, 600);
    w.show();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    QAbstractItemModel *m = w.DBGrid2->model();
    const int row = rowOf("G3");
    const QModelIndex price = m->index(row, 7), above = m->index(row - 1, 7);
    enum Before { Enter, Esc, Click };
    // Leaves the price cell of G3 current with its editor closed, as the operator does.
    auto leave = [&](Before before) {
        lztest::ClickCell(w.DBGrid2, before == Enter ? above : price);
        lztest::PressKey(Qt::Key_F2);
        lztest::PressKey(before == Enter ? Qt::Key_Return : Qt::Key_Escape);
        QCoreApplication::processEvents();   // the view closes the editor once the key is done
        if (before == Click)
            lztest::ClickCell(w.DBGrid2, price);
        ASSERT_EQ(w.DBGrid2->currentIndex(), price);
        ASSERT_EQ(QGuiApplication::focusObject(), w.DBGrid2) << "the cell's editor is closed";
    };
    struct Case
    {
        Before before;
        QStringList commits;   // a key for a plain digit
        const char *stored;
    };
    const Case cases[] = {
        {Enter, {"２", "５"}, "25"}, {Esc, {"。", "8"}, "0.8"}, {Click, {"5 2"}, "52"},
        {Click, {"１", "２"}, "12"}, {Enter, {"。", "8"}, "0.8"}, {Esc, {"２５"}, "25"},
    };
    const char *const before[] = {"after Enter", "after Esc", "after a click"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commits.join(" + ").toStdString() + " " + before[c.before]);
        leave(c.before);
        lztest::Type(c.commits);
        lztest::PressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        msgs->clear();
        msgs->queueAnswers({true});
        w.btnSave->click();
        EXPECT_EQ(msgs->last().msg, kPriceSaved);
        EXPECT_EQ(storedPrice(w.Sheet.partner(), "G3"), QString::fromLatin1(c.stored));
    }
}

TEST_F(CustomPriceTest, DeleteShowsThePresetPricesAndRefreshKeepsThePartnerAndAddsGoods)
{
    TfrmCustomPrice w;
    w.FormShow();
    w.DBGrid1->setCurrentRow(customerRow(w, "B"));
    QAbstractItemModel *m = w.DBGrid2->model();

    msgs->queueAnswers({false});
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "是否要删除当前客户 乙商行 的销售价格？");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE WHERE CUSCODE='B'"), 2);
    msgs->clear();
    w.btnDel->click();
    EXPECT_EQ(msgs->texts(), QStringList({"是否要删除当前客户 乙商行 的销售价格？", kPriceDeleted}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE WHERE CUSCODE='B'"), 0);
    EXPECT_EQ(m->index(rowOf("G2"), 7).data().toString(), "20.50");

    addGoods("G4", "桃", "4");
    addPartner("C", "丙商行");
    storePrice("B", "G4", "3.5");
    w.btnRefresh->click();
    EXPECT_EQ(w.fdCustom->recordCount(), 3);
    EXPECT_EQ(w.Sheet.partner(), "B");
    EXPECT_EQ(w.DBGrid1->currentRow(), customerRow(w, "B"));
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->index(rowOf("G4"), 7).data().toString(), "3.50");
}

TEST_F(CustomPriceTest, NothingToActOnIsSaidPlainly)
{
    exec("DELETE FROM CUSTOMPRICE");
    exec("DELETE FROM ZLCUSTOM");
    TfrmCustomPrice w;
    w.FormShow();
    EXPECT_EQ(w.DBGrid2->model()->rowCount(), 3);   // the goods at their preset prices
    EXPECT_EQ(w.Sheet.partner(), "");
    w.btnSave->click();
    w.btnDel->click();
    EXPECT_EQ(msgs->texts(), QStringList({kPriceNoData, kPriceNoData}));
    EXPECT_EQ(msgs->last().title, "友情提示");

    // Closing empties the price table and gives up the partners' query.
    w.FormClose();
    EXPECT_EQ(dm->fmCustomPrice.recordCount(), 0);
    EXPECT_FALSE(w.fdCustom->isOpen());
}

} // namespace
