// The six purchasing and sales editors through their windows, as tables over the kinds where they
// behave alike: what a bill stores and shows again (a discount stays the factor typed, amounts
// follow the displayed prices), numbers typed into the grid, the editor's audit, printing, line
// delete and view mode, the audit command under the operator's rights, and what differs between
// them (the shortage question, the partner first, the recent prices, the "更多" commands). Each
// editor is pictured at 1366 x 768 with two lines, and shows long names and barcodes whole there.
#include "TradeEditorFixture.h"

#include "core/BillKindWindows.h"
#include "core/Rights.h"
#include "core/rules/PrintKinds.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/StringGrid.h"
#include "shell/Unit_BillReport.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QToolButton>
#include <stdexcept>

using namespace trade;

namespace {

// Gives the short code of a kind as bills::KindOf holds it. The tests use it both to label a
// failing round and to build the expected entries of picks and audits, which start with the same
// code.
QString kindName(BillKindId k)
{
    return bills::KindOf(k).code;
}

} // namespace

// Runs one bill of each kind through the whole cycle: pick two goods, type figures, save without
// audit, read the tables back, reopen, change a note and save again. The second save must leave
// the figures as the first one stored them, so a value that is recomputed wrongly on loading shows
// up here.
TEST_F(TradeEditorTest, EachEditorStoresWhatItShowsAndShowsItAgain)
{
    // The stock cost of 6.25 differs on purpose from G1's purchase price of 5 in the goods table.
    // The expected SPINPRICE of 6.2500 and SPINMONEY of 18.7500 (6.25 x 3) therefore prove that
    // the cost comes from the warehouse row and not from the goods record.
    setStock(QStringLiteral("主仓"), "G1", "10", "6.25");
    struct Case
    {
        BillKindId kind;
        const char *window, *title;
        const char *caption;   // the window's caption of a new bill; null: not checked
        const char *codeHead;
        const char *line1;   // SPPRICE|SPQTY|JK|JKPRICE|SPMONEY|SPINPRICE|SPINMONEY of the first line
        const char *money;   // BILLMONEY|YHMONEY|YSMONEY
    };
    // The totals follow from G2's own price, because only its quantity is typed. Purchase kinds
    // take 3.3, so 2.5 x 3.3 = 8.25 and 24 + 8.25 = 32.25; sales kinds take 4.4, so 24 + 11 = 35.
    // The two returns have no discount, so their first line counts 30 and they reach 38.25 and 41.
    const Case cases[] = {
        {BillKindId::JH, "frmCKJHBill", "采购进货单", "新建采购进货单", "JH.",
         "10.0000|3.0000|0.8000|8.0000|24.0000|6.2500|18.7500", "32.2500|0.0000|32.2500"},
        {BillKindId::TH, "frmCKTHBill", "采购退货单", "新建采购退货单", "TH.",
         "10.0000|3.0000|1.0000|10.0000|30.0000|0.0000|0.0000", "38.2500|0.0000|38.2500"},
        {BillKindId::JD, "frmCKJHDBill", "采购订货单", "新建采购订单", "JD.",
         "10.0000|3.0000|0.8000|8.0000|24.0000|6.2500|18.7500", "32.2500|0.0000|32.2500"},
        {BillKindId::XS, "frmSXCHBill", "销售送货单", "新建销售送货单", "XS.",
         "10.0000|3.0000|0.8000|8.0000|24.0000|6.2500|18.7500", "35.0000|0.0000|35.0000"},
        {BillKindId::XT, "frmSXTHBill", "销售退货单", "新建销售退货单", "XT.",
         "10.0000|3.0000|1.0000|10.0000|30.0000|0.0000|0.0000", "41.0000|0.0000|41.0000"},
        // A customer order's lines carry the warehouse's average cost, as a purchase order's do.
        {BillKindId::XD, "frmSXCHDBill", "客户订货单", "新建客户订单", "XD.",
         "10.0000|3.0000|0.8000|8.0000|24.0000|6.2500|18.7500", "35.0000|0.0000|35.0000"},
    };
    // The columns are joined by the database into one string, so a single comparison covers the
    // whole line. The order must match the line1 strings of the table above.
    const QString lineCols = QStringLiteral("SPPRICE || '|' || SPQTY || '|' || JK || '|' || JKPRICE || '|' || SPMONEY"
                                            " || '|' || SPINPRICE || '|' || SPINMONEY");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // Messages and picker calls pile up in the fixture over the rounds of the loop. Without
        // clearing both here, the exact list comparisons below would also see the entries of the
        // kinds before.
        msgs->clear();
        picks.clear();
        auto e = newBill(c.kind);
        EXPECT_EQ(e->objectName(), QLatin1String(c.window));
        EXPECT_EQ(e->lbTitle->text(), QString::fromUtf8(c.title));
        if (c.caption) {
            EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.caption));
        }
        EXPECT_TRUE(e->edtCode->text().startsWith(QLatin1String(c.codeHead)));
        // Whether a kind has a discount is read from its grid and not from a list of kinds. The
        // two returns have no JK column, so for them the typed factor is skipped and the amount is
        // expected as 10 x 3 = 30.
        const bool discount = has(*e, "JK");
        // Entered at 1366 x 768, as the operator has it.
        e->show();
        e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
        QCoreApplication::processEvents();
        // The stub picker answers with the codes in wanted and notes each call in picks as kind
        // and warehouse. This must be set before the click, and the check after it shows that the
        // picker was asked for the warehouse chosen in the head.
        wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
        e->Goods().btnSelectSPClick();
        EXPECT_EQ(picks, QStringList{kindName(c.kind) + QStringLiteral("|主仓")});
        ASSERT_EQ(e->strGrid->cell(1, 2), QStringLiteral("G2"));

        // 10 x 0.8 x 3: 8.00 after the discount, 24.00 in all, and the factor reads 0.8.
        type(*e, "SPPRICE", 1, QStringLiteral("10"));
        type(*e, "SPQTY", 1, QStringLiteral("3"));
        if (discount) {
            type(*e, "JK", 1, QStringLiteral("0.8"));
            EXPECT_EQ(shownIn(*e, "JK", 1), QStringLiteral("0.8"));
            EXPECT_EQ(shownIn(*e, "JKPRICE", 1), QStringLiteral("8.00"));
            EXPECT_EQ(shownIn(*e, "SPMONEY", 1), QStringLiteral("24.00"));
        } else {
            EXPECT_EQ(shownIn(*e, "SPMONEY", 1), QStringLiteral("30.00"));
        }
        // A fractional quantity stays what was typed behind the mask "0.".
        type(*e, "SPQTY", 2, QStringLiteral("2.5"));
        // num reads the exact number behind the cell, while shownIn would read the text after the
        // display mask. A quantity rounded by its mask would pass unseen if only the text were
        // compared.
        EXPECT_EQ(num(*e, "SPQTY", 2), D("2.5"));

        // The figures of a line are in view without scrolling.
        for (const char *f : {"SPQTY", "JK", "JKPRICE", "SPMONEY"}) {
            // ColumnOfField gives -1 for a field the grid does not have, and a cell rectangle
            // asked for column -1 would say nothing about the layout. The returns therefore skip
            // JK and JKPRICE.
            if (!has(*e, f))
                continue;
            const QRect r = e->strGrid->cellRect(col(*e, f), 1);
            EXPECT_FALSE(r.isEmpty()) << f;
            EXPECT_TRUE(e->strGrid->viewport()->rect().contains(r)) << f;
        }
        EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("editor-") + e->objectName()).isEmpty());

        // The second argument is the answer to the question whether to audit. With false the bill
        // stays a draft, which the stored ISSH of N confirms below, and the code returned is the
        // key for reading the rows back.
        const QString code = save(*e, false);
        EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
        EXPECT_EQ(head(c.kind, code, QStringLiteral("BILLMONEY || '|' || YHMONEY || '|' || YSMONEY")),
                  QLatin1String(c.money));
        // BILLQTY is the sum of both lines, 3 + 2.5 = 5.5. The partner field holds text such as
        // "C1)客户一", and the part before the bracket is what must arrive in CUSCODE.
        EXPECT_EQ(head(c.kind, code, QStringLiteral("BILLQTY || '|' || CKNAME || '|' || CUSCODE || '|' || BILLMAN")),
                  QStringLiteral("5.5000|主仓|") + partnerOf(c.kind).section(QLatin1Char(')'), 0, 0) +
                      QStringLiteral("|李四"));
        // ISOVER is tested for null first and would then read "?". The expected "NN" thus demands
        // a stored false, not merely a value that is not true.
        EXPECT_EQ(head(c.kind, code, QStringLiteral("CASE WHEN ISOVER IS NULL THEN '?' WHEN ISOVER THEN 'Y' ELSE 'N' END"
                                                    " || IIF(ISSH, 'Y', 'N')")),
                  QStringLiteral("NN"));
        // Nothing settled yet, nothing received or delivered yet.
        EXPECT_EQ(head(c.kind, code, IsOrder(c.kind) ? QStringLiteral("BILLDHQTY || ''") : QStringLiteral("GETEDMONEY || ''")),
                  QStringLiteral("0.0000"));
        // lines joins the rows with "/", so section 0 is the first line. The second line is
        // covered through the totals of the head.
        EXPECT_EQ(lines(c.kind, code, lineCols).section(QLatin1Char('/'), 0, 0), QLatin1String(c.line1));

        // Reopened and edited elsewhere, the line keeps its factor and its amount.
        auto again = make(c.kind);
        // The count of modal runs is expected to be 1 in every round, so it belongs to the editor
        // made last and does not add up over the loop. The assertion stops the test if the stored
        // bill did not open, as the cells read next would then mean nothing.
        again->EditRecord(code);
        ASSERT_EQ(*shown, 1);
        EXPECT_EQ(num(*again, "SPQTY", 2), D("2.5"));
        if (discount) {
            EXPECT_EQ(shownIn(*again, "JK", 1), QStringLiteral("0.8"));
        }
        // Only the note is changed. Typing in a column that has no part in the figures must not
        // start a calculation that alters price, factor or amount, neither on the screen nor in
        // the second save.
        type(*again, "SPNOTE", 1, QStringLiteral("改过"));
        EXPECT_EQ(shownIn(*again, "SPMONEY", 1), discount ? QStringLiteral("24.00") : QStringLiteral("30.00"));
        save(*again, false);
        EXPECT_EQ(lines(c.kind, code, lineCols + QStringLiteral(" || '|' || SPNOTE")).section(QLatin1Char('/'), 0, 0),
                  QLatin1String(c.line1) + QStringLiteral("|改过"));
        EXPECT_EQ(head(c.kind, code, QStringLiteral("BILLMONEY || '|' || YHMONEY || '|' || YSMONEY")),
                  QLatin1String(c.money));
    }
}

