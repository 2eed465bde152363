// The designer round trip: open a template file, change it through the designer, save; the file
// and what it renders carry the change.
#include "platform/report/Designer.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

Template sample()
{
    Template t;
    auto &title = t.addBand(BandType::ReportTitle, 12);
    ReportObject o;
    o.name = "Title";
    o.geometry = QRectF(0, 0, 60, 8);
    o.text = "TitleOld";
    title.objects.push_back(o);
    auto &d = t.addBand(BandType::Detail, 6);
    ReportObject f;
    f.kind = ObjectKind::Field;
    f.name = "Code";
    f.geometry = QRectF(0, 0, 40, 6);
    f.dataset = "从表";
    f.field = "SPCODE";
    d.objects.push_back(f);
    return t;
}

std::shared_ptr<Table> lines()
{
    auto t = std::make_shared<Table>(QStringList{"BILLCODE", "SPCODE"});
    t->addRow({Value("XS-9"), Value("GOODS-A")});
    t->addRow({Value("XS-9"), Value("GOODS-B")});
    return t;
}

// Renders the template file to PDF and returns pdftotext's bounding-box output.
QString renderBoxes(const QString &file, const QString &pdf)
{
    Report r;
    r.loadFromFile(file);
    r.setDataSource("主表", lines());
    r.setDataSource("从表", lines());
    r.prepare();
    r.exportPdf(pdf);
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// x of the word in points, or -1.
double wordX(const QString &boxes, const QString &word)
{
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    const auto m = re.match(boxes);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

class DesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = dir.filePath("t.fr3");
        sample().saveToFile(file);
        report.loadFromFile(file);
    }
    QTemporaryDir dir;
    QString file;
    Report report;
};

} // namespace

TEST_F(DesignerTest, MovedAndChangedObjectsAreSavedAndRendered)
{
    const double before = wordX(renderBoxes(file, dir.filePath("before.pdf")), "TitleOld");
    ASSERT_GE(before, 0);

    DesignerDialog d(report);
    ASSERT_TRUE(d.selectObject("Title"));
    d.moveSelected(20, 2);
    d.setPropertyValue("text", "TitleNew [主表.\"BILLCODE\"]");
    d.setPropertyValue("bold", "1");
    d.resizeSelected(30, 0);
    ReportObject &added = d.addObject(ObjectKind::Text, BandType::Summary, QRectF(100, 0, 80, 6));
    added.text = "Total [SUM(<从表.\"SPCODE\"> = 'GOODS-A')]";
    d.setPropertyValue("text", "Rows=[SUM(1)]");
    ASSERT_TRUE(d.selectObject("Code"));
    d.setPropertyValue("field", "BILLCODE");
    EXPECT_TRUE(d.isModified());
    d.save();
    EXPECT_FALSE(d.isModified());

    const Template saved = Template::fromFile(file);
    const ReportObject &title = saved.band(BandType::ReportTitle)->objects[0];
    EXPECT_EQ(title.geometry, QRectF(20, 2, 90, 8));
    EXPECT_TRUE(title.font.bold);
    ASSERT_NE(saved.band(BandType::Summary), nullptr);
    // The report the designer was opened on holds the saved template as well.
    EXPECT_EQ(report.templ().toBytes(), saved.toBytes());

    const QString boxes = renderBoxes(file, dir.filePath("after.pdf"));
    EXPECT_EQ(wordX(boxes, "TitleOld"), -1);
    const double after = wordX(boxes, "TitleNew");
    ASSERT_GE(after, 0) << boxes.toStdString();
    EXPECT_NEAR(after - before, 20 * 72 / 25.4, 1.0);
    EXPECT_GE(wordX(boxes, "XS-9"), 0);
    EXPECT_EQ(boxes.count(">XS-9<"), 3);   // the head line and both detail rows
    EXPECT_EQ(wordX(boxes, "GOODS-A"), -1);
    EXPECT_GE(wordX(boxes, "Rows=2"), 0) << boxes.toStdString();
}

TEST_F(DesignerTest, BandsAndObjectsAreAddedAndDeleted)
{
    DesignerDialog d(report);
    d.addBand(BandType::PageHeader, 9);
    // Bands stay in print order whatever order they were added in.
    ASSERT_EQ(d.templ().bands.size(), 3u);
    EXPECT_EQ(d.templ().bands[1].type, BandType::PageHeader);
    d.setPropertyValue("height", "15");
    d.setPropertyValue("padToRows", "SumRow");
    for (ObjectKind k : {ObjectKind::Text, ObjectKind::Field, ObjectKind::Line, ObjectKind::Rect, ObjectKind::Image,
                         ObjectKind::Barcode})
        d.addObject(k, BandType::PageFooter);
    const Band *footer = d.templ().band(BandType::PageFooter);
    ASSERT_NE(footer, nullptr);
    ASSERT_EQ(footer->objects.size(), 6u);
    QStringList names;
    for (const auto &o : footer->objects)
        names << o.name;
    EXPECT_EQ(names.removeDuplicates(), 0);
    d.setPropertyValue("barcodeType", "qr");
    EXPECT_EQ(d.selected()->barcodeType, BarcodeType::QrCode);
    d.deleteSelected();
    EXPECT_EQ(d.templ().band(BandType::PageFooter)->objects.size(), 5u);
    d.deleteBand(BandType::ReportTitle);
    EXPECT_EQ(d.templ().band(BandType::ReportTitle), nullptr);
    d.select(-1);
    d.setPropertyValue("landscape", "1");
    d.save();

    const Template saved = Template::fromFile(file);
    EXPECT_TRUE(saved.page.landscape);
    EXPECT_EQ(saved.band(BandType::PageHeader)->height, 15);
    EXPECT_EQ(saved.band(BandType::PageHeader)->padToRows, "SumRow");
    EXPECT_EQ(saved.band(BandType::PageFooter)->objects.size(), 5u);
    EXPECT_EQ(saved.band(BandType::ReportTitle), nullptr);
}

