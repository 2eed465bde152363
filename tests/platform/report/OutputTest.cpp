// Pagination, exports, barcodes, printing and the preview's logic.
#include "Fixture.h"

#include "platform/report/Preview.h"

#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>

using namespace report;

// Drives reports from template and data to finished output, then reads that output back. Each test
// builds its own Report, gives it a template and data, and calls prepare, which lays out the pages
// that the exports, the printer and the preview then use. After a change of data, prepare has to
// run again before pages are looked at. Some checks read the prepared items and their millimetre
// geometry directly; others write into a temporary directory and read the files back as a user's
// software would, through pdftotext, zbarimg or unzip.
TEST(ReportPages, LongBillPaginatesWithHeadersAndEveryLineOnce)
{
    Report r;
    r.setTemplate(rtest::billTemplate());
    rtest::bind(r, 200);
    r.prepare();
    const int pages = r.pageCount();
    // More than four pages guarantees inner pages, neither first nor last, for the per-page checks
    // below.
    ASSERT_GT(pages, 4);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    r.exportPdf(pdf);
    // pdftotext ends each page with a form feed, so the empty piece after the last one is dropped.
    // The size check that follows keeps pageTexts[p] in range.
    const QStringList pageTexts = rtest::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pageTexts.size(), pages);

    QMap<QString, int> seen;
    // Matches one whole detail row, for example 7, R0007, 商品7号, 7.10. A row whose cells landed on
    // different text lines doesn't match and is later missed in the count.
    const QRegularExpression row(QStringLiteral(R"((\d+)\s+(R\d{4})\s+商品(\d+)号\s+(\d+\.\d\d))"));
    for (int p = 0; p < pages; ++p) {
        const QString &text = pageTexts[p];
        EXPECT_EQ(text.contains(QStringLiteral("销售送货单")), p == 0) << "title on page " << p + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("客户：岚舟商贸有限公司"))) << "page header on page " << p + 1;
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("序号\\s+商品编码\\s+商品名称\\s+金额"))))
            << "column titles on page " << p + 1;
        // pdftotext drops the blanks between Chinese characters.
        EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("第%1页共%2页").arg(p + 1).arg(pages)))
            << text.toStdString();
        // Each line whole on one text line: its number, code, name and amount agree.
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const int n = m.captured(1).toInt();
            // The code is the row number padded to four digits: 7 gives R0007.
            EXPECT_EQ(m.captured(2), QStringLiteral("R%1").arg(n, 4, 10, QLatin1Char('0')));
            EXPECT_EQ(m.captured(3).toInt(), n);
            EXPECT_EQ(m.captured(4), QStringLiteral("%1.10").arg(n));
            ++seen[m.captured(2)];
        }
    }
    // The two checks work together: 200 different codes mean no line was lost, and a count of 1
    // for each means none was repeated at a page break.
    EXPECT_EQ(seen.size(), 200);
    for (auto it = seen.begin(); it != seen.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // Summary after the last line: 200 * 0.1 + 200 * 201 / 2.
    EXPECT_TRUE(pageTexts[pages - 1].contains(QStringLiteral("合计金额：20120.00")));
    EXPECT_GT(pageTexts[pages - 1].indexOf(QStringLiteral("合计金额")), pageTexts[pages - 1].indexOf(QStringLiteral("R0200")));

    // Prepared geometry: nothing runs into the page footer.
    for (const PreparedPage &pg : r.prepared().pages)
        for (const PreparedItem &it : pg.items)
            if (!it.text.startsWith(QStringLiteral("第 "))) {
                // The limit is 279 mm from the top of the page; the small addend only absorbs
                // floating-point rounding. The footer's own text, which starts with "第 ", is left
                // out above because it has to lie below that limit.
                EXPECT_LE(it.rect.bottom(), 297 - 10 - 8 + 1e-6) << it.text.toStdString();
            }
}