// Checks two sides of typing into the grid: an amount that gives the price back, and text that
// cannot be read as a number. The second must be reported, must stop the save and must leave the
// sums alone.
TEST_F(TradeEditorTest, AnAmountTypedGivesThePriceAndTextThatIsNoNumberIsTold)
{
    for (BillKindId kind : TradeKinds()) {
        SCOPED_TRACE(kindName(kind).toStdString());
        auto e = newBill(kind);
        wanted = {QStringLiteral("G1")};
        e->Goods().btnSelectSPClick();
        // Amount 50 over a quantity of 4: 12.50 a piece (after a discount of 1, and before it). A
        // purchase order's amount is never typed.
        type(*e, "SPQTY", 1, QStringLiteral("4"));
        if (kind == BillKindId::JD) {
            // Here the amount comes from the quantity and the purchase price, 4 x 5 = 20, so the
            // checks of refused input below still have a non-zero amount to compare with.
            EXPECT_FALSE(e->strGrid->columnEditable(col(*e, "SPMONEY")));
        } else {
            type(*e, "SPMONEY", 1, QStringLiteral("50"));
            EXPECT_EQ(shownIn(*e, "SPPRICE", 1), QStringLiteral("12.50"));
            if (has(*e, "JKPRICE")) {
                EXPECT_EQ(shownIn(*e, "JKPRICE", 1), QStringLiteral("12.50"));
            }
            EXPECT_EQ(num(*e, "SPMONEY", 1), D("50"));
            EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("50.00"));
        }

        // Refused figures change nothing else: the line's amount and the foot keep what they showed.
        const QString amountShown = shownIn(*e, "SPMONEY", 1);
        const QString footShown = e->Head().edtSumMoney->text();
        // Guards the comparisons that follow. If the amount were already 0.00, a refused entry
        // that wiped the line to zero would look the same as one that left it untouched.
        EXPECT_NE(amountShown, QStringLiteral("0.00"));
        msgs->clear();
        type(*e, "SPQTY", 1, QStringLiteral("-"));
        type(*e, "SPPRICE", 1, QStringLiteral("1.2.3"));
        EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("第1行【数量】的内容“-”不是有效的数字。"),
                                              QStringLiteral("第1行【单价】的内容“1.2.3”不是有效的数字。")}));
        EXPECT_EQ(shownIn(*e, "SPMONEY", 1), amountShown);
        EXPECT_EQ(e->Head().edtSumMoney->text(), footShown);
        msgs->clear();
        // The refused price text is still in its cell, so the save flow reports it again and ends
        // as Invalid. One message is expected, the one for the price, and the foot must still show
        // the sum from before the refused entries.
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【单价】的内容“1.2.3”不是有效的数字。")});
        EXPECT_EQ(e->Head().edtSumMoney->text(), footShown);
        // Nothing may have been written by the refused save. No round of this test saves a bill
        // successfully, so the count is zero even where two kinds keep their heads in the same
        // table.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + bills::KindOf(kind).headTable), 0);
    }
}

