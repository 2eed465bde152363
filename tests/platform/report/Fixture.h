// Templates and data shared by the report engine's tests.
#pragma once

#include "platform/report/Report.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rtest {

// The object sits at the top of its band (y is 0); x and w place it across the page.
inline report::ReportObject text(double x, double w, const QString &content, double h = 6)
{
    report::ReportObject o;
    o.kind = report::ObjectKind::Text;
    o.geometry = QRectF(x, 0, w, h);
    o.text = content;
    return o;
}

// Works on its own copy, so an object passed by name stays unframed.
inline report::ReportObject framed(report::ReportObject o)
{
    o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
    return o;
}

// A bill: title, head fields, column titles, one row per line, totals, page numbers.
inline report::Template billTemplate()
{
    using namespace report;
    Template t;
    // Each band is filled before the next addBand() call, so no reference to a band is used after
    // the template has grown.
    auto &title = t.addBand(BandType::ReportTitle, 12);
    auto big = text(0, 190, QStringLiteral("销售送货单"), 10);
    big.font.size = 16;
    big.font.bold = true;
    big.halign = HAlign::Center;
    title.objects.push_back(big);
    auto &ph = t.addBand(BandType::PageHeader, 8);
    ph.objects.push_back(text(0, 120, QStringLiteral("客户：[主表.\"CUSTNAME\"]")));
    ph.objects.push_back(text(120, 70, QStringLiteral("单号：[主表.\"BILLCODE\"]")));
    auto &ch = t.addBand(BandType::ColumnHeader, 7);
    // The four columns are 15, 40, 75 and 60 wide, 190 together. The detail band repeats the same
    // positions, so change both or the frames no longer line up.
    ch.objects.push_back(framed(text(0, 15, QStringLiteral("序号"))));
    ch.objects.push_back(framed(text(15, 40, QStringLiteral("商品编码"))));
    ch.objects.push_back(framed(text(55, 75, QStringLiteral("商品名称"))));
    ch.objects.push_back(framed(text(130, 60, QStringLiteral("金额"))));
    auto &d = t.addBand(BandType::Detail, 7);
    d.objects.push_back(framed(text(0, 15, QStringLiteral("[Line]"))));
    d.objects.push_back(framed(text(15, 40, QStringLiteral("[从表.\"SPCODE\"]"))));
    d.objects.push_back(framed(text(55, 75, QStringLiteral("[从表.SPNAME]"))));
    // The one column that names its dataset and field directly instead of holding an expression.
    // It is the fourth object of the band, and the expression tests reach it by that index.
    ReportObject amount;
    amount.kind = ObjectKind::Field;
    amount.geometry = QRectF(130, 0, 60, 6);
    amount.dataset = QStringLiteral("从表");
    amount.field = QStringLiteral("AMOUNT");
    amount.displayFormat = QStringLiteral("0.00");
    amount.halign = HAlign::Right;
    d.objects.push_back(framed(amount));
    auto &s = t.addBand(BandType::Summary, 8);
    s.objects.push_back(text(0, 190, QStringLiteral("合计金额：[FormatFloat('0.00', SUM(<从表.\"AMOUNT\">))]")));
    auto &pf = t.addBand(BandType::PageFooter, 8);
    // The page total is known once the whole report has been laid out, so this line also covers
    // values filled in late.
    auto footer = text(0, 190, QStringLiteral("第 [Page] 页 共 [TotalPages] 页"));
    footer.halign = HAlign::Center;
    pf.objects.push_back(footer);
    return t;
}

// One row, as a bill has one head; the customer can be replaced to try other texts.
inline std::shared_ptr<report::Table> head(const QString &customer = QStringLiteral("岚舟商贸有限公司"))
{
    auto t = std::make_shared<report::Table>(QStringList{"BILLCODE", "CUSTNAME"});
    t->addRow({QStringLiteral("XS20240001"), customer});
    return t;
}

inline std::shared_ptr<report::Table> lines(int n)
{
    auto t = std::make_shared<report::Table>(QStringList{"SPCODE", "SPNAME", "AMOUNT"});
    // Counts from 1: row 3 is R0003, 商品3号, with raw amount 31000, which is 3.1 at four decimals.
    // The raw amount is worked out in int, which holds up to 214,748 rows.
    for (int i = 1; i <= n; ++i)
        t->addRow({QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1号").arg(i),
                   db::Decimal4::fromRaw(i * 10000 + 1000)});   // i + 0.1
    return t;
}

// Binds under the two names the templates use. Setting 从表 again later replaces these lines, as the
// tests for limits do.
inline void bind(report::Report &r, int lineCount)
{
    r.setDataSource(QStringLiteral("主表"), head());
    r.setDataSource(QStringLiteral("从表"), lines(lineCount));
}

// Output of a program run to its end, or a test failure.
inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 60 seconds. A program that could not be started ends up here as well, so a
    // missing tool shows as a test failure and an empty text.
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &pdf)
{
    // The final "-" sends the text to standard output, which is what run() returns; -layout keeps
    // the columns of a row next to each other.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Texts of the prepared items of one band-less search: every item text on a page.
inline QStringList pageTexts(const report::Report &r, int page)
{
    // Pages count from 0. Texts come in the order the items were prepared, and empty ones are left
    // out, so a position in the list is not an object's index in its band.
    QStringList out;
    for (const auto &it : r.prepared().pages[size_t(page)].items)
        if (!it.text.isEmpty())
            out << it.text;
    return out;
}

} // namespace rtest