TEST_F(DesignerTest, BadPropertyValuesAreRefusedAndChangeNothing)
{
    DesignerDialog d(report);
    ASSERT_TRUE(d.selectObject("Title"));
    const QByteArray before = d.templ().toBytes();
    const std::pair<QString, QString> bad[] = {
        {"size", "abc"}, {"size", "0"}, {"x", "-3"}, {"halign", "middle"}, {"color", "notacolour"},
        {"frame", "lx"}, {"dataset", "主表"} /* a text object has no data set */, {"image", "/no/such.png"},
    };
    for (const auto &[name, value] : bad)
        EXPECT_THROW(d.setPropertyValue(name, value), Error) << name.toStdString();
    // A text the report engine would refuse for its depth or length is refused here already,
    // with the reason; a text with a mere syntax slip is kept for the operator to finish.
    const QString deep = "[" + QString(10000, '(') + "1" + QString(10000, ')') + "]";
    for (const QString &text : {deep, QString(100000, 'x')}) {
        try {
            d.setPropertyValue("text", text);
            ADD_FAILURE() << "accepted a text of " << text.size() << " characters";
        } catch (const Error &e) {
            EXPECT_TRUE(e.reason().contains("嵌套过深") || e.reason().contains("过长")) << e.reason().toStdString();
        }
    }
    EXPECT_EQ(d.templ().toBytes(), before);
    d.select(1);
    EXPECT_THROW(d.setPropertyValue("padToRows", QString(100, '(') + "1"), Error);
    d.select(0, 0);
    EXPECT_FALSE(d.isModified());
    // The panel shows the selection's properties.
    EXPECT_TRUE(d.propertyNames().contains("text"));
    EXPECT_EQ(d.propertyValue("text"), "TitleOld");
}

TEST_F(DesignerTest, MouseDragsMoveAndResizeTheObjectUnderThePointer)
{
    DesignerDialog d(report);
    d.show();
    QWidget *canvas = d.findChild<QWidget *>("canvas");
    ASSERT_NE(canvas, nullptr);
    const double px = canvas->width() / d.canvasWidthMm();   // pixels per millimetre
    auto at = [&](double xMm, double yMm) { return QPointF(xMm * px, yMm * px); };
    auto drag = [&](QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
    };
    const double top = d.bandTop(0);   // the title band
    // Grab the middle of the title and drag it 10 mm right, 2 mm down.
    drag(at(30, top + 4), at(40, top + 6));
    ASSERT_NE(d.selected(), nullptr);
    EXPECT_EQ(d.selected()->name, "Title");
    EXPECT_NEAR(d.selected()->geometry.x(), 10, 0.11);
    EXPECT_NEAR(d.selected()->geometry.y(), 2, 0.11);
    // Its bottom-right corner now sits at (70, top + 10): dragging it resizes.
    drag(at(70, top + 10), at(80, top + 12));
    EXPECT_NEAR(d.selected()->geometry.width(), 70, 0.11);
    EXPECT_NEAR(d.selected()->geometry.height(), 10, 0.11);
    // A click on a band's empty area selects the band.
    drag(at(150, d.bandTop(1) + 3), at(150, d.bandTop(1) + 3));
    EXPECT_EQ(d.selectedObject(), -1);
    EXPECT_EQ(d.templ().bands[size_t(d.selectedBand())].type, BandType::Detail);
    d.save();
    EXPECT_EQ(Template::fromFile(file).band(BandType::ReportTitle)->objects[0].geometry.width(), 70);
}

TEST_F(DesignerTest, SpeaksChineseAndNamesTheTemplateNotItsFile)
{
    DesignerDialog d(report);
    // Without a name: the file's base name, never its path.
    EXPECT_FALSE(d.windowTitle().contains(dir.path())) << d.windowTitle().toStdString();
    d.setDocumentName(" 销售送货单(标准) ");
    EXPECT_EQ(d.windowTitle(), "报表设计 - 销售送货单(标准)");

    QComboBox *bands = d.findChild<QComboBox *>("cbBandType");
    ASSERT_NE(bands, nullptr);
    QStringList shown;
    for (int i = 0; i < bands->count(); ++i)
        shown << bands->itemText(i);
    EXPECT_EQ(shown, QStringList({"报表标题", "页眉", "列标题", "主数据", "明细数据", "汇总", "页脚"}));
    // The file keeps its own band names.
    bands->setCurrentIndex(5);
    d.addBand(BandType(bands->currentData().toInt()));
    d.save();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("type=\"summary\"")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("汇总"));
}

TEST(DesignerSave, NeedsAFileToSaveTo)
{
    Report r;
    r.setTemplate(sample());
    DesignerDialog d(r);
    EXPECT_THROW(d.save(), Error);
}

TEST(DesignerPicture, TheReadyOtherReceiptTemplateOpensWithChineseBandsAndItsName)
{
    // A picture for a person to look at: band titles, the property panel, the template's name.
    Report r;
    r.loadFromFile(QStringLiteral(LZ_SOURCE_DIR "/db/reports/17-其它入库单.fr3"));
    DesignerDialog d(r);
    d.setDocumentName(QStringLiteral("其它入库单"));
    d.resize(1100, 750);
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("其它入库单")));
    EXPECT_FALSE(d.windowTitle().contains(QLatin1Char('/')));
    EXPECT_FALSE(lztest::SaveScreenshot(&d, QStringLiteral("designer-other-receipt")).isEmpty());
}