// What a line shows is what it stores, prints and settles: derived figures at their formats (12.34 at
// 0.333 gives 4.11 and seven of them 28.77; an eighth shows and stores 0.13), a typed amount kept with
// its price derived (10 over 3: 3.33), a fractional quantity shown under the mask "0.", the total
// the sum of what the lines show. A receipt of the amount shown settles the delivery.
TEST_F(TradeEditorTest, ALineShowsStoresPrintsAndSettlesTheSameFigures)
{
    // C1 is the code that newBill puts into the partner field and that the receipt below names; B1
    // is the receipt's account. Both start with zero balances and are there before any bill is
    // audited.
    exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('C1', '客户一', TRUE, 0, 0)"));
    exec(QStringLiteral("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, INPUTDATE) "
                        "VALUES ('B1', '现金', TRUE, 0, 0, '2024-01-01 08:00:00')"));
    auto e = newBill(BillKindId::XS);
    e->show();
    e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
    wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
    e->Goods().btnSelectSPClick();
    // Two more picks are made with the cursor on rows 3 and 4, which gives the lines G1, G2, G1,
    // G2. The same goods thus stand on several lines with different figures, and the assertion
    // after the loop makes sure that row 4 exists before it is typed into.
    for (int row : {3, 4}) {
        e->strGrid->setCurrentCell(1, row);
        wanted = {row == 3 ? QStringLiteral("G1") : QStringLiteral("G2")};
        e->Goods().btnSelectSPClick();
    }
    ASSERT_EQ(e->strGrid->cell(1, 4), QStringLiteral("G2"));
    // The rounding order matters on this line. 12.34 x 0.333 is 4.10922, shown as 4.11, and 7 x
    // 4.11 = 28.77. Multiplying the unrounded price by 7 would give 28.76454 and so 28.76, an
    // amount that does not agree with the price printed beside it.
    type(*e, "SPPRICE", 1, QStringLiteral("12.34"));
    type(*e, "SPQTY", 1, QStringLiteral("7"));
    type(*e, "JK", 1, QStringLiteral("0.333"));
    type(*e, "SPPRICE", 2, QStringLiteral("0.125"));
    type(*e, "SPPRICE", 3, QStringLiteral("3"));
    type(*e, "SPQTY", 3, QStringLiteral("2.5"));
    // The quantity goes in before the amount, because the price is derived from both: 10 / 3 =
    // 3.33. Multiplied back, 3 x 3.33 is only 9.99, so the typed 10 survives only if the amount is
    // not calculated again.
    type(*e, "SPQTY", 4, QStringLiteral("3"));
    type(*e, "SPMONEY", 4, QStringLiteral("10"));
    // The cursor goes on: the typed amount stays.
    type(*e, "SPNOTE", 4, QStringLiteral("整数金额"));
    struct Shown
    {
        const char *field;
        int row;
        const char *text;
    };
    // This local array hides the fixture's member of the same name, so the counter of modal runs
    // cannot be read under that name in the rest of this test.
    const Shown shown[] = {
        {"JKPRICE", 1, "4.11"}, {"SPMONEY", 1, "28.77"}, {"JKPRICE", 2, "0.13"}, {"SPMONEY", 2, "0.13"},
        {"SPQTY", 3, "2.5"},    {"SPMONEY", 3, "7.50"},  {"SPPRICE", 4, "3.33"}, {"JKPRICE", 4, "3.33"},
        {"SPMONEY", 4, "10.00"}, {"JK", 1, "0.333"},
    };
    for (const Shown &c : shown)
        EXPECT_EQ(shownIn(*e, c.field, c.row), QLatin1String(c.text)) << c.field << " " << c.row;
    EXPECT_EQ(num(*e, "SPPRICE", 2), D("0.125"));   // typed, kept as typed
    // 7 + 1 + 2.5 + 3 = 13.5; the second line keeps the quantity of 1 it was picked with. The
    // money is 28.77 + 0.13 + 7.50 + 10.00 = 46.40, a sum of rounded amounts.
    EXPECT_EQ(e->Head().edtSumQty->text(), QStringLiteral("13.5"));
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("46.40"));
    EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("46.40"));
    EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("editor-figures-as-stored")).isEmpty());

    const QString code = save(*e, false);
    const QString lineCols = QStringLiteral("SPPRICE || '|' || SPQTY || '|' || JK || '|' || JKPRICE || '|' || SPMONEY");
    // The stored rows keep two kinds of number apart. The typed price 0.1250 is stored in full
    // while its derived JKPRICE is 0.1300, and the last row holds 10.0000 beside a price of
    // 3.3300, although the two do not multiply out.
    const QString stored = QStringLiteral("12.3400|7.0000|0.3330|4.1100|28.7700/0.1250|1.0000|1.0000|0.1300|0.1300/"
                                          "3.0000|2.5000|1.0000|3.0000|7.5000/3.3300|3.0000|1.0000|3.3300|10.0000");
    EXPECT_EQ(lines(BillKindId::XS, code, lineCols), stored);
    EXPECT_EQ(head(BillKindId::XS, code, QStringLiteral("BILLQTY || '|' || BILLMONEY || '|' || YSMONEY")),
              QStringLiteral("13.5000|46.4000|46.4000"));

    // Edited elsewhere and saved again, every other line keeps what it stored, the typed amount too.
    {
        // The second editor lives only in this block, so it is gone before the first editor, e, is
        // used again for printing. Both work on the same stored bill.
        auto again = make(BillKindId::XS);
        again->EditRecord(code);
        type(*again, "SPNOTE", 1, QStringLiteral("改过"));
        EXPECT_EQ(shownIn(*again, "SPMONEY", 4), QStringLiteral("10.00"));
        save(*again, false);
        EXPECT_EQ(lines(BillKindId::XS, code, lineCols), stored);
    }

    // Printed as stored: the preview of the kind's template.
    QImage page;
    // Stands in for the print window: the preview is shown without a modal loop and its page is
    // taken as an image. The hook holds references to locals of this test, so it may run only
    // while the test body is active.
    BillHooks().printBill = [&](int printKind, db::DataSet &headRow, db::DataSet &lineRows) {
        TfrmBillReport w;
        w.ShowPreview = [&](report::Report &r) {
            report::PreviewDialog dlg(r);
            dlg.resize(1366, 728);
            dlg.show();
            QCoreApplication::processEvents();
            page = dlg.pageImage();
            lztest::SaveScreenshot(&dlg, QStringLiteral("print-preview-figures-as-stored"));
        };
        // The template runs only if the data loaded and at least one template was found. Otherwise
        // page stays null, and the check after btnPrintClick fails instead of passing without a
        // print.
        if (w.LoadReport(PrintKindOf(printKind), headRow, lineRows) && w.TemplateCount() > 0)
            w.RunTemplate(QStringLiteral("btnYes"));
    };
    e->btnPrintClick();
    EXPECT_FALSE(page.isNull());
    if (!page.isNull())
        page.save(QStringLiteral(LZ_BUILD_DIR "/screenshots/print-page-figures-as-stored.png"));

    // Audited, then settled by a receipt of the amount the editor showed due: settled in full.
    bills::AuditStoredBill(tdm->fdCon, BillKindId::XS, code, true, bills::AuditOrigin::List, strUserName);
    // The amount is read from the text the editor shows and not written as a constant. If the
    // screen differed from the stored amount by even a cent, the receipt would not settle the
    // delivery exactly and the last check would fail.
    const auto due = db::Decimal4::parse(e->Head().edtYsMoney->text());
    ASSERT_TRUE(due.has_value());
    bills::BillDocument receipt;
    receipt.kind = BillKindId::SK;
    receipt.setHead("DDATE", QDate::currentDate());
    receipt.setHead("BILLMAN", QStringLiteral("李四"));
    receipt.setHead("CUSCODE", QStringLiteral("C1"));
    receipt.setHead("CUSNAME", QStringLiteral("客户一"));
    receipt.setHead("BANKCODE", QStringLiteral("B1"));
    receipt.setHead("BANKNAME", QStringLiteral("现金"));
    receipt.setHead("YSYF", false);
    receipt.setHead("BILLMONEY", *due);
    // The single receipt line names the delivery by its code and kind and carries the full amount
    // due. The receipt's own BILLMONEY is set from the same value, so head and line agree.
    receipt.lines.push_back({1, {{"BUSBILLCODE", code}, {"BILLTYPE", QStringLiteral("销售送货单")}, {"GETEDMONEY", *due}}});
    const QString sk = bills::InsertBill(tdm->fdCon, receipt, strUserName);
    // Inserting the receipt only stores it; the settlement is expected from its audit. The
    // delivery was audited before it, and afterwards must show 46.4000 received and ISOVER set.
    bills::AuditStoredBill(tdm->fdCon, BillKindId::SK, sk, true, bills::AuditOrigin::List, strUserName);
    EXPECT_EQ(head(BillKindId::XS, code, QStringLiteral("GETEDMONEY || '|' || IIF(ISOVER, 'Y', 'N')")),
              QStringLiteral("46.4000|Y"));
}