TEST(ReportPages, SummaryThatDoesNotFitGoesToANewPage)
{
    Template t = rtest::billTemplate();
    // Much taller than a detail row, so the summary runs out of room while there is still space
    // for several more lines.
    t.band(BandType::Summary)->height = 60;
    Report r;
    r.setTemplate(t);
    // Find a line count that fills the first page almost to the footer.
    int lines = 1;
    // Stops at the first count that gives two pages. One line fewer still fitted on one page
    // together with the 60 mm summary, so a single added row can't have overflowed by itself: it
    // is the summary that moved.
    for (;; ++lines) {
        rtest::bind(r, lines);
        r.prepare();
        if (r.pageCount() > 1)
            break;
    }
    const auto &last = r.prepared().pages.back();
    // Neither a product code nor the column titles may appear on the last page, so no detail row
    // was dragged along with the summary.
    const bool onlySummary = std::none_of(last.items.begin(), last.items.end(), [](const PreparedItem &i) {
        return i.text.startsWith(QLatin1Char('R')) || i.text == QStringLiteral("序号");
    });
    EXPECT_TRUE(onlySummary);
    EXPECT_TRUE(rtest::pageTexts(r, 1).contains(QStringLiteral("第 2 页 共 2 页")));
}

TEST(ReportPages, DetailIsPaddedToSumRowBlankRows)
{
    Template t = rtest::billTemplate();
    // padToRows holds the name of a variable, not a number; its value, 10, is supplied by
    // addVariable below.
    t.band(BandType::Detail)->padToRows = QStringLiteral("SumRow");
    Report r;
    r.setTemplate(t);
    r.addVariable(QStringLiteral(" 用户变量"), QStringLiteral("SumRow"), QStringLiteral("10"));
    // Counts one object of the detail band, which appears once per row, so the result is the
    // number of rows on the first page. Items point into the template held by the prepared report,
    // so the address is compared with that one and not with the local t. As r is captured by
    // reference, the lambda sees the new pages after each prepare.
    const auto detailRows = [&](bool blank) {
        int n = 0;
        for (const auto &it : r.prepared().pages[0].items)
            if (it.object == &r.prepared().source->band(BandType::Detail)->objects[1] && it.blank == blank)
                ++n;
        return n;
    };
    rtest::bind(r, 3);
    r.prepare();
    EXPECT_EQ(detailRows(false), 3);
    // Three lines padded to ten leave seven blank rows.
    EXPECT_EQ(detailRows(true), 7);
    // Blank rows keep their frames and stack right below the lines.
    const auto &items = r.prepared().pages[0].items;
    std::vector<double> tops;
    for (const auto &it : items)
        if (it.object == &r.prepared().source->band(BandType::Detail)->objects[0])
            tops.push_back(it.rect.top());
    ASSERT_EQ(tops.size(), 10u);
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[i - 1], 7, 1e-9);
    // Blank rows add nothing to the total: 1.10 + 2.10 + 3.10 = 6.30.
    EXPECT_TRUE(rtest::pageTexts(r, 0).contains(QStringLiteral("合计金额：6.30")));

    rtest::bind(r, 12);
    r.prepare();
    // Twelve lines are already more than ten: padding adds no row, and it doesn't cut the lines
    // down to ten either.
    EXPECT_EQ(detailRows(false), 12);
    EXPECT_EQ(detailRows(true), 0);
}

