// The template file: round trip of every object kind, and damaged files.
#include "Fixture.h"

#include <QBuffer>
#include <QImage>

using namespace report;

namespace {

// Checks that a template survives being written and read, and that broken input is refused with a
// usable reason. This function extends the fixture's bill with extra objects and unusual property
// values; the first test sends the result through bytes, and then through a file by way of Report,
// and compares both the bytes and single properties. The second feeds malformed documents to the
// parser, then makes sure a failed load leaves the report's template in place.
Template everyKind()
{
    Template t = rtest::billTemplate();
    t.page.landscape = true;
    // A fractional margin would expose any rounding to whole millimetres on the way through the
    // file.
    t.page.marginLeft = 12.5;
    Band *d = t.band(BandType::Detail);
    d->padToRows = QStringLiteral("SumRow");
    ReportObject line;
    line.kind = ObjectKind::Line;
    // Zero height is valid here: it makes the line horizontal.
    line.geometry = QRectF(0, 6.5, 190, 0);
    line.lineWidth = 1.5;
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.geometry = QRectF(1, 1, 20, 4);
    rect.fillColor = QColor(QStringLiteral("#ffeecc"));
    ReportObject img;
    img.kind = ObjectKind::Image;
    img.geometry = QRectF(0, 0, 10, 10);
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    // The buffer writes the PNG straight into img.imageData, so this has to happen before img is
    // copied into the band below.
    QBuffer buf(&img.imageData);
    buf.open(QIODevice::WriteOnly);
    pic.save(&buf, "PNG");
    ReportObject bc;
    bc.kind = ObjectKind::Barcode;
    bc.barcodeType = BarcodeType::Ean13;
    bc.barcodeShowText = false;
    bc.geometry = QRectF(0, 0, 40, 15);
    bc.text = QStringLiteral("[从表.\"SPSN\"]");
    auto &title = t.band(BandType::ReportTitle)->objects;
    title.push_back(line);
    title.push_back(rect);
    title.push_back(img);
    title.push_back(bc);
    // Taken only after the push_back calls, since a growing vector moves its objects and would
    // leave an earlier reference dangling.
    ReportObject &f = title.front();
    f.font.italic = true;
    f.valign = VAlign::Bottom;
    f.wordWrap = f.stretch = true;
    f.textColor = Qt::red;
    f.frame.top = true;
    f.frame.width = 2;
    f.visible = false;
    // Leading and trailing blanks, markup characters and both kinds of quote: each is lost or
    // breaks the XML if escaping or whitespace handling slips.
    f.text = QStringLiteral("  <特殊> & \"引号\" 'x'  ");
    return t;
}

} // namespace

TEST(ReportTemplate, RoundTripKeepsEveryProperty)
{
    const Template t = everyKind();
    const QByteArray bytes = t.toBytes();
    ASSERT_TRUE(bytes.contains("<lzreport version=\"1\">"));
    const Template back = Template::fromBytes(bytes);
    // Equal bytes alone could hide a property that is never written, as it would be missing from
    // both sides. The single checks below catch that.
    EXPECT_EQ(back.toBytes(), bytes);

    const ReportObject &f = back.band(BandType::ReportTitle)->objects.front();
    EXPECT_EQ(f.text, QStringLiteral("  <特殊> & \"引号\" 'x'  "));
    // Bold, like the size 16 below, comes from the fixture's title and not from everyKind.
    EXPECT_TRUE(f.font.bold && f.font.italic && f.wordWrap && f.stretch && !f.visible);
    EXPECT_EQ(f.font.size, 16);
    EXPECT_EQ(f.valign, VAlign::Bottom);
    EXPECT_EQ(f.textColor, QColor(Qt::red));
    EXPECT_TRUE(f.frame.top && !f.frame.left);
    EXPECT_EQ(f.frame.width, 2);
    const auto &objs = back.band(BandType::ReportTitle)->objects;
    // Index 0 is the fixture's title; the added line, rectangle, image and barcode follow as 1 to
    // 4, so these checks also depend on the order being kept.
    EXPECT_EQ(objs[2].fillColor, QColor(QStringLiteral("#ffeecc")));
    EXPECT_EQ(objs[3].imageData, t.band(BandType::ReportTitle)->objects[3].imageData);
    EXPECT_EQ(objs[4].barcodeType, BarcodeType::Ean13);
    EXPECT_FALSE(objs[4].barcodeShowText);
    EXPECT_EQ(back.band(BandType::Detail)->padToRows, QStringLiteral("SumRow"));
    EXPECT_EQ(back.band(BandType::Detail)->objects[3].displayFormat, QStringLiteral("0.00"));
    EXPECT_TRUE(back.page.landscape);
    EXPECT_EQ(back.page.marginLeft, 12.5);

    // Through a file and the report's own load and save.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("格式.fr3"));
    Report r;
    r.setTemplate(t);
    r.saveToFile(path);
    Report r2;
    r2.loadFromFile(path);
    EXPECT_EQ(r2.saveToBytes(), bytes);
    EXPECT_EQ(r2.fileName(), path);
}

TEST(ReportTemplate, DamagedFilesGiveClearReasons)
{
    // Pairs a broken document with a text its error must contain: the line number, the offending
    // element or value, or the kind of problem. In "1o" the second character is a letter, so it is
    // not a number.
    const struct { const char *xml; const char *mustMention; } cases[] = {
        {"<lzreport version=\"1\"><page><band type=\"detail\" height=\"5\">", "第 1 行"},
        {"<lzreport version=\"1\">\n<page>\n<foo/></page></lzreport>", "<foo>"},
        {"<lzreport version=\"1\"><page><band type=\"detail\"><text><b>x</b></text></band></page></lzreport>", "第 1 行"},
        {"<lzreport version=\"1\"><page><band type=\"middle\"/></page></lzreport>", "middle"},
        {"<lzreport version=\"1\"><page><band type=\"detail\"><text x=\"1o\"/></band></page></lzreport>", "1o"},
        {"<lzreport version=\"2\"/>", "版本"},
        {"<TfrxReport Version=\"6\"/>", "TfrxReport"},
        {"", "不是模板文件"},
        {"\x01\x02 binary", "第 1 行"},
    };
    for (const auto &c : cases) {
        try {
            Template::fromBytes(QByteArray(c.xml));
            // Reached only when parsing didn't throw. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const Error &e) {
            EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.mustMention)))
                << c.xml << " -> " << e.reason().toStdString();
        }
    }
    // A failed load keeps the template that was there.
    Report r;
    r.setTemplate(rtest::billTemplate());
    EXPECT_THROW(r.loadFromBytes("<lzreport version=\"1\"><oops/></lzreport>"), Error);
    // The refused document has no detail band, so finding one shows that the earlier template is
    // still in place.
    EXPECT_NE(r.templ().band(BandType::Detail), nullptr);
    EXPECT_THROW(r.loadFromFile(QStringLiteral("/nonexistent/x.fr3")), Error);
}