// Follows one bill of each kind through a stored draft, a deleted line, the audit started in the
// editor, the print and the view mode. Stock is compared after the audit to show that only the
// remaining line was posted.
TEST_F(TradeEditorTest, AuditFromTheEditorPrintLineDeleteAndView)
{
    setStock(QStringLiteral("主仓"), "G1", "10", "6.25");
    setStock(QStringLiteral("主仓"), "G2", "5", "3");
    QTemporaryDir out;
    QStringList printed;
    // The print window with the kind's ready templates; "printing" renders into a file.
    BillHooks().printBill = [&](int printKind, db::DataSet &headRow, db::DataSet &lineRows) {
        // The printer list is replaced so that the result does not depend on what is installed on
        // the machine, and the name typed into the box matches that list. The replaced PrintReport
        // draws into a PDF and returns true, which stands for a successful print.
        TfrmBillReport w;
        w.InstalledPrinters = [] { return QStringList{QStringLiteral("Office")}; };
        w.PrintReport = [&](report::Report &r, const QString &, bool) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("bill.pdf")));
            r.printTo(printer);
            return true;
        };
        w.show();
        w.ComboBox1->setEditText(QStringLiteral("Office"));
        // Leaving early adds nothing to printed, so a missing template appears as a failed
        // comparison of that list after the print command.
        if (!w.LoadReport(PrintKindOf(printKind), headRow, lineRows) || w.TemplateCount() == 0)
            return;
        w.RunTemplate(QStringLiteral("btnPrint"));
        printed << QString::number(printKind) + QLatin1Char('|') + headRow.field(QStringLiteral("BILLCODE")).asString();
    };
    struct Case
    {
        BillKindId kind;
        const char *g2;   // G2 in 主仓 after the audit
    };
    // All cases start from 5 pieces at 3, worth 15, and move one piece at 4.6. A purchase receipt
    // gives 19.6 / 6 = 3.2667, a purchase return 10.4 / 4 = 2.6. The other kinds leave the cost at
    // 3.
    const Case cases[] = {
        // A receipt averages its price in, a return takes its amount out; deliveries and their
        // returns move the quantity alone; orders move nothing.
        {BillKindId::JH, "6.0000@3.2667"}, {BillKindId::TH, "4.0000@2.6000"}, {BillKindId::JD, "5.0000@3.0000"},
        {BillKindId::XS, "4.0000@3.0000"}, {BillKindId::XT, "6.0000@3.0000"}, {BillKindId::XD, "5.0000@3.0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(kindName(c.kind).toStdString());
        // G2 is set back in every round because the audit of the round before has moved it. G1 is
        // set just once above the loop: its line is deleted before each audit, so its stock must
        // stay as it was through all six kinds.
        setStock(QStringLiteral("主仓"), "G2", "5", "3");
        audits.clear();
        printed.clear();
        QString code;
        {
            // The draft is made in a block of its own so that this editor is gone before the bill
            // is reopened. The lines the next editor deletes from therefore come from the database
            // and not from a grid still in memory.
            auto e = newBill(c.kind);
            wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
            e->Goods().btnSelectSPClick();
            type(*e, "SPPRICE", 2, QStringLiteral("4.6"));
            code = save(*e, false);
        }
        // Reopened, its first line deleted and saved with the audit: the stored lines are the
        // grid's, and the editor's audit posts them.
        msgs->clear();
        auto e = make(c.kind);
        e->EditRecord(code);
        e->strGrid->setCurrentCell(col(*e, "SPQTY"), 1);
        msgs->queueAnswer(true);
        e->Goods().mmDelClick();
        EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G2"));
        // The remaining line moves up to row 1 but keeps its number 2. The stored SH is expected
        // as 2 as well, so a deletion leaves a gap and does not renumber the lines.
        EXPECT_EQ(e->strGrid->lineNo(1), 2);
        save(*e, true);
        EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("是否要删除选中的信息行？删除后不能恢复。"), kAskAudit,
                                              QStringLiteral("单据信息已审核入账成功。")}));
        EXPECT_EQ(lines(c.kind, code, QStringLiteral("SH || ':' || SPCODE")), QStringLiteral("2:G2"));
        // Exactly one entry with the origin "editor" shows that the save went through the
        // registered auditor once and told it where it was started.
        EXPECT_EQ(audits, QStringList{kindName(c.kind) + QStringLiteral("|editor")});
        // SHMAN must be the operator passed to the audit as strUserName, which is a different
        // person from the handler typed into the head.
        EXPECT_EQ(head(c.kind, code, QStringLiteral("IIF(ISSH, 'Y', 'N') || SHMAN")), QStringLiteral("Y张三"));
        EXPECT_EQ(stock(QStringLiteral("主仓"), "G1"), QStringLiteral("10.0000@6.2500"));
        EXPECT_EQ(stock(QStringLiteral("主仓"), "G2"), QLatin1String(c.g2));
        EXPECT_FALSE(e->btnSH->isEnabled());
        EXPECT_FALSE(e->btnSave->isEnabled());
        // isVisibleTo asks whether the stamp would be seen if its window were shown. isVisible
        // would be false as long as the window itself is not on the screen, whatever the state of
        // the bill.
        EXPECT_TRUE(e->imgYes->isVisibleTo(e.get()));

        // Printed with the kind's template: this bill is the one marked printed.
        msgs->clear();
        e->btnPrintClick();
        EXPECT_EQ(msgs->texts(), QStringList());
        EXPECT_EQ(printed, QStringList{QString::number(bills::KindOf(c.kind).printKind) + QLatin1Char('|') + code});
        EXPECT_EQ(head(c.kind, code, QStringLiteral("IIF(ISPRINT, 'Y', 'N')")), QStringLiteral("Y"));
        EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("bill.pdf"))).size(), 0);

        // Viewed: the stamp, the stored figures, and nothing to change.
        auto v = make(c.kind);
        v->ViewRecord(code);
        ASSERT_EQ(*shown, 1);
        EXPECT_TRUE(v->imgYes->isVisibleTo(v.get()));
        EXPECT_EQ(v->strGrid->cell(1, 1), QStringLiteral("G2"));
        EXPECT_EQ(num(*v, "SPPRICE", 1), D("4.6"));
        for (QToolButton *b : {v->btnSave, v->btnSH, v->btnAdd})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(v->strGrid->editingEnabled());
        EXPECT_FALSE(warehouseOf(*v)->isEnabled());
        EXPECT_TRUE(v->Head().edtAddr->isReadOnly());
        wanted = {QStringLiteral("G1")};
        picks.clear();
        // The handler is called directly, past any disabled button. An empty picks list shows that
        // the handler itself refuses in view mode and does not even ask the picker.
        v->Goods().btnSelectSPClick();
        EXPECT_TRUE(picks.isEmpty());
    }
}