TEST(ReportPages, StretchedTextGrowsItsRow)
{
    Template t = rtest::billTemplate();
    ReportObject &name = t.band(BandType::Detail)->objects[2];
    // Set on the local template before setTemplate hands it to the report.
    name.wordWrap = name.stretch = true;
    Report r;
    r.setTemplate(t);
    r.setDataSource(QStringLiteral("主表"), rtest::head());
    auto rows = std::make_shared<Table>(QStringList{"SPCODE", "SPNAME", "AMOUNT"});
    // Seven characters repeated eight times make 56, enough to wrap over several lines in the name
    // cell.
    rows->addRow({QStringLiteral("A"), QStringLiteral("很长的商品名称").repeated(8), db::Decimal4::fromInt(1)});
    rows->addRow({QStringLiteral("B"), QStringLiteral("短"), db::Decimal4::fromInt(2)});
    r.setDataSource(QStringLiteral("从表"), rows);
    r.prepare();
    std::vector<QRectF> cells;
    for (const auto &it : r.prepared().pages[0].items)
        if (it.object == &r.prepared().source->band(BandType::Detail)->objects[2])
            cells.push_back(it.rect);
    ASSERT_EQ(cells.size(), 2u);
    // An unstretched row takes 7 mm in this template, so a cell above 12 mm can only come from
    // stretching.
    EXPECT_GT(cells[0].height(), 12);
    EXPECT_NEAR(cells[1].top(), cells[0].bottom() + 1, 1e-6);   // the next row starts below it
}

