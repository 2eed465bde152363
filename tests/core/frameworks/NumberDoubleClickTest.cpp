// A double-click on a number chooses all of it, so what is typed next replaces the whole value:
// in the number cells of the label window and of the customer price grid, after a click on the
// cell and a pause (the cell's editor open or closed by then), and in a dialog's number box.
// "25" typed over 26.25 is 25, as shown and as stored, not 25.25.
#include "WiredWindowsTest.h"
#include "support/CellTyping.h"
#include "support/LabelWindow.h"
#include "support/MouseHands.h"

#include "finance/Unit_SZBill.h"
#include "masterdata/Unit_CustomPrice.h"
#include "shell/Unit_PrintBarCode.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace {

class NumberDoubleClickTest : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPOUTPRICE, SPSTATE) "
                            "VALUES ('G1', '品名G1', '6901234567892', 26.25, TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('C1', '客户一', TRUE)"));
    }

    static void showActive(QWidget *w)
    {
        w->resize(1200, 600);
        w->show();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
    }

    // The price cell holding 26.25, the cell or another one chosen before (its editor closed),
    // then a click on the cell, a pause, a double-click on it, "25" typed and Enter.
    static void doubleClickAndType(QAbstractItemView *grid, const QModelIndex &price, bool chosenBefore)
    {
        grid->model()->setData(price, QStringLiteral("26.25"));
        ASSERT_EQ(price.data(Qt::EditRole).toString(), QStringLiteral("26.25"));
        lztest::ClickCell(grid, chosenBefore ? price : price.siblingAtColumn(0));
        if (grid->indexWidget(grid->currentIndex()))
            lztest::PressKey(Qt::Key_Escape);
        QCoreApplication::processEvents();
        lztest::ClickCell(grid, price);
        lztest::PauseAfterClick();
        lztest::DoubleClickCell(grid, price);
        lztest::Type({QStringLiteral("2"), QStringLiteral("5")});
        lztest::PressKey(Qt::Key_Return, QStringLiteral("\r"));
        QCoreApplication::processEvents();
    }
};

const char *chosenBefore(bool chosen)
{
    return chosen ? "the price's cell chosen before" : "another cell chosen before";
}

} // namespace

// The label window opens a cell's editor at a click; its 送货单价 is what the labels print.
TEST_F(NumberDoubleClickTest, InTheLabelWindowsPriceCell)
{
    TfrmPrintBarCode labels;
    lztest::AddLabelGoods(labels);
    showActive(&labels);
    QAbstractItemModel *m = labels.DBGrid->model();
    ASSERT_EQ(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("送货单价"));
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosenBefore(chosen));
        doubleClickAndType(labels.DBGrid, m->index(0, 7), chosen);
        EXPECT_EQ(m->index(0, 7).data(Qt::EditRole).toString(), QStringLiteral("25"));
    }
}

// The customer price grid opens a cell's editor a double-click's time after a click on the chosen
// cell, or at once for a double-click; the price is stored with 保存.
TEST_F(NumberDoubleClickTest, InTheCustomerPriceGrid)
{
    TfrmCustomPrice w;
    showActive(&w);
    QAbstractItemModel *m = w.DBGrid2->model();
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosenBefore(chosen));
        doubleClickAndType(w.DBGrid2, m->index(0, m->columnCount() - 1), chosen);
        msgs->clear();
        msgs->queueAnswers({true});
        w.btnSave->click();
        EXPECT_EQ(scalar(QStringLiteral("SELECT SALEPRICE FROM CUSTOMPRICE WHERE CUSCODE='C1' AND SPCODE='G1'"))
                      .asDecimal()
                      .toString(),
                  QStringLiteral("25"))
            << msgs->texts().join('|').toStdString();
    }
}

// The 收支金额 of the daily income and expense entry, a number box of a dialog.
TEST_F(NumberDoubleClickTest, InADialogsNumberBox)
{
    TfrmSZBill entry;
    showActive(&entry);
    auto *money = entry.findChild<QLineEdit *>(QStringLiteral("edtMoney"));
    ASSERT_NE(money, nullptr);
    money->setText(QStringLiteral("26.25"));
    QPoint at;
    ASSERT_TRUE(lztest::CaretPoint(money, 1, at));   // between the 2 and the 6
    lztest::DoubleClick(money, at);
    lztest::Type({QStringLiteral("2"), QStringLiteral("5")});
    EXPECT_EQ(money->text(), QStringLiteral("25"));
}