TEST_F(TradeEditorTest, WithoutTheAuditRightTheAuditCommandStaysDisabled)
{
    // The clerk first gets a copy of every module row with CANPOP at 1, and then loses only the
    // audit command. A disabled audit button can thus not be the result of missing rights in
    // general, and saving and adding must still work.
    exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
                        " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1"
                        " FROM ZLFUNMODULE"));
    // BTNSH exists under more than one module, so the row is found through its parent: UPKEY must
    // be the MAINKEY of the module named by the kind's rights key.
    for (BillKindId kind : TradeKinds())
        exec(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND UPPER(MODULEENNAME)='BTNSH'"
                            " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME=:k)"),
             {{"k", bills::KindOf(kind).rightsKey}});
    strUserCode = QStringLiteral("clerk");
    // The rights are loaded after the rows are in place and under the new user code. Rows changed
    // after this call would not be part of what was loaded.
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    for (BillKindId kind : TradeKinds()) {
        SCOPED_TRACE(kindName(kind).toStdString());
        auto e = newBill(kind);
        e->show();   // the rights are read when the editor is first shown
        QCoreApplication::processEvents();
        EXPECT_FALSE(e->btnSH->isEnabled());
        EXPECT_TRUE(e->btnSave->isEnabled());
        wanted = {QStringLiteral("G1")};
        e->Goods().btnSelectSPClick();
        msgs->clear();
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        // Without the right the operator is not asked about the audit at all; the one message is
        // that the draft was saved. This is why no answer is queued before the save.
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("单据已成功存入草稿。")});
        EXPECT_EQ(head(kind, e->edtCode->text(), QStringLiteral("IIF(ISSH, 'Y', 'N')")), QStringLiteral("N"));
        EXPECT_FALSE(e->btnSH->isEnabled());
        ASSERT_TRUE(e->btnAdd->isEnabled());
        // The button is checked after showing, after saving and again after starting a new bill.
        // The buttons for saving and auditing differ at the last point, so a new bill must enable
        // the one without giving back the other.
        e->btnAddClick();
        EXPECT_FALSE(e->btnSH->isEnabled());
        EXPECT_TRUE(e->btnSave->isEnabled());
    }
}

