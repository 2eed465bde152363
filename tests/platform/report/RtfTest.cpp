// The RTF export read back by a word-processor reader (unrtf): every text of a ready template's
// printout on its page, in order, Chinese included, barcodes as pictures that scan, and a text cut
// at its cell as the page cuts it.
#include "Fixture.h"
#include "platform/report/Paint.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>

using namespace report;

namespace {

Report &loadReady(Report &r, const char *file)
{
    r.loadFromFile(QStringLiteral(LZ_SOURCE_DIR "/db/reports/") + QString::fromUtf8(file));
    r.addCategory(QStringLiteral(" 用户变量"));
    r.addVariable(QStringLiteral(" 用户变量"), QStringLiteral("SumRow"), QStringLiteral("10"));
    r.addCategory(QStringLiteral(" 公司信息"));
    r.addVariable(QStringLiteral(" 公司信息"), QStringLiteral("CompanyName"), QStringLiteral("'岚舟测试商贸有限公司'"));
    r.declareFunction(QStringLiteral("function SmallToBig(dSmall: real): string;"));
    r.setFunctionHandler([](const QString &, const QVariantList &) { return QVariant(QStringLiteral("壹仟贰佰叁拾元整")); });
    return r;
}

QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// unrtf's HTML in the running directory (pictures land there as files), split at its page breaks;
// each page's text without its markup and blanks.
QStringList rtfPages(const QString &rtf, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), rtf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "unrtf failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList pages;
    for (const QString &page : QString::fromUtf8(p.readAllStandardOutput()).split(QStringLiteral("<hr>")))
        pages << squeezed(QTextDocumentFragment::fromHtml(page).toPlainText());
    return pages;
}

} // namespace

TEST(ReportRtf, ReadyBillReadsBackPageByPageInOrder)
{
    Report r;
    loadReady(r, "0-销售送货单.fr3");
    auto head = std::make_shared<Table>(QStringList{"CUSNAME", "DDATE", "BILLCODE", "CUSADDR", "CUSPHONE", "CKNAME",
                                                    "YSMONEY", "YHMONEY", "BILLNOTE", "OPERMAN", "BILLMAN", "SHMAN"});
    // Braces and a backslash are the format's own characters; a character beyond the BMP takes two units.
    head->addRow({"上海岚舟贸易有限公司", QDate(2024, 3, 15), "XS.20240315-00001", "上海市{浦东}新区\\张江路𠀋号",
                  "021-5555", "主仓库", db::Decimal4::fromInt(1230), db::Decimal4::fromInt(5), "请于周五前送达", "张三",
                  "李四", "王五"});
    auto lines = std::make_shared<Table>(QStringList{"SPCODE", "SPNAME", "SPKG", "SPDW", "SPQTY", "SPPRICE", "JK",
                                                     "SPMONEY", "SPNOTE"});
    for (int i = 1; i <= 40; ++i)
        lines->addRow({QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("岚舟牌螺丝钉%1号").arg(i),
                       "M6", "盒", db::Decimal4::fromInt(i), db::Decimal4::fromRaw(12500), db::Decimal4::fromInt(1),
                       db::Decimal4::fromRaw(i * 125000), i % 2 ? "加急" : ""});
    r.setDataSource(QStringLiteral("主表"), head);
    r.setDataSource(QStringLiteral("从表"), lines);
    r.prepare();
    const int pages = r.pageCount();
    ASSERT_GE(pages, 3);

    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("送货单.rtf"));
    ASSERT_EQ(r.exportTo(*Report::formatForSuffix(rtf), rtf), QStringList{rtf});
    const QStringList read = rtfPages(rtf, dir.path());
    ASSERT_EQ(read.size(), pages);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        qsizetype at = 0;
        for (const PreparedItem &it : r.prepared().pages[size_t(p)].items) {
            if (it.blank || it.text.isEmpty() || it.object->kind == ObjectKind::Barcode)
                continue;
            const qsizetype found = read[p].indexOf(squeezed(it.text), at);
            EXPECT_GE(found, 0) << it.text.toStdString() << "\n" << read[p].mid(at).toStdString();
            if (found >= 0)
                at = found + squeezed(it.text).size();
        }
        EXPECT_TRUE(read[p].contains(QStringLiteral("第%1页共%2页").arg(p + 1).arg(pages)));
    }
    EXPECT_TRUE(read[0].contains(QStringLiteral("上海市{浦东}新区\\张江路𠀋号")));
    EXPECT_TRUE(read[pages - 1].contains(QStringLiteral("壹仟贰佰叁拾元整")));
    EXPECT_FALSE(read[0].contains(QStringLiteral("G040")));

    EXPECT_THROW(r.exportRtf(QStringLiteral("/nonexistent/dir/x.rtf")), Error);
}

