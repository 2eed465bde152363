/*
 * Turns the prepared pages of a report into output: painted pages, images, PDF, HTML, RTF, a
 * spreadsheet or a print job. Each writer fetches the pages through prepared() and works in
 * millimetres, converting to the units of its target. Painting, PDF, images and printing share
 * drawPage(), so they show the same drawing, while HTML, RTF and the spreadsheet are rebuilt item
 * by item from the prepared rectangles, texts and object styles. In those, barcodes still go
 * through the page painter, as embedded pictures. exportTo() picks the writer for a format, and
 * failures to write or print are thrown as Error.
 */
#include "Paint.h"
#include "Report.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTextBoundaryFinder>
#include <limits>
#include <map>
#include <set>
#include <xlsxwriter.h>

namespace report {

namespace {

// The size is passed as it stands with Portrait even for wide pages: Landscape would make Qt swap
// width and height, turning a 297 x 210 page into 210 x 297. Zero margins put the painter's origin
// at the paper's corner, where item coordinates start.
QPageLayout layoutFor(const PreparedPage &pg)
{
    return QPageLayout(QPageSize(pg.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Draws one page, counted from 0, on whatever device the painter is on. The scale is read from
// that device, so 600 dpi gives 600 / 25.4 = 23.62 units per mm. The page index is not checked
// here; callers pass one within rep.pages. Items are painted in list order, so later ones lie on
// top.
void drawPage(QPainter &p, const PreparedReport &rep, int page, const QPointF &origin)
{
    const double sx = p.device()->logicalDpiX() / 25.4;
    const double sy = p.device()->logicalDpiY() / 25.4;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem &it : rep.pages[size_t(page)].items)
        paint::drawItem(p, it, rep, sx, sy, origin);
}

// Gives #rrggbb, which CSS takes directly; transparency is dropped.
QString htmlColour(const QColor &c)
{
    return c.name();
}

// Encodes in memory, for the writers that embed pictures: HTML as base64, RTF as hex digits.
QByteArray pngBytes(const QImage &img)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// The item drawn alone on white at the given resolution, its rectangle filling the picture.
QImage itemPicture(const PreparedItem &it, const PreparedReport &rep, double dpi)
{
    // At least one pixel each way, since an image with a zero side is null and cannot be painted
    // on. A 50 mm wide item at 300 dpi becomes 50 * 300 / 25.4 = 591 pixels.
    QImage img(qMax(1, qRound(it.rect.width() * dpi / 25.4)), qMax(1, qRound(it.rect.height() * dpi / 25.4)),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    // The item is copied so that its rectangle can move to the origin; the prepared page stays as
    // it was, and the picture holds the item without its offset on the page.
    PreparedItem local = it;
    local.rect.moveTopLeft(QPointF());
    paint::drawItem(p, local, rep, dpi / 25.4, dpi / 25.4, QPointF());
    return img;
}

} // namespace

// Pages count from 0 here but from 1 in the message, so asking for page 5 of a five-page report
// fails naming page 6.
void Report::renderPage(int page, QPainter &painter, const QPointF &offset) const
{
    const PreparedReport &rep = prepared();
    if (page < 0 || page >= pageCount())
        throw Error(QStringLiteral("没有第 %1 页").arg(page + 1));
    drawPage(painter, rep, page, offset);
}

QImage Report::pageImage(int page, double dpi) const
{
    const PreparedReport &rep = prepared();
    if (page < 0 || page >= pageCount())
        throw Error(QStringLiteral("没有第 %1 页").arg(page + 1));
    const QSizeF mm = rep.pages[size_t(page)].size;
    // An A4 page at 96 dpi gives 794 x 1123 pixels.
    QImage img(qRound(mm.width() * dpi / 25.4), qRound(mm.height() * dpi / 25.4), QImage::Format_RGB32);
    // Must be set before painting: drawPage() takes its scale from the image's resolution, not
    // from dpi. Left at the default, the drawing would not fill the image at other resolutions.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    drawPage(p, rep, page, QPointF());
    return img;
}

void Report::exportPdf(const QString &path) const
{
    const PreparedReport &rep = prepared();
    QPdfWriter w(path);
    w.setResolution(600);
    w.setCreator(QStringLiteral("lzerp"));
    // The first page's size has to be known before the painter begins, because beginning opens
    // that page.
    if (!rep.pages.empty())
        w.setPageLayout(layoutFor(rep.pages.front()));
    QPainter p;
    if (!p.begin(&w))
        throw Error(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    for (int i = 0; i < int(rep.pages.size()); ++i) {
        if (i > 0) {
            // A new layout takes effect with the next page, so it is set before newPage(). The
            // other way round, each page would get the size of the one before it.
            w.setPageLayout(layoutFor(rep.pages[size_t(i)]));
            w.newPage();
        }
        drawPage(p, rep, i, QPointF());
    }
    // Ending the painter completes the file, so errors in finishing it show up here, not while
    // drawing.
    if (!p.end())
        throw Error(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
}

void Report::exportHtml(const QString &path) const
{
    const PreparedReport &rep = prepared();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
                        "body{background:#888;margin:0}\n"
                        ".pg{position:relative;background:#fff;margin:8mm auto;overflow:hidden}\n"
                        ".o{position:absolute;box-sizing:border-box;overflow:hidden;display:flex}\n"
                        "</style></head><body>\n");
    // Lengths are written as CSS millimetres with two decimals, with a point as decimal separator
    // in any locale.
    auto mm = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); };
    for (const PreparedPage &pg : rep.pages) {
        h += QStringLiteral("<div class=\"pg\" style=\"width:%1;height:%2\">\n").arg(mm(pg.size.width()), mm(pg.size.height()));
        for (const PreparedItem &it : pg.items) {
            const ReportObject &o = *it.object;
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(mm(it.rect.x()), mm(it.rect.y()), mm(it.rect.width()), mm(it.rect.height()));
            // A line becomes an empty box with a single border: the left one when its width is
            // zero, otherwise the top one. It skips the fill, frame and text steps below.
            if (o.kind == ObjectKind::Line) {
                const bool vertical = qFuzzyIsNull(it.rect.width());
                style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;%5:%6pt solid %7;")
                            .arg(mm(it.rect.x()), mm(it.rect.y()), mm(it.rect.width()), mm(it.rect.height()),
                                 vertical ? QStringLiteral("border-left") : QStringLiteral("border-top"))
                            .arg(o.lineWidth)
                            .arg(htmlColour(o.frame.color));
                h += QStringLiteral("<div class=\"o\" style=\"%1\"></div>\n").arg(style);
                continue;
            }
            if (o.kind == ObjectKind::Rect)
                style += QStringLiteral("border:%1pt solid %2;").arg(o.lineWidth).arg(htmlColour(o.frame.color));
            if (o.fillColor.isValid())
                style += QStringLiteral("background:%1;").arg(htmlColour(o.fillColor));
            // Adds a border for one frame side. The boxes use border-box sizing, so borders take
            // their room inside the item's rectangle and do not shift or enlarge it.
            const auto side = [&](bool on, const char *name) {
                if (on)
                    style += QStringLiteral("border-%1:%2pt solid %3;").arg(QLatin1String(name)).arg(o.frame.width).arg(htmlColour(o.frame.color));
            };
            side(o.frame.left, "left");
            side(o.frame.top, "top");
            side(o.frame.right, "right");
            side(o.frame.bottom, "bottom");
            // Stays empty for a blank item, which thus keeps its fill and frame but loses its
            // content.
            QString inner;
            if (!it.blank && o.kind == ObjectKind::Image) {
                auto img = rep.images.find(&o);
                if (img != rep.images.end())
                    inner = QStringLiteral("<img style=\"width:100%;height:100%\" src=\"data:image/png;base64,%1\">")
                                .arg(QString::fromLatin1(pngBytes(img->second).toBase64()));
            } else if (!it.blank && o.kind == ObjectKind::Barcode) {
                // A picture of the code at print resolution, so it scans from a printout of the page.
                inner = QStringLiteral("<img style=\"width:100%;height:100%\" src=\"data:image/png;base64,%1\">")
                            .arg(QString::fromLatin1(pngBytes(itemPicture(it, rep, 300)).toBase64()));
            } else if (!it.blank && !it.text.isEmpty()) {
                const QFont f = paint::font(o.font);
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;padding:0 0.5mm;")
                             .arg(o.font.family.toHtmlEscaped(), QString::number(o.font.size), htmlColour(o.textColor));
                if (o.font.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (o.font.italic)
                    style += QStringLiteral("font-style:italic;");
                // The box is a flex container with the text span as its one child, so these two
                // properties place the whole text block: justify-content across, align-items down.
                style += QStringLiteral("justify-content:%1;align-items:%2;")
                             .arg(o.halign == HAlign::Left ? QStringLiteral("flex-start")
                                  : o.halign == HAlign::Center ? QStringLiteral("center") : QStringLiteral("flex-end"),
                                  o.valign == VAlign::Top ? QStringLiteral("flex-start")
                                  : o.valign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("flex-end"));
                // Both values keep line breaks and runs of spaces; only pre-wrap also breaks lines
                // at the box's width.
                style += o.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
                // Placing the span does not align the lines inside it, so a text of several lines
                // needs text-align as well. Left is what the browser does anyway.
                if (o.halign != HAlign::Left)
                    style += o.halign == HAlign::Center ? QStringLiteral("text-align:center;") : QStringLiteral("text-align:right;");
                inner = QStringLiteral("<span>%1</span>").arg(it.text.toHtmlEscaped());
                Q_UNUSED(f);
            }
            // Both values go in with one arg() call, which does not look for markers in what it
            // inserts. Chained calls would take a "%2" inside a report text for a placeholder.
            h += QStringLiteral("<div class=\"o\" style=\"%1\">%2</div>\n").arg(style, inner);
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // export leaves an existing file intact. commit() also reports an earlier failed write, which
    // is why write() is not checked itself.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入 HTML 文件 %1：%2").arg(path, f.errorString()));
    f.write(h.toUtf8());
    if (!f.commit())
        throw Error(QStringLiteral("无法写入 HTML 文件 %1：%2").arg(path, f.errorString()));
}

namespace {

// Word processors measure in twips (1/1440 inch) and draw lines in EMU (1/12700 point).
int twips(double mm)
{
    return qRound(mm * 1440 / 25.4);
}

// Drawing objects want colours as one number with red in the lowest byte: pure red is 255, pure
// blue 16711680.
int bgr(const QColor &c)
{
    return c.red() | c.green() << 8 | c.blue() << 16;
}

// Text as RTF: the syntax characters escaped, anything beyond ASCII as UTF-16 units (\uN with a
// '?' for readers that lack Unicode, written as a hex byte: some readers take a literal one and the
// characters after it for the rest of the control word), line breaks as line breaks.
QString rtfText(const QString &s)
{
    QString out;
    out.reserve(s.size() * 2);
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u == '\n') {
            out += QLatin1String("\\line ");
        } else if (u == '\t') {
            out += QLatin1String("\\tab ");
        } else if (u < 0x20) {
            // Other control characters, carriage returns among them, are dropped.
            continue;
        } else if (u < 0x80) {
            out += ch;
        } else {
            out += QStringLiteral("\\u%1\\'3f").arg(int(int16_t(u)));
        }
    }
    return out;
}

// Breaks the digits into lines of 128, that is 64 bytes each; RTF readers skip line ends inside
// picture data.
QString rtfHex(const QByteArray &bytes)
{
    QString out;
    const QByteArray hex = bytes.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out += QLatin1String(hex.mid(i, 128));
        out += QLatin1Char('\n');
    }
    return out;
}

// Writes the prepared pages as a word-processor document: one page of the report is one page of the
// document, each text a paragraph frame at its place on the page, pictures (images, barcodes) framed
// likewise, lines, frame sides and fills as drawing objects. Frames let the flowing text through, so
// the one tiny paragraph each page has for its drawings and its page break is never pushed away.
class RtfWriter
{
public:
    // Sets up the measuring device before any text is laid out, and registers the default font
    // first so that it gets index 0, which \deff0 in the head refers to.
    explicit RtfWriter(const PreparedReport &rep) : m_rep(rep)
    {
        m_device = QImage(1, 1, QImage::Format_RGB32);
        m_device.setDotsPerMeterX(qRound(kDpi / 0.0254));
        m_device.setDotsPerMeterY(qRound(kDpi / 0.0254));
        fontIndex(QStringLiteral("WenQuanYi Zen Hei"));   // the default font
    }

    // The body is built before the head, because writing the items is what fills the font and
    // colour tables. The head then lists both tables in index order and the body is appended after
    // it.
    QByteArray document()
    {
        QString body;
        const auto &pages = m_rep.pages;
        if (!pages.empty())
            body += sectionHead(pages.front().size);
        for (size_t i = 0; i < pages.size(); ++i) {
            QString shapes;
            // Must be set before item() is called, since roomBeside() looks for neighbours on this
            // page.
            m_page = &pages[i];
            for (const PreparedItem &it : pages[i].items)
                item(it, body, shapes);
            // The page's drawings sit in its one flowing paragraph, which also ends the page.
            body += QLatin1String("\\pard\\plain\\fs2 ") + shapes;
            // Between pages of one size a page break inside the paragraph is enough. A change of
            // size needs a new section after the paragraph, because paper size belongs to the
            // section; its \sbkpage starts the new page. The last page gets neither, so no empty
            // page follows.
            if (i + 1 < pages.size() && pages[i + 1].size == pages[i].size)
                body += QLatin1String("\\page");
            body += QLatin1String("\\par\n");
            if (i + 1 < pages.size() && pages[i + 1].size != pages[i].size)
                body += QLatin1String("\\sect") + sectionHead(pages[i + 1].size);
        }
        // A report without pages still gets one empty paragraph as its content.
        if (pages.empty())
            body += QLatin1String("\\pard\\plain\\par\n");

        QString doc = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\\deflang2052\\deflangfe2052\n{\\fonttbl");
        for (int i = 0; i < int(m_fonts.size()); ++i) {
            const QString &family = m_fonts[size_t(i)];
            doc += QStringLiteral("{\\f%1\\fnil\\fcharset%2 %3").arg(i).arg(chineseFont(family) ? 134 : 0).arg(fontName(family));
            // The font drawn in its stead here when the reader's system lacks it too.
            const QStringList drawn = paint::font(FontSpec{family, 9, false, false}).families();
            if (!drawn.isEmpty() && drawn.back() != family)
                doc += QStringLiteral("{\\*\\falt %1}").arg(rtfText(drawn.back()));
            doc += QLatin1String(";}");
        }
        doc += QLatin1String("}\n{\\colortbl;");
        // The lone semicolon after \colortbl is entry 0, the reader's automatic colour, so the
        // colours listed here start at 1, as colourIndex() counts them.
        for (const QColor &c : m_colours)
            doc += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        doc += QLatin1String("}\n\\viewkind1");
        if (!pages.empty())
            doc += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0")
                       .arg(twips(pages.front().size.width()))
                       .arg(twips(pages.front().size.height()));
        doc += QLatin1Char('\n') + body + QLatin1String("}\n");
        // Nothing is lost here: rtfText() and fontName() have turned all characters beyond ASCII
        // into escapes.
        return doc.toLatin1();
    }

private:
    static constexpr double kDpi = 720;
    static constexpr double kGapMm = 0.5;   // the air the page drawing keeps between a text and its frame

    // Starts a section with its own paper size and no margins, so frame positions count from the
    // paper's corner. Pages wider than high are also marked as landscape.
    static QString sectionHead(const QSizeF &mm)
    {
        return QStringLiteral("\\sectd\\sbkpage\\pgwsxn%1\\pghsxn%2\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0"
                              "\\headery0\\footery0%3\n")
            .arg(twips(mm.width()))
            .arg(twips(mm.height()))
            .arg(mm.width() > mm.height() ? QStringLiteral("\\lndscpsxn") : QString());
    }

    // Decides between character set 134 (GB2312) and 0 in the font table. A font that is not
    // installed here counts as Chinese, since its writing systems cannot be looked up.
    static bool chineseFont(const QString &family)
    {
        for (const QChar ch : family)
            if (ch.unicode() >= 0x80)
                return true;
        return !QFontDatabase::hasFamily(family) ||
               QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
    }

    // Font names in the bytes of their Chinese code page, as word processors write and read them.
    static QString fontName(const QString &family)
    {
        QString out;
        QStringEncoder gbk("GBK", QStringConverter::Flag::ConvertInvalidToNull);
        for (const QChar ch : family) {
            const QByteArray bytes = ch.unicode() < 0x80 ? QByteArray() : QByteArray(gbk(QString(ch)));
            if (bytes.isEmpty() || bytes.contains('\0')) {
                out += rtfText(QString(ch));
                continue;
            }
            for (const char b : bytes)
                out += QStringLiteral("\\'%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
        }
        return out;
    }

    // Returns the number to use after \f, adding the family on first use. Entries are never moved
    // or removed, since numbers already written to the body point at them.
    int fontIndex(const QString &family)
    {
        const auto at = std::find(m_fonts.begin(), m_fonts.end(), family);
        if (at != m_fonts.end())
            return int(at - m_fonts.begin());
        m_fonts.push_back(family);
        return int(m_fonts.size()) - 1;
    }

    // Returns the number for \cf or \cbpat, counted from 1. An invalid colour counts as black, and
    // colours differing only in transparency share an entry, since rgb() ignores it.
    int colourIndex(const QColor &c)
    {
        const QColor rgb = c.isValid() ? c.toRgb() : QColor(Qt::black);
        for (int i = 0; i < int(m_colours.size()); ++i)
            if (m_colours[size_t(i)].rgb() == rgb.rgb())
                return i + 1;
        m_colours.push_back(rgb);
        return int(m_colours.size());
    }

    // A drawing object on the page: a line (type 20) or a rectangle (type 1), in mm.
    void shape(QString &out, int type, const QRectF &mm, bool flipH, const QColor &line, double lineWidthPt,
               const QColor &fill)
    {
        // Lines may run backwards with a negative width or height, but the shape's box needs
        // ordered edges. The direction lost here comes back through flipH.
        const QRectF r = mm.normalized();
        // The counter serves as both stacking order and identity: later shapes lie above earlier
        // ones, and ids start at 1025. Calling shape() in the page's drawing order is therefore
        // what keeps the stacking right.
        ++m_shapes;
        out += QStringLiteral("{\\shp{\\*\\shpinst\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4\\shpfhdr0"
                              "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt%5"
                              "\\shpz%6\\shplid%7")
                   .arg(twips(r.left()))
                   .arg(twips(r.top()))
                   .arg(twips(r.right()))
                   .arg(twips(r.bottom()))
                   .arg(fill.isValid() ? 1 : 0)
                   .arg(m_shapes)
                   .arg(1024 + m_shapes);
        const auto prop = [&out](const char *name, qint64 value) {
            out += QStringLiteral("{\\sp{\\sn %1}{\\sv %2}}").arg(QLatin1String(name)).arg(value);
        };
        prop("shapeType", type);
        prop("posrelh", 1);
        prop("posrelv", 1);
        if (flipH)
            prop("fFlipH", 1);
        // An invalid colour means "none" for line and fill alike, so a caller gets a bare fill or
        // a bare outline by passing QColor().
        prop("fLine", line.isValid() ? 1 : 0);
        if (line.isValid()) {
            prop("lineColor", bgr(line));
            // Line widths go from points to EMU: 0.5 pt is written as 6350.
            prop("lineWidth", qRound64(lineWidthPt * 12700));
        }
        prop("fFilled", fill.isValid() ? 1 : 0);
        if (fill.isValid())
            prop("fillColor", bgr(fill));
        // Fills lie under the texts, as the page draws them first; bare lines may lie over them.
        if (fill.isValid())
            prop("fBehindDocument", 1);
        out += QLatin1String("}}\n");
    }

    // Opens a paragraph fixed at a place on the page; the caller adds the content and the closing
    // \par. The minus in \absh makes the height exact, where a positive one would let the frame
    // grow. Zero would mean automatic size, so both sides are at least one twip, and positions
    // stop at the page's top left edge.
    static QString frame(const QRectF &mm)
    {
        return QStringLiteral("\\pard\\plain\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4\\dxfrtext0\\dfrmtxtx0"
                              "\\dfrmtxty0\\wrapthrough\\nosnaplinegrid")
            .arg(twips(std::max(0.0, mm.x())))
            .arg(twips(std::max(0.0, mm.y())))
            .arg(std::max(1, twips(mm.width())))
            .arg(std::max(1, twips(mm.height())));
    }

    // The goal sizes, in twips, set how large the picture appears, whatever its pixel count. A 300
    // dpi barcode thus keeps its full detail while filling just its cell.
    void picture(QString &out, const QRectF &mm, const QImage &img)
    {
        out += frame(mm) + QStringLiteral("\\fs2{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                               .arg(qRound(mm.width() * 100))
                               .arg(qRound(mm.height() * 100))
                               .arg(twips(mm.width()))
                               .arg(twips(mm.height()));
        out += rtfHex(pngBytes(img)) + QLatin1String("}\\par\n");
    }

    // Of a line drawn unwrapped in a width (device pixels) with an alignment, the characters the
    // page shows whole: it clips the line at the width, so a line too long loses what lies beyond
    // it, on the side or sides away from the alignment.
    static QString visiblePart(const QFontMetricsF &fm, const QString &line, double width, HAlign align)
    {
        const double natural = fm.horizontalAdvance(line);
        if (natural <= width)
            return line;
        // Where the line starts relative to the visible width. With a width of 100 and a natural
        // length of 140 it is 0 for left, -40 for right and -20 for centred text, so the overhang
        // falls on the far side or on both.
        const double x0 = align == HAlign::Left ? 0 : align == HAlign::Right ? width - natural : (width - natural) / 2;
        constexpr double eps = 0.01;
        QString kept;
        // Steps by grapheme, so a surrogate pair or a letter with its combining marks is kept or
        // dropped as a whole.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        qsizetype from = 0;
        double start = x0;
        for (qsizetype to = graphemes.toNextBoundary(); to != -1 && start <= width; to = graphemes.toNextBoundary()) {
            // Measures the whole prefix instead of adding up single characters, so that kerning
            // and shaping count as they do in the drawn line. The small tolerance keeps a
            // character that misses the edge only by rounding.
            const double end = x0 + fm.horizontalAdvance(line.left(to));
            if (start >= -eps && end <= width + eps)
                kept += line.mid(from, to - from);
            from = to;
            start = end;
        }
        return kept;
    }

    // How far past its cell to one side a text's frame spanning `rows` may reach before it lies
    // over another item of the page (its text, picture or fill).
    double roomBeside(const PreparedItem &self, const QRectF &rows, bool right) const
    {
        double room = std::numeric_limits<double>::max();
        for (const PreparedItem &other : m_page->items) {
            const ObjectKind kind = other.object->kind;
            if (&other == &self || kind == ObjectKind::Line || kind == ObjectKind::Rect)
                continue;
            const QRectF q = other.rect.normalized();
            if (q.bottom() <= rows.top() || q.top() >= rows.bottom())
                continue;
            if (right && q.right() > self.rect.right())
                room = std::min(room, std::max(0.0, q.left() - self.rect.right()));
            else if (!right && q.left() < self.rect.left())
                room = std::min(room, std::max(0.0, self.rect.left() - q.right()));
        }
        return room;
    }

    void text(QString &out, const PreparedItem &it)
    {
        const ReportObject &o = *it.object;
        const QFontMetricsF fm(paint::font(o.font), &m_device);
        const double pxPerMm = kDpi / 25.4;
        // A 10 mm cell leaves 9 mm for text; cells of 2 mm or less keep their full width.
        const double gap = it.rect.width() > 4 * kGapMm ? kGapMm : 0;
        QRectF r = it.rect.adjusted(gap, 0, -gap, 0);
        QStringList lines = it.text.split(QLatin1Char('\n'));
        if (!o.wordWrap) {
            for (QString &line : lines)
                line = visiblePart(fm, line, r.width() * pxPerMm, o.halign);
            // With no character visible as a whole there is nothing to frame. The fill and frame
            // sides are written by item() regardless.
            if (lines.join(QString()).isEmpty())
                return;
        }
        // Vertical alignment: the frame starts where the drawn text block starts.
        const double block = paint::textHeightMm(o, it.text, it.rect.width()) - 2 * kGapMm;
        double down = 0;
        if (o.valign == VAlign::Center)
            down = (r.height() - block) / 2;
        else if (o.valign == VAlign::Bottom)
            down = r.height() - block;
        // setTop() keeps the bottom edge, so the height left afterwards is the room below the
        // text's start, which the height limits further down rely on. A text taller than its cell
        // starts at the cell's top instead of above it.
        r.setTop(r.top() + std::max(0.0, down));
        // Some readers paint a frame white: over a fill it holds just the text, shaded in the fill.
        const double lineMm = fm.lineSpacing() / pxPerMm;
        QString shading;
        if (o.fillColor.isValid()) {
            r.setHeight(std::min(r.height(), std::max(block, lineMm)));
            shading = QStringLiteral("\\cbpat%1").arg(colourIndex(o.fillColor));
        }
        if (!o.wordWrap) {
            // A reader that measures a little wider than the page must not wrap a line: the frame
            // grows away from the side the text is aligned to, into the air of its cell and the
            // free room beside it, never over another item, which its white would cover. It holds
            // the lines and no more, so what a reader still wraps is cut off, as the page clips.
            r.setHeight(std::min(r.height(), lines.size() * lineMm + 0.1));
            double natural = 0;
            for (const QString &line : lines)
                natural = std::max(natural, fm.horizontalAdvance(line) / pxPerMm);
            // Room wanted beyond the present width: the longest line plus a tenth and half a
            // millimetre. A 20 mm line in a 21 mm frame asks for 22.5 - 21 = 1.5 mm.
            const double extra = natural * 1.1 + 0.5 - r.width();
            if (extra > 0) {
                // The frame may first take back the gap inside its own cell, then the free room
                // beside it. With a gap of 0.5 mm and a neighbour 0.3 mm away, a wish for 1.5 mm
                // is cut to 0.8.
                const auto reach = [&](bool right, double want) {
                    return std::min(want, gap + roomBeside(it, r, right));
                };
                if (o.halign == HAlign::Right) {
                    r.setLeft(r.left() - reach(false, extra));
                } else if (o.halign == HAlign::Center) {
                    // Both sides grow by the same amount, the smaller of the two, as uneven growth
                    // would shift the centre of the text.
                    const double side = std::min(reach(false, extra / 2), reach(true, extra / 2));
                    r.adjust(-side, 0, side, 0);
                } else {
                    r.setRight(r.right() + reach(true, extra));
                }
            }
        }
        const char *align = o.halign == HAlign::Center ? "\\qc" : o.halign == HAlign::Right ? "\\qr" : "\\ql";
        // The minus after \sl makes the line spacing exact, matching the page's, and \fs counts
        // half points, so 10.5 pt is written as 21. The report text is inserted last so that a "%"
        // followed by a digit in it is not taken for one of the markers.
        out += frame(r) + QStringLiteral("%1%2\\sl-%3\\slmult0{\\f%4\\fs%5%6%7\\cf%8 %9}\\par\n")
                              .arg(QLatin1String(align), shading)
                              .arg(twips(lineMm))
                              .arg(fontIndex(o.font.family))
                              .arg(qRound(o.font.size * 2))
                              .arg(o.font.bold ? QStringLiteral("\\b") : QString())
                              .arg(o.font.italic ? QStringLiteral("\\i") : QString())
                              .arg(colourIndex(o.textColor))
                              .arg(rtfText(lines.join(QLatin1Char('\n'))));
    }

    // Sorts one item into the two streams of its page: texts and pictures go to frames, lines,
    // fills and borders to shapes. The fill is written before the borders, so the borders stack
    // above it.
    void item(const PreparedItem &it, QString &frames, QString &shapes)
    {
        const ReportObject &o = *it.object;
        const QRectF &r = it.rect;
        switch (o.kind) {
        case ObjectKind::Line:
            // Exactly one negative side means the line rises from lower left to upper right, which
            // a shape shows by flipping. Width 10 with height -5 is flipped; -10 with -5 is the
            // same diagonal as 10 with 5 and is not.
            shape(shapes, 20, r, (r.width() < 0) != (r.height() < 0), o.frame.color, o.lineWidth, QColor());
            return;
        case ObjectKind::Rect:
            shape(shapes, 1, r, false, o.frame.color, o.lineWidth, o.fillColor);
            return;
        default: break;
        }
        if (o.fillColor.isValid())
            shape(shapes, 1, r, false, QColor(), 0, o.fillColor);
        if (!it.blank) {
            if (o.kind == ObjectKind::Image) {
                const auto img = m_rep.images.find(&o);
                if (img != m_rep.images.end())
                    picture(frames, r, img->second);
            } else if (o.kind == ObjectKind::Barcode) {
                // The symbol as the page draws it, at print resolution so it scans; its frame is drawn apart.
                ReportObject bare = o;
                // Clears the frame on a copy of the object, as the picture would otherwise contain
                // it and the shapes below would draw it a second time. The copy has to live until
                // itemPicture() returns.
                bare.frame = Frame();
                PreparedItem local = it;
                local.object = &bare;
                picture(frames, r, itemPicture(local, m_rep, 300));
            } else if (!it.text.isEmpty()) {
                text(frames, it);
            }
        }
        const Frame &f = o.frame;
        // A closed frame is one rectangle without fill; a partial one needs a separate line for
        // each side.
        if (f.left && f.top && f.right && f.bottom) {
            shape(shapes, 1, r, false, f.color, f.width, QColor());
            return;
        }
        if (f.top)
            shape(shapes, 20, QRectF(r.topLeft(), r.topRight()), false, f.color, f.width, QColor());
        if (f.bottom)
            shape(shapes, 20, QRectF(r.bottomLeft(), r.bottomRight()), false, f.color, f.width, QColor());
        if (f.left)
            shape(shapes, 20, QRectF(r.topLeft(), r.bottomLeft()), false, f.color, f.width, QColor());
        if (f.right)
            shape(shapes, 20, QRectF(r.topRight(), r.bottomRight()), false, f.color, f.width, QColor());
    }

    // Held by reference, so the prepared report must outlive the writer.
    const PreparedReport &m_rep;
    const PreparedPage *m_page = nullptr;   // the page being written
    QImage m_device;                 // measures texts at a fine resolution, as the page layout does
    // A font's position here is its \f number; a colour's position in m_colours is one less than
    // its \cf number.
    std::vector<QString> m_fonts;
    std::vector<QColor> m_colours;
    int m_shapes = 0;
};

} // namespace

void Report::exportRtf(const QString &path) const
{
    // The whole document is built in memory before the target is opened.
    const QByteArray doc = RtfWriter(prepared()).document();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入 RTF 文件 %1：%2").arg(path, f.errorString()));
    f.write(doc);
    if (!f.commit())
        throw Error(QStringLiteral("无法写入 RTF 文件 %1：%2").arg(path, f.errorString()));
}

void Report::exportXlsx(const QString &path) const
{
    const PreparedReport &rep = prepared();
    // Columns are the distinct left edges of the texts over all pages; rows the distinct tops of
    // each page, pages one after the other.
    auto key = [](double mm) { return qRound(mm * 2); };   // half-millimetre grid
    // Blank items take no part in the grid. An item that is merely empty does: it reserves its row
    // and column though nothing is written there, so gaps in the layout survive.
    auto isCell = [](const PreparedItem &it) {
        return (it.object->kind == ObjectKind::Text || it.object->kind == ObjectKind::Field) && !it.blank;
    };
    std::set<int> lefts;
    for (const PreparedPage &pg : rep.pages)
        for (const PreparedItem &it : pg.items)
            if (isCell(it))
                lefts.insert(key(it.rect.x()));
    std::map<int, int> colOf;
    for (int l : lefts)
        colOf.emplace(l, int(colOf.size()));

    const QByteArray file = QFile::encodeName(path);
    // From here on the workbook must reach workbook_close(), which both writes the file and frees
    // it. Code added in between must not return or throw.
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        throw Error(QStringLiteral("无法写入 Excel 文件 %1").arg(path));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *wrap = workbook_add_format(wb);
    format_set_text_wrap(wrap);
    std::map<QString, lxw_format *> numFormats;
    int rowBase = 0;
    std::map<int, double> colWidth;
    for (const PreparedPage &pg : rep.pages) {
        std::set<int> tops;
        for (const PreparedItem &it : pg.items)
            if (isCell(it))
                tops.insert(key(it.rect.y()));
        std::map<int, int> rowOf;
        for (int t : tops)
            rowOf.emplace(t, rowBase + int(rowOf.size()));
        for (const PreparedItem &it : pg.items) {
            const ReportObject &o = *it.object;
            if (!isCell(it) || it.text.isEmpty())
                continue;
            const lxw_row_t r = lxw_row_t(rowOf[key(it.rect.y())]);
            const lxw_col_t c = lxw_col_t(colOf[key(it.rect.x())]);
            colWidth[int(c)] = std::max(colWidth[int(c)], it.rect.width());
            if (it.number) {
                // Numbers stay numbers, shown with the object's display mask.
                lxw_format *fmt = nullptr;
                if (!o.displayFormat.isEmpty()) {
                    // One format object for each display mask, reused by all cells with that mask,
                    // so the workbook does not gain a format per number.
                    auto &slot = numFormats[o.displayFormat];
                    if (!slot) {
                        slot = workbook_add_format(wb);
                        format_set_num_format(slot, o.displayFormat.toUtf8().constData());
                    }
                    fmt = slot;
                }
                // A null format means the default one, used for numbers without a mask.
                worksheet_write_number(ws, r, c, it.number->toDouble(), fmt);
            } else {
                worksheet_write_string(ws, r, c, it.text.toUtf8().constData(), o.wordWrap ? wrap : nullptr);
            }
        }
        // The next page continues below this one. Only rows in use are counted, so a page with no
        // texts adds none.
        rowBase += int(rowOf.size());
    }
    for (const auto &[c, w] : colWidth)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, w / 2.2), nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw Error(QStringLiteral("无法写入 Excel 文件 %1").arg(path));
}

// Returns the names written, in page order. A single page keeps the given path, while three pages
// of report.png become report_1.png to report_3.png. A path without a suffix just gets the number
// at its end. A report without pages writes nothing and returns an empty list, and a failure part
// way leaves the earlier files in place.
QStringList Report::exportImages(const QString &path, const char *format, double dpi) const
{
    const PreparedReport &rep = prepared();
    QStringList files;
    const QFileInfo fi(path);
    for (int i = 0; i < int(rep.pages.size()); ++i) {
        QString name = path;
        if (rep.pages.size() > 1) {
            const QString suffix = fi.suffix();
            const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
            name = stem + QStringLiteral("_%1").arg(i + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        }
        // JPEG is saved at quality 92; -1 leaves the choice to the image writer. The null check on
        // format keeps qstricmp() from treating a missing format as a name; save() then goes by
        // the file suffix.
        if (!pageImage(i, dpi).save(name, format, format && qstricmp(format, "JPEG") == 0 ? 92 : -1))
            throw Error(QStringLiteral("无法写入图片文件 %1").arg(name));
        files << name;
    }
    return files;
}

// Looks only at what follows the last dot, in any letter case: a.b.PDF is a PDF. An unknown or
// absent suffix gives no value, leaving the choice to the caller.
std::optional<ExportFormat> Report::formatForSuffix(const QString &path)
{
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == QLatin1String("pdf"))
        return ExportFormat::Pdf;
    if (s == QLatin1String("html") || s == QLatin1String("htm"))
        return ExportFormat::Html;
    if (s == QLatin1String("rtf"))
        return ExportFormat::Rtf;
    if (s == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    if (s == QLatin1String("png"))
        return ExportFormat::Png;
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return ExportFormat::Jpeg;
    return std::nullopt;
}

// Returns the files actually written: the given path for the document formats, or the possibly
// numbered names from exportImages(), which may differ from the path.
QStringList Report::exportTo(ExportFormat format, const QString &path) const
{
    switch (format) {
    case ExportFormat::Pdf: exportPdf(path); break;
    case ExportFormat::Html: exportHtml(path); break;
    case ExportFormat::Rtf: exportRtf(path); break;
    case ExportFormat::Xlsx: exportXlsx(path); break;
    case ExportFormat::Png: return exportImages(path, "PNG");
    case ExportFormat::Jpeg: return exportImages(path, "JPEG");
    }
    return {path};
}

void Report::printTo(QPrinter &printer)
{
    const PreparedReport &rep = prepared();
    if (rep.pages.empty())
        throw Error(QStringLiteral("没有可打印的页"));
    int from = 1, to = int(rep.pages.size());
    // The range counts from 1 and applies only when page printing was chosen with a first page. A
    // missing last page means the end of the report, and one past the end is cut: 3 to 9 of five
    // pages prints 3 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    // Puts the origin at the paper's corner instead of that of the printable area; otherwise
    // everything would be shifted by the printer's margins.
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(rep.pages[size_t(from - 1)]));
    QPainter p;
    if (!p.begin(&printer))
        throw Error(QStringLiteral("无法开始打印（打印机 \"%1\"）").arg(printer.printerName()));
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            // As with PDF, the size must be set before the page it applies to is started.
            printer.setPageLayout(layoutFor(rep.pages[size_t(i - 1)]));
            if (!printer.newPage())
                throw Error(QStringLiteral("打印第 %1 页失败").arg(i));
        }
        drawPage(p, rep, i - 1, QPointF());
    }
    if (!p.end())
        throw Error(QStringLiteral("打印失败（打印机 \"%1\"）").arg(printer.printerName()));
    // Reached only once the job has ended without error, so listeners are not told of failed
    // prints.
    Q_EMIT afterPrint();
}

// Returns false only when the user cancels the dialog; printing failures come out of printTo() as
// Error. A blank printer name leaves the system's default printer selected.
bool Report::print(const QString &printerName, bool showDialog, QWidget *parent)
{
    prepared();
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.trimmed().isEmpty())
        printer.setPrinterName(printerName.trimmed());
    // The dialog writes the chosen printer and page range into the printer object, where printTo()
    // reads the range.
    if (showDialog) {
        QPrintDialog dlg(&printer, parent);
        dlg.setMinMax(1, pageCount());
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    printTo(printer);
    return true;
}

} // namespace report