// Holds the differences between the kinds in one table, so that a change in one editor shows as a
// change of its row. Each kind is taken through the shortage question, goods without a partner,
// the recent prices and the extra commands.
TEST_F(TradeEditorTest, WhatDiffersBetweenTheEditors)
{
    setStock(QStringLiteral("主仓"), "G1", "2", "5");
    const QString out = QStringLiteral("商品【G1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
    struct Case
    {
        BillKindId kind;
        QString shortage;       // the question before a save of more than the stock; empty: none
        bool partnerFirst;      // the goods button and the barcode want the partner first
        QString priceNoPartner; // the recent-price button without a partner; empty: no button
        QStringList commands;   // "更多" commands: name|caption|kind picked from
    };
    const Case cases[] = {
        {BillKindId::JH, {}, false, QStringLiteral("请选择供应商。"), {}},
        {BillKindId::TH, out, false, QStringLiteral("请选择供应商。"), {QStringLiteral("N4|从采购进货单中选择|JH")}},
        {BillKindId::JD, {}, false, {}, {}},
        {BillKindId::XS, out, true, QStringLiteral("请选择客户。"),
         {QStringLiteral("N4|从采购进货单中选择|JH"), QStringLiteral("N5|从其它入库单中选择|RK"),
          QStringLiteral("N6|从生产入库单中选择|SC")}},
        {BillKindId::XT, {}, true, QStringLiteral("请选择退货客户。"), {QStringLiteral("N4|从销售送货单中选择|XS")}},
        {BillKindId::XD, QStringLiteral("商品【G1】的当前订货数量大于该商品的库存数量，是否继续保存该单据？"), true, {}, {}},
    };
    QString pulledFrom;
    // Notes which kind a command wants to take lines from and answers with no value, as when
    // nothing was chosen. The grid therefore stays as it is while the commands are tried one after
    // the other.
    BillHooks().selectOtherBillLines = [&](const QString &kind) {
        pulledFrom = kind;
        return std::optional<std::vector<goods::LineValues>>();
    };
    iStockTip = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(kindName(c.kind).toStdString());
        // More than the warehouse holds.
        {
            msgs->clear();
            auto e = newBill(c.kind);
            wanted = {QStringLiteral("G1")};
            e->Goods().btnSelectSPClick();
            type(*e, "SPQTY", 1, QStringLiteral("3"));
            // The same queued no meets a different question depending on the kind. Where a
            // shortage is asked about (3 wanted, 2 in stock), it stops the save; elsewhere it
            // declines the audit and the bill is stored as a draft.
            msgs->queueAnswer(false);
            const auto result = e->RunSaveFlow();
            if (c.shortage.isEmpty()) {
                EXPECT_EQ(result, TfrmBaseBillForm::SaveResult::Saved);
                EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
            } else {
                EXPECT_EQ(result, TfrmBaseBillForm::SaveResult::Invalid);
                EXPECT_EQ(msgs->texts(), QStringList{c.shortage});
            }
        }
        // Goods before the partner.
        auto e = newBill(c.kind);
        e->show();
        // newBill fills in a partner, so it is taken out again before the goods button and the
        // barcode are tried without one.
        e->Head().edtCustom->clear();
        picks.clear();
        msgs->clear();
        wanted = {QStringLiteral("G1")};
        e->Goods().btnSelectSPClick();
        e->edtSN->setText(QStringLiteral("6901"));
        e->Goods().edtSNKeyPress();
        if (c.partnerFirst) {
            // Two equal messages are expected, one from the goods button and one from the barcode.
            // Neither may reach the picker or leave anything in the first row.
            EXPECT_EQ(msgs->texts(), QStringList(2, QStringLiteral("请选择客户。")));
            EXPECT_TRUE(picks.isEmpty());
            EXPECT_TRUE(e->strGrid->isBlank(1, 1));
        } else {
            EXPECT_EQ(msgs->count(), 0);
            EXPECT_EQ(picks.size(), 1);
            EXPECT_EQ(shownIn(*e, "SPQTY", 1), QStringLiteral("2"));   // picked, then scanned once more
        }
        // The recent prices of a line, asked without a partner.
        e->strGrid->setCell(1, 1, QStringLiteral("G1"));
        // Row 1 is given a code by hand just before, because the kinds that want the partner first
        // still have an empty grid here. The cursor then goes to the price column, where the
        // button for recent prices is expected to appear.
        e->strGrid->setCurrentCell(col(*e, "SPPRICE"), 1);
        EXPECT_EQ(e->btnSelectPrice->isVisibleTo(e.get()), !c.priceNoPartner.isEmpty());
        if (!c.priceNoPartner.isEmpty()) {
            msgs->clear();
            e->btnSelectPrice->click();
            EXPECT_EQ(msgs->texts(), QStringList{c.priceNoPartner});
        }
        // The "更多" commands and the bills they take lines from.
        QStringList commands;
        for (QAction *a : e->mMenu->actions()) {
            if (!a->isVisible() || a == e->N3)
                continue;
            // Cleared before each command, so that a command which does not ask for other bills'
            // lines ends with an empty kind and not with the one of its predecessor.
            pulledFrom.clear();
            a->trigger();
            commands << a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|') + pulledFrom;
        }
        EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(TradeEditorTest, ATypedOrderNumberMustNameAnAuditedOrderOfTheKindAndThePartner)
{
    // Orders of both kinds; the partner codes S1 and C1 are the editors' partners.
    auto order = [&](const char *code, const char *type, bool audited, const char *partner) {
        // BILLTYPE is the kind of bill the order leads to: JH for a purchase order and XS for a
        // customer order. The prefix of the code is not what decides, and the cases below rely on
        // this column to tell the two apart.
        exec(QStringLiteral("INSERT INTO DBILL (BILLCODE, BILLTYPE, ISSH, CUSCODE, CUSNAME, CKNAME, BILLQTY, BILLDHQTY)"
                            " VALUES (:c, :t, :a, :p, '某', '北仓', 10, 0)"),
             {{"c", QString::fromLatin1(code)}, {"t", QString::fromLatin1(type)}, {"a", audited},
              {"p", QString::fromLatin1(partner)}});
    };
    order("JD.1", "JH", true, "S1");
    order("JD.2", "JH", false, "S1");
    order("JD.3", "JH", true, "S2");
    order("XD.1", "XS", true, "C1");
    order("XD.2", "XS", true, "S1");   // a customer order of a partner whose code a supplier shares
    struct Case
    {
        BillKindId kind;
        const char *typed;
        QString message;   // empty: saved
    };
    // Each refused number breaks one condition: JD.9 does not exist, JD.2 is not audited, JD.3
    // belongs to S2. XD.2 is audited and carries the partner code S1, so only its type keeps it
    // from a purchase receipt, and it is reported as not found.
    const Case cases[] = {
        {BillKindId::JH, "JD.1", {}},
        {BillKindId::JH, "", {}},
        {BillKindId::JH, "JD.9", QStringLiteral("找不到采购订货单【JD.9】，请点击订单号的选择按钮选取订单。")},
        {BillKindId::JH, "JD.2", QStringLiteral("采购订货单【JD.2】还没有审核，请审核后再保存本单。")},
        {BillKindId::JH, "JD.3", QStringLiteral("采购订货单【JD.3】不是本单往来单位的订单，请重新选择订单。")},
        {BillKindId::JH, "XD.2", QStringLiteral("找不到采购订货单【XD.2】，请点击订单号的选择按钮选取订单。")},
        {BillKindId::XS, " XD.1 ", {}},
        {BillKindId::XS, "JD.1", QStringLiteral("找不到客户订货单【JD.1】，请点击订单号的选择按钮选取订单。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto e = newBill(c.kind);
        wanted = {QStringLiteral("G1")};
        e->Goods().btnSelectSPClick();
        e->Goods().edtDBillCode->setText(QString::fromLatin1(c.typed));
        msgs->clear();
        // The answer is meant for the audit question of the numbers that are accepted. For the
        // refused ones the list of messages holds the refusal alone, so the check of the order
        // comes before that question.
        msgs->queueAnswer(false);
        const auto result = e->RunSaveFlow();
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, TfrmBaseBillForm::SaveResult::Saved);
            // The number is stored without the spaces around it: " XD.1 " must arrive as "XD.1".
            // An empty number is accepted too and stays empty.
            EXPECT_EQ(head(c.kind, e->edtCode->text(), QStringLiteral("DBILLCODE")),
                      QString::fromLatin1(c.typed).trimmed());
        } else {
            EXPECT_EQ(result, TfrmBaseBillForm::SaveResult::Invalid);
            EXPECT_EQ(msgs->texts(), QStringList{c.message});
        }
    }

    // A picked order passes the same check: the pick offers the open orders of the kind and the
    // partner shown.
    QStringList asked;
    BillHooks().selectSourceBill = [&](const QString &mode, const QString &kind, const QString &partner) {
        asked << mode + QLatin1Char('|') + kind + QLatin1Char('|') + partner;
        pickers::PickedBill b;
        b.head = {{"CUSCODE", "C1"}, {"CUSNAME", "客户一"}, {"CKNAME", "北仓"}, {"DBILLCODE", "XD.1"}};
        // The amount of 40 does not fit 6 pieces at 4 on purpose. The foot is expected to show
        // 24.00, which proves that the amount is calculated from price and quantity and not taken
        // over from the picked line.
        b.lines = {{{"SPCODE", "G2"}, {"SPNAME", "品名G2"}, {"SPPRICE", D("4")}, {"JK", D("1")}, {"JKPRICE", D("4")},
                    {"SPQTY", D("6")}, {"SPMONEY", D("40")}, {"SPINPRICE", D("0")}}};
        return std::optional<pickers::PickedBill>(b);
    };
    auto e = newBill(BillKindId::XS);
    e->Goods().edtDBillCode->actions().first()->trigger();
    // The picker gets the code C1 alone and not the whole text of the partner field.
    EXPECT_EQ(asked, QStringList{QStringLiteral("DH|XD|C1")});
    EXPECT_EQ(e->Goods().edtDBillCode->text(), QStringLiteral("XD.1"));
    // newBill had chosen 主仓, so the warehouse of the picked order replaces the one already in the
    // head, and the save below stores it.
    EXPECT_EQ(warehouseOf(*e)->currentText(), QStringLiteral("北仓"));
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("24.00"));
    const QString code = save(*e, false);
    EXPECT_EQ(head(BillKindId::XS, code, QStringLiteral("DBILLCODE || '|' || CKNAME")), QStringLiteral("XD.1|北仓"));
}

TEST_F(TradeEditorTest, AReturnTakesTheLinesOfItsSourceAtTheirPriceAfterDiscount)
{
    for (BillKindId kind : {BillKindId::TH, BillKindId::XT}) {
        SCOPED_TRACE(kindName(kind).toStdString());
        QStringList from;
        BillHooks().selectOtherBillLines = [&](const QString &k) {
            from << k;
            return std::optional<std::vector<goods::LineValues>>(
                {{{"SPCODE", " G1 "}, {"SPNAME", "品名G1"}, {"SPDW", "个"}, {"SPPRICE", D("10")}, {"SPQTY", D("3")},
                  {"JK", D("0.9")}, {"JKPRICE", D("9")}, {"SPMONEY", D("27")}, {"SPNOTE", "原单"}, {"SPINPRICE", D("6")}},
                 {{"SPCODE", "G2"}, {"SPNAME", "品名G2"}, {"SPPRICE", D("4")}, {"SPQTY", D("2.5")}, {"JK", D("1")},
                  {"JKPRICE", D("4")}, {"SPMONEY", D("10")}}});
        };
        auto e = newBill(kind);
        // Three lines are entered so that two incoming ones cannot cover them all. The third row
        // must be blank afterwards, which shows that the old lines are removed and not just
        // written over.
        wanted = {QStringLiteral("G2"), QStringLiteral("G1"), QStringLiteral("G2")};
        e->Goods().btnSelectSPClick();   // lines entered before are replaced
        e->Goods().edtDBillCode->setText(QStringLiteral("原订单7"));
        e->N4->trigger();
        EXPECT_EQ(from, QStringList{kind == BillKindId::TH ? QStringLiteral("JH") : QStringLiteral("XS")});
        EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G1"));
        EXPECT_EQ(shownIn(*e, "SPPRICE", 1), QStringLiteral("9.00"));
        EXPECT_EQ(shownIn(*e, "SPMONEY", 1), QStringLiteral("27.00"));
        EXPECT_EQ(e->strGrid->cell(col(*e, "SPNOTE"), 1), QStringLiteral("原单"));
        EXPECT_TRUE(e->strGrid->isBlank(1, 3));
        EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("37.00"));
        EXPECT_EQ(e->Head().edtCustom->text(), partnerOf(kind));   // the head stays the return's
        const QString code = save(*e, false);
        // The factor is stored as 1 and JKPRICE equals the price, although the return shows
        // neither column. The cost of 6 offered with the first source line is not taken over, so
        // SPINPRICE is 0 on both lines.
        EXPECT_EQ(lines(kind, code, QStringLiteral("SPCODE || '|' || SPPRICE || '|' || JK || '|' || JKPRICE || '|' ||"
                                                   " SPMONEY || '|' || SPINPRICE")),
                  QStringLiteral("G1|9.0000|1.0000|9.0000|27.0000|0.0000/G2|4.0000|1.0000|4.0000|10.0000|0.0000"));
        // The order number typed before the lines were pulled is still there. It names no order in
        // the database and the return is saved all the same, unlike the receipt and the delivery
        // tested above.
        EXPECT_EQ(head(kind, code, QStringLiteral("DBILLCODE || '|' || YSMONEY")), QStringLiteral("原订单7|37.0000"));
    }
}