TEST(ReportRtf, LabelBarcodesArePicturesThatScan)
{
    Report r;
    loadReady(r, "10-商品条码标签.fr3");
    auto rows = std::make_shared<Table>(QStringList{"SpName", "SpKg", "SpDW", "SpOutPrice", "SpSN"});
    rows->addRow({"岚舟牌螺丝钉", "M6", "盒", db::Decimal4::fromRaw(125000), "LZ2024-0001"});
    rows->addRow({"岚舟牌六角螺母", "M8", "袋", db::Decimal4::fromInt(8), "LZ2024-0002"});
    r.setDataSource(QStringLiteral("从表"), rows);
    r.prepare();
    ASSERT_EQ(r.pageCount(), 2);

    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("labels.rtf"));
    r.exportRtf(rtf);
    const QStringList read = rtfPages(rtf, dir.path());
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read[0].contains(QStringLiteral("岚舟牌螺丝钉规格：M6单位：盒售价：¥12.50"))) << read[0].toStdString();
    EXPECT_TRUE(read[1].contains(QStringLiteral("岚舟牌六角螺母")));

    QStringList scanned;
    for (const QString &pic : QDir(dir.path()).entryList({QStringLiteral("pict*")}, QDir::Files, QDir::Name))
        scanned << rtest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(pic)}).trimmed();
    EXPECT_EQ(scanned, (QStringList{QStringLiteral("CODE-128:LZ2024-0001"), QStringLiteral("CODE-128:LZ2024-0002")}));
}


// A text longer than its cell is cut at the cell, as the page clips it: of a left-aligned text the
// characters that fit from its start, of a right-aligned one from its end, of a centred one the
// middle, each character shown whole. Every text's frame stays inside its cell, so the texts of the
// next column stand beside it whole and are not covered.
TEST(ReportRtf, ATextLongerThanItsCellIsCutAtItsCell)
{
    Template t;
    auto &d = t.addBand(BandType::Detail, 7);
    const HAlign aligns[] = {HAlign::Left, HAlign::Center, HAlign::Right};
    const QStringList columns{"A", "B", "C"};
    for (int c = 0; c < 3; ++c) {
        ReportObject o = rtest::text(30 * c, 30, QStringLiteral("[从表.\"%1\"]").arg(columns[c]));
        o.halign = aligns[c];
        d.objects.push_back(o);
    }
    // Characters of one width, twenty of them in a cell that holds fewer than ten.
    const QString longText = QStringLiteral("岚舟牌超长商品名称一二三四五六七八九十甲乙");
    auto rows = std::make_shared<Table>(columns);
    rows->addRow({longText, "乙一", "丙一"});
    rows->addRow({"甲二", longText, "丙二"});
    rows->addRow({"甲三", "乙三", longText});
    Report r;
    r.setTemplate(t);
    r.setDataSource(QStringLiteral("从表"), rows);
    r.prepare();
    ASSERT_EQ(r.pageCount(), 1);

    // What the page shows of the long text in each column: the characters wholly inside the cell
    // less the air the page keeps at its sides.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(720 / 0.0254));
    device.setDotsPerMeterY(qRound(720 / 0.0254));
    const QFontMetricsF fm(paint::font(FontSpec{}), &device);
    const double em = fm.horizontalAdvance(QStringLiteral("岚"));
    ASSERT_DOUBLE_EQ(fm.horizontalAdvance(longText), em * longText.size());
    const double width = (30 - 1) * 720 / 25.4;
    const qsizetype fits = qsizetype(width / em);
    ASSERT_LT(fits, longText.size());
    const double x0 = (width - em * longText.size()) / 2;
    const qsizetype firstCentred = qsizetype(std::ceil(-x0 / em));
    const qsizetype endCentred = qsizetype(std::floor((width - x0) / em));
    const QStringList shown{longText.left(fits), longText.mid(firstCentred, endCentred - firstCentred),
                            longText.right(fits)};
    ASSERT_GT(shown[1].size(), 0);

    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("cut.rtf"));
    r.exportRtf(rtf);
    const QStringList read = rtfPages(rtf, dir.path());
    ASSERT_EQ(read.size(), 1);
    const QString expected = shown[0] + QStringLiteral("乙一丙一") + QStringLiteral("甲二") + shown[1] +
                             QStringLiteral("丙二") + QStringLiteral("甲三乙三") + shown[2];
    EXPECT_EQ(read[0], expected);

    // No text's frame lies over the cell of another item, which its white would cover in a reader.
    QFile f(rtf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromLatin1(f.readAll());
    const QRegularExpression textFrame(QStringLiteral(R"(\\posx(\d+)\\posy(\d+)\\absw(\d+)\\absh-(\d+)[^{]*\{\\f)"));
    const auto twips = [](double mm) { return mm * 1440 / 25.4; };
    const std::vector<PreparedItem> &items = r.prepared().pages[0].items;
    int frames = 0;
    for (auto m = textFrame.globalMatch(doc); m.hasNext(); ++frames) {
        const auto frame = m.next();
        const QRectF box(frame.captured(1).toDouble(), frame.captured(2).toDouble(), frame.captured(3).toDouble(),
                         frame.captured(4).toDouble());
        const auto own = std::find_if(items.begin(), items.end(), [&](const PreparedItem &it) {
            return QRectF(twips(it.rect.x()), twips(it.rect.y()), twips(it.rect.width()), twips(it.rect.height()))
                .adjusted(-1, -1, 1, 1)
                .contains(box.center());
        });
        ASSERT_NE(own, items.end()) << frame.captured(0).toStdString();
        for (const PreparedItem &other : items) {
            const QRectF cell = QRectF(twips(other.rect.x()), twips(other.rect.y()), twips(other.rect.width()),
                                       twips(other.rect.height()))
                                    .adjusted(1, 1, -1, -1);
            EXPECT_TRUE(&other == &*own || !cell.intersects(box))
                << frame.captured(0).toStdString() << " over " << other.text.toStdString();
        }
    }
    EXPECT_EQ(frames, 9);
}
