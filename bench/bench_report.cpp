// Report engine: preparing and exporting to PDF a 1,000-line bill, against drawing the same texts
// with QPdfWriter in a bare loop. Prints the figures, then "ratio <ours / bare>".
#include "BenchBills.h"
#include "platform/report/Paint.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace report;

namespace {

// Positions and sizes are in millimetres (main scales them by dpi / 25.4). The cell sits at the
// top of its band, 6 high; a caller that needs it lower moves its geometry afterwards. One flag
// sets all four frame sides.
ReportObject cell(double x, double w, const QString &content, bool frame = true)
{
    ReportObject o;
    o.geometry = QRectF(x, 0, w, 6);
    o.text = content;
    o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = frame;
    return o;
}

// Each band is filled before the next is added, so no band reference is used after a later
// addBand.
Template bill()
{
    Template t;
    auto &ph = t.addBand(BandType::PageHeader, 16);
    ReportObject title = cell(0, 190, QStringLiteral("销售送货单"), false);
    title.font.size = 16;
    title.halign = HAlign::Center;
    ph.objects.push_back(title);
    ReportObject cust = cell(0, 190, QStringLiteral("客户：[主表.\"CUSTNAME\"]  单号：[主表.\"BILLCODE\"]"), false);
    // Below the title, which takes 0 to 6; this line takes 9 to 15 and so stays inside the 16 high
    // band.
    cust.geometry.moveTop(9);
    ph.objects.push_back(cust);
    auto &ch = t.addBand(BandType::ColumnHeader, 7);
    // The widths add up to 190 (15 + 35 + 70 + 20 + 20 + 30), the width of the title. The detail
    // cells repeat these positions by hand, so a column must be changed in both bands.
    for (auto [x, w, s] : {std::tuple{0.0, 15.0, "序号"}, {15.0, 35.0, "商品编码"}, {50.0, 70.0, "商品名称"},
                           {120.0, 20.0, "数量"}, {140.0, 20.0, "单价"}, {160.0, 30.0, "金额"}})
        ch.objects.push_back(cell(x, w, QString::fromUtf8(s)));
    auto &d = t.addBand(BandType::Detail, 6);
    d.objects.push_back(cell(0, 15, QStringLiteral("[Line]")));
    d.objects.push_back(cell(15, 35, QStringLiteral("[从表.\"SPCODE\"]")));
    d.objects.push_back(cell(50, 70, QStringLiteral("[从表.\"SPNAME\"]")));
    d.objects.push_back(cell(120, 20, QStringLiteral("[从表.\"QTY\"]")));
    d.objects.push_back(cell(140, 20, QStringLiteral("[从表.\"PRICE\"]")));
    ReportObject amt = cell(160, 30, QStringLiteral("[从表.\"QTY\" * 从表.\"PRICE\"]"));
    amt.displayFormat = QStringLiteral("0.00");
    amt.halign = HAlign::Right;
    d.objects.push_back(amt);
    auto &s = t.addBand(BandType::Summary, 8);
    // The label and the sum share one text, so the number format is given inside the expression
    // instead of through displayFormat.
    s.objects.push_back(cell(0, 190, QStringLiteral("合计：[FormatFloat('0.00', SUM(从表.QTY * 从表.PRICE))]"), false));
    auto &pf = t.addBand(BandType::PageFooter, 8);
    pf.objects.push_back(cell(0, 190, QStringLiteral("第 [Page] 页 共 [TotalPages] 页"), false));
    return t;
}

// Milliseconds of the fastest run, which is the one least disturbed by other load. With runs at 0
// the starting 1e100 comes back.
double bestOf(int runs, const std::function<void()> &fn)
{
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value set by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    auto head = std::make_shared<Table>(QStringList{"BILLCODE", "CUSTNAME"});
    head->addRow({QStringLiteral("XS20240001"), QStringLiteral("岚舟商贸有限公司")});
    auto lines = std::make_shared<Table>(QStringList{"SPCODE", "SPNAME", "QTY", "PRICE"});
    for (int i = 1; i <= 1000; ++i)
        lines->addRow({QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("测试商品%1号").arg(i),
                       db::Decimal4::fromInt(i % 17 + 1), db::Decimal4::fromRaw(123456 + i)});
    Report r;
    r.setTemplate(bill());
    r.setDataSource(QStringLiteral("主表"), head);
    r.setDataSource(QStringLiteral("从表"), lines);

    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString bare = dir.filePath(QStringLiteral("bare.pdf"));
    r.prepare();   // warm up fonts and caches for both sides
    r.exportPdf(ours);

    double prepMs = 0, exportMs = 0, oursMs = 1e100;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        r.prepare();
        const double p = t.nsecsElapsed() / 1e6;
        r.exportPdf(ours);
        const double total = t.nsecsElapsed() / 1e6;
        // Both parts are taken from the round with the best total, so they add up to it. Rounds of
        // 30 + 20 and 33 + 15 give 33, 15 and 48, not the best of each part.
        if (total < oursMs) {
            oursMs = total;
            prepMs = p;
            exportMs = total - p;
        }
    }

    // The floor: the same texts at the same places, drawn straight onto a QPdfWriter.
    const PreparedReport &rep = r.prepared();
    // Works from texts and rectangles already prepared, so no layout is timed here. The painter is
    // declared after the writer and so destroyed first, which ends the document within the timed
    // run.
    const double bareMs = bestOf(5, [&] {
        QPdfWriter w(bare);
        w.setResolution(600);
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&w);
        // Device units per millimetre: 600 / 25.4 is about 23.6, so a 190 mm cell becomes about
        // 4488 units wide.
        const double s = w.logicalDpiX() / 25.4;
        FontSpec current;
        p.setFont(paint::font(current));
        for (size_t i = 0; i < rep.pages.size(); ++i) {
            // The writer starts with its first page open; a call for page 0 would leave a blank
            // page in front.
            if (i)
                w.newPage();
            for (const PreparedItem &it : rep.pages[i].items) {
                if (it.text.isEmpty())
                    continue;
                // The font is set only when it changes, and stays in force across pages.
                if (!(it.object->font == current)) {
                    current = it.object->font;
                    p.setFont(paint::font(current));
                }
                const QRectF rc(it.rect.x() * s, it.rect.y() * s, it.rect.width() * s, it.rect.height() * s);
                p.drawText(rc, Qt::AlignVCenter | Qt::AlignLeft, it.text);
            }
        }
    });

    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    // The 1000 is written out here and must follow the loop that fills the lines.
    std::printf("lines %d, pages %d\n", 1000, r.pageCount());
    std::printf("prepare %.1f ms, export pdf %.1f ms, ours total %.1f ms\n", prepMs, exportMs, oursMs);
    std::printf("bare QPdfWriter texts %.1f ms\n", bareMs);
    // Best against best: 90 ms over 60 ms prints 1.50, and a lower figure is better for the report
    // engine.
    std::printf("ratio %.2f\n", oursMs / bareMs);
    return 0;
}