TEST_F(TradeEditorTest, TheListsOpenTheEditorsByTheirKind)
{
    RegisterEditorClass<Probe<TfrmCKJHBill>>(BillKindId::JH);
    RegisterEditorClass<Probe<TfrmCKTHBill>>(BillKindId::TH);
    RegisterEditorClass<Probe<TfrmCKJHDBill>>(BillKindId::JD);
    RegisterEditorClass<Probe<TfrmSXCHBill>>(BillKindId::XS);
    RegisterEditorClass<Probe<TfrmSXTHBill>>(BillKindId::XT);
    RegisterEditorClass<Probe<TfrmSXCHDBill>>(BillKindId::XD);
    for (BillKindId kind : TradeKinds()) {
        SCOPED_TRACE(kindName(kind).toStdString());
        msgs->clear();
        // A code that does not exist is enough to show that the call reached an editor of the
        // kind: the message comes back with the code trimmed. No bill has to be stored for this.
        bills::OpenBillEditor(kind, otView, QStringLiteral(" X.404 "));
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("单据【X.404】不存在，原因：没保存或已被删除。")});
    }
}

TEST_F(TradeEditorTest, TextColumnsAreShownWholeBeforeTheNoteTakesWhatIsLeft)
{
    // A long name, a long model text and a 13-digit barcode give columns that cannot fit at their
    // usual widths. G1 is picked beside it, so short and long texts share each column.
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE) VALUES "
                        "('G9', '进口全自动滚筒洗衣机配件组合装', 'XQG100-B14276W', '套', '6901234567892', 5, 9, TRUE)"));
    for (BillKindId kind : TradeKinds()) {
        SCOPED_TRACE(kindName(kind).toStdString());
        picks.clear();
        auto e = newBill(kind);
        e->show();
        e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
        QCoreApplication::processEvents();
        wanted = {QStringLiteral("G1"), QStringLiteral("G9")};
        e->Goods().btnSelectSPClick();
        QCoreApplication::processEvents();
        ASSERT_EQ(e->strGrid->cell(col(*e, "SPSN"), 2), QStringLiteral("6901234567892"));

        // Widths are measured with the grid's own font, and 10 pixels are asked for on top of the
        // text. The test thus follows the font of the machine and does not rest on fixed column
        // widths.
        ui::StringGrid *g = e->strGrid;
        const QFontMetrics fm(g->font());
        for (const char *f : {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPSN"})
            for (int r : {1, 2})
                EXPECT_GE(g->columnWidth(col(*e, f)), fm.horizontalAdvance(g->cell(col(*e, f), r)) + 10) << f << r;
        // The note keeps at least its own width, and the lines need no scrolling sideways.
        EXPECT_GE(g->columnWidth(col(*e, "SPNOTE")), 100);
        // The note is the column that gives way, but not below 100 pixels. Its cell must also lie
        // wholly within the viewport, or the widened text columns would have pushed it out of
        // sight.
        const QRect note = g->cellRect(col(*e, "SPNOTE"), 1);
        EXPECT_TRUE(g->viewport()->rect().contains(note));
        if (kind == BillKindId::JH || kind == BillKindId::XS) {
            EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("editor-text-columns-") + e->objectName()).isEmpty());
        }
        // A new bill gives the room back.
        e->NewBill();
        QCoreApplication::processEvents();
        // 130 is the width of the name column without long text in it. If the widening stayed
        // after a new bill, the columns would keep the size of goods that are no longer listed.
        EXPECT_EQ(g->columnWidth(col(*e, "SPNAME")), 130);
    }
}