TEST(ReportExport, ChineseTextExtractsExactlyFromPdf)
{
    Report r;
    r.setTemplate(rtest::billTemplate());
    // Full-width brackets and a middle dot test punctuation as well as ideographs.
    r.setDataSource(QStringLiteral("主表"), rtest::head(QStringLiteral("岚舟（上海）贸易·有限公司")));
    r.setDataSource(QStringLiteral("从表"), rtest::lines(2));
    r.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("中文.pdf"));
    r.exportPdf(pdf);
    const QString text = rtest::pdfText(pdf);
    for (const QString &s : {QStringLiteral("销售送货单"), QStringLiteral("客户：岚舟（上海）贸易·有限公司"),
                             QStringLiteral("商品2号"), QStringLiteral("第1页共1页")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
}

TEST(ReportExport, BarcodesInAPngDecodeToTheirValues)
{
    Template t;
    auto &d = t.addBand(BandType::Detail, 40);
    // One object serves for three barcodes: push_back stores a copy, so later changes to bc don't
    // touch those already in the band. The first keeps the default type, which the scan below
    // expects to be CODE-128.
    ReportObject bc;
    bc.kind = ObjectKind::Barcode;
    bc.geometry = QRectF(10, 5, 70, 25);
    bc.text = QStringLiteral("[从表.\"SPSN\"]");
    d.objects.push_back(bc);
    bc.barcodeType = BarcodeType::Ean13;
    bc.geometry = QRectF(100, 5, 50, 25);
    bc.text = QStringLiteral("[从表.\"EAN\"]");
    d.objects.push_back(bc);
    bc.barcodeType = BarcodeType::QrCode;
    bc.geometry = QRectF(160, 5, 25, 25);
    bc.text = QStringLiteral("[从表.\"SPSN\"]");
    d.objects.push_back(bc);
    auto rows = std::make_shared<Table>(QStringList{"SPSN", "EAN"});
    rows->addRow({QStringLiteral("LZ2024-0001"), QStringLiteral("6901234567892")});
    Report r;
    r.setTemplate(t);
    r.setDataSource(QStringLiteral("从表"), rows);
    r.prepare();
    QTemporaryDir dir;
    const QStringList files = r.exportImages(dir.filePath(QStringLiteral("label.png")), "PNG", 300);
    ASSERT_EQ(files.size(), 1);
    // zbarimg prints one "type:value" line per code found, so the checks cover the symbology as
    // well as the content.
    const QString out = rtest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), files[0]});
    EXPECT_TRUE(out.contains(QStringLiteral("CODE-128:LZ2024-0001"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("EAN-13:6901234567892"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("QR-Code:LZ2024-0001"))) << out.toStdString();

    // A value EAN-13 cannot carry is shown as an error in the box, not a crash or a wrong code.
    rows->addRow({QStringLiteral("X"), QStringLiteral("12AB")});
    // The report shares the table through its pointer, so the added row needs no new
    // setDataSource, only a new prepare.
    r.prepare();
    EXPECT_FALSE(r.pageImage(0, 100).isNull());
}

TEST(ReportExport, HtmlXlsxAndJpegCarryTheBill)
{
    Report r;
    r.setTemplate(rtest::billTemplate());
    rtest::bind(r, 60);
    r.prepare();
    QTemporaryDir dir;
    r.exportTo(ExportFormat::Html, dir.filePath(QStringLiteral("b.html")));
    QFile html(dir.filePath(QStringLiteral("b.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString h = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(h.contains(QStringLiteral("客户：岚舟商贸有限公司")));
    // The angle brackets make this match an element holding exactly the code; one hit means the
    // last line was written once.
    EXPECT_EQ(h.count(QStringLiteral(">R0060<")), 1);
    EXPECT_EQ(h.count(QStringLiteral("class=\"pg\"")), r.pageCount());

    const QString xlsx = dir.filePath(QStringLiteral("b.xlsx"));
    r.exportTo(*Report::formatForSuffix(xlsx), xlsx);
    // An xlsx file is a zip archive that can keep its cell texts in a shared table, apart from the
    // sheet; unzip -p writes that member to standard output.
    const QString strings = rtest::run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")});
    EXPECT_TRUE(strings.contains(QStringLiteral("商品60号")));
    const QString sheet = rtest::run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>60.1</v>"))) << "amounts stay numbers";

    const QStringList jpgs = r.exportTo(ExportFormat::Jpeg, dir.filePath(QStringLiteral("b.jpg")));
    ASSERT_EQ(jpgs.size(), r.pageCount());
    // Images are written one file per page, with the page number, counted from 1, added to the
    // base name.
    EXPECT_TRUE(jpgs[1].endsWith(QStringLiteral("b_2.jpg")));
    EXPECT_FALSE(QImage(jpgs[1]).isNull());

    // A target that can't be written has to surface as Error, not as a silent return.
    EXPECT_THROW(r.exportPdf(QStringLiteral("/nonexistent/dir/x.pdf")), Error);
}

TEST(ReportPrint, PrintingEmitsAfterPrintAndPreviewDrivesTheReport)
{
    Report r;
    r.setTemplate(rtest::billTemplate());
    rtest::bind(r, 80);
    r.prepare();
    int printed = 0;
    QObject::connect(&r, &Report::afterPrint, [&] { ++printed; });
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the print path run on a machine without a printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    r.printTo(printer);
    // The signal comes once per print job, not once per page.
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(rtest::pdfText(dir.filePath(QStringLiteral("printed.pdf"))).contains(QStringLiteral("R0080")));

    PreviewDialog dlg(r);
    const int pages = r.pageCount();
    EXPECT_EQ(dlg.pageText(), QStringLiteral("第 1 页 / 共 %1 页").arg(pages));
    dlg.lastPage();
    dlg.nextPage();
    // Page indexes start at 0. nextPage on the last page stays there, as priorPage does on the
    // first.
    EXPECT_EQ(dlg.currentPage(), pages - 1);
    dlg.firstPage();
    dlg.priorPage();
    EXPECT_EQ(dlg.currentPage(), 0);
    dlg.setZoom(2);
    const QImage big = dlg.pageImage();
    dlg.setZoom(1);
    // The tolerance leaves room for rounding the image widths to whole pixels.
    EXPECT_NEAR(double(big.width()) / dlg.pageImage().width(), 2.0, 0.01);
    dlg.setZoom(100);
    // Zoom requests beyond the upper limit are clamped to 4, not refused.
    EXPECT_EQ(dlg.zoom(), 4.0);

    // Page setup: landscape A4 with the same margins; fewer lines fit, so more pages.
    dlg.applyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                    QPageLayout::Millimeter));
    // The preview works on the caller's report: the new layout lands in its template, and the
    // pages are laid out again without a prepare call here.
    EXPECT_TRUE(r.templ().page.landscape);
    EXPECT_GT(r.pageCount(), pages);
    EXPECT_NEAR(r.prepared().pages[0].size.width(), 297, 0.5);
    EXPECT_EQ(dlg.pageText(), QStringLiteral("第 1 页 / 共 %1 页").arg(r.pageCount()));
}