namespace {

// The column names an editor of the family gives its code are the columns of their fields.
template <class E>
void ExpectPricedColumns(const E &e)
{
    // Each editor names its columns through enumerators, while the grid finds them by field. If a
    // column is added or moved and the enumerators are not changed with it, code using those names
    // would read the wrong cell, and this comparison fails.
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("SPPRICE")), int(E::colPrice));
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("SPQTY")), int(E::colQty));
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("SPMONEY")), int(E::colMoney));
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("SPNOTE")), int(E::colNote));
}
// Adds the three columns that the receipt, the delivery and both orders have beyond the returns.
// It also calls the common check, so an editor needs just one of the two functions.
template <class E>
void ExpectDiscountColumns(const E &e)
{
    ExpectPricedColumns(e);
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("JK")), int(E::colDiscount));
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("JKPRICE")), int(E::colDiscounted));
    EXPECT_EQ(e.ColumnOfField(QStringLiteral("SPINPRICE")), int(E::colCost));
}

// Passes a kind outside the six to the shared base class. It exists only to show that the base
// refuses such a kind in its constructor.
class NotATradeEditor : public TfrmTradeBillEditor
{
public:
    NotATradeEditor() : TfrmTradeBillEditor(BillKindId::RK, nullptr) {}
};

} // namespace

// Compares the column names of all six editors with their grids, and checks that the returns lack
// the discount, cost and arrived-quantity columns. No bill is opened; building the editors is
// enough.
TEST_F(TradeEditorTest, TheFamilyBuildsItsSixKindsOnlyWithTheColumnsTheyName)
{
    ExpectDiscountColumns(TfrmCKJHBill());
    ExpectDiscountColumns(TfrmSXCHBill());
    const TfrmCKJHDBill purchaseOrder;
    ExpectDiscountColumns(purchaseOrder);
    EXPECT_EQ(purchaseOrder.ColumnOfField(QStringLiteral("SPDHQTY")), int(TfrmCKJHDBill::colArrived));
    const TfrmSXCHDBill customerOrder;
    ExpectDiscountColumns(customerOrder);
    EXPECT_EQ(customerOrder.ColumnOfField(QStringLiteral("SPDHQTY")), int(TfrmSXCHDBill::colDelivered));
    const TfrmCKTHBill purchaseReturn;
    ExpectPricedColumns(purchaseReturn);
    const TfrmSXTHBill salesReturn;
    ExpectPricedColumns(salesReturn);
    // The casts give both returns the same pointer type, which the braced list needs. A result of
    // -1 is how ColumnOfField says that a field has no column, and the tests' helper has() depends
    // on it.
    for (const TfrmBaseBillForm *r : {static_cast<const TfrmBaseBillForm *>(&purchaseReturn),
                                      static_cast<const TfrmBaseBillForm *>(&salesReturn)})
        for (const char *f : {"JK", "JKPRICE", "SPINPRICE", "SPDHQTY"})
            EXPECT_EQ(r->ColumnOfField(QLatin1String(f)), -1) << f;

    // The exception must come from the constructor, so that no editor of an unsupported kind ever
    // exists half built.
    EXPECT_THROW(NotATradeEditor(), std::invalid_argument);
}
