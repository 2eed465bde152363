#include "Paint.h"
#include "Report.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <map>
#include <set>
#include <xlsxwriter.h>

namespace report {

namespace {

QPageLayout layoutFor(const PreparedPage &pg)
{
    return QPageLayout(QPageSize(pg.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void drawPage(QPainter &p, const PreparedReport &rep, int page, const QPointF &origin)
{
    const double sx = p.device()->logicalDpiX() / 25.4;
    const double sy = p.device()->logicalDpiY() / 25.4;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem &it : rep.pages[size_t(page)].items)
        paint::drawItem(p, it, rep, sx, sy, origin);
}

QString htmlColour(const QColor &c)
{
    return c.name();
}

} // namespace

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
    QImage img(qRound(mm.width() * dpi / 25.4), qRound(mm.height() * dpi / 25.4), QImage::Format_RGB32);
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
    if (!rep.pages.empty())
        w.setPageLayout(layoutFor(rep.pages.front()));
    QPainter p;
    if (!p.begin(&w))
        throw Error(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    for (int i = 0; i < int(rep.pages.size()); ++i) {
        if (i > 0) {
            w.setPageLayout(layoutFor(rep.pages[size_t(i)]));
            w.newPage();
        }
        drawPage(p, rep, i, QPointF());
    }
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
    auto mm = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); };
    for (const PreparedPage &pg : rep.pages) {
        h += QStringLiteral("<div class=\"pg\" style=\"width:%1;height:%2\">\n").arg(mm(pg.size.width()), mm(pg.size.height()));
        for (const PreparedItem &it : pg.items) {
            const ReportObject &o = *it.object;
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(mm(it.rect.x()), mm(it.rect.y()), mm(it.rect.width()), mm(it.rect.height()));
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
            const auto side = [&](bool on, const char *name) {
                if (on)
                    style += QStringLiteral("border-%1:%2pt solid %3;").arg(QLatin1String(name)).arg(o.frame.width).arg(htmlColour(o.frame.color));
            };
            side(o.frame.left, "left");
            side(o.frame.top, "top");
            side(o.frame.right, "right");
            side(o.frame.bottom, "bottom");
            QString inner;
            if (!it.blank && o.kind == ObjectKind::Image) {
                auto img = rep.images.find(&o);
                if (img != rep.images.end()) {
                    QByteArray png;
                    QBuffer buf(&png);
                    buf.open(QIODevice::WriteOnly);
                    img->second.save(&buf, "PNG");
                    inner = QStringLiteral("<img style=\"width:100%;height:100%\" src=\"data:image/png;base64,%1\">")
                                .arg(QString::fromLatin1(png.toBase64()));
                }
            } else if (!it.blank && o.kind == ObjectKind::Barcode) {
                // A picture of the code at print resolution, so it scans from a printout of the page.
                const double dpi = 300;
                QImage img(qMax(1, qRound(it.rect.width() * dpi / 25.4)), qMax(1, qRound(it.rect.height() * dpi / 25.4)),
                           QImage::Format_RGB32);
                img.setDotsPerMeterX(qRound(dpi / 0.0254));
                img.setDotsPerMeterY(qRound(dpi / 0.0254));
                img.fill(Qt::white);
                {
                    QPainter p(&img);
                    PreparedItem local = it;
                    local.rect.moveTopLeft(QPointF());
                    paint::drawItem(p, local, rep, dpi / 25.4, dpi / 25.4, QPointF());
                }
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                img.save(&buf, "PNG");
                inner = QStringLiteral("<img style=\"width:100%;height:100%\" src=\"data:image/png;base64,%1\">")
                            .arg(QString::fromLatin1(png.toBase64()));
            } else if (!it.blank && !it.text.isEmpty()) {
                const QFont f = paint::font(o.font);
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;padding:0 0.5mm;")
                             .arg(o.font.family.toHtmlEscaped(), QString::number(o.font.size), htmlColour(o.textColor));
                if (o.font.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (o.font.italic)
                    style += QStringLiteral("font-style:italic;");
                style += QStringLiteral("justify-content:%1;align-items:%2;")
                             .arg(o.halign == HAlign::Left ? QStringLiteral("flex-start")
                                  : o.halign == HAlign::Center ? QStringLiteral("center") : QStringLiteral("flex-end"),
                                  o.valign == VAlign::Top ? QStringLiteral("flex-start")
                                  : o.valign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("flex-end"));
                style += o.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
                if (o.halign != HAlign::Left)
                    style += o.halign == HAlign::Center ? QStringLiteral("text-align:center;") : QStringLiteral("text-align:right;");
                inner = QStringLiteral("<span>%1</span>").arg(it.text.toHtmlEscaped());
                Q_UNUSED(f);
            }
            h += QStringLiteral("<div class=\"o\" style=\"%1\">%2</div>\n").arg(style, inner);
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入 HTML 文件 %1：%2").arg(path, f.errorString()));
    f.write(h.toUtf8());
    if (!f.commit())
        throw Error(QStringLiteral("无法写入 HTML 文件 %1：%2").arg(path, f.errorString()));
}

void Report::exportXlsx(const QString &path) const
{
    const PreparedReport &rep = prepared();
    // Columns are the distinct left edges of the texts over all pages; rows the distinct tops of
    // each page, pages one after the other.
    auto key = [](double mm) { return qRound(mm * 2); };   // half-millimetre grid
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
                    auto &slot = numFormats[o.displayFormat];
                    if (!slot) {
                        slot = workbook_add_format(wb);
                        format_set_num_format(slot, o.displayFormat.toUtf8().constData());
                    }
                    fmt = slot;
                }
                worksheet_write_number(ws, r, c, it.number->toDouble(), fmt);
            } else {
                worksheet_write_string(ws, r, c, it.text.toUtf8().constData(), o.wordWrap ? wrap : nullptr);
            }
        }
        rowBase += int(rowOf.size());
    }
    for (const auto &[c, w] : colWidth)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, w / 2.2), nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw Error(QStringLiteral("无法写入 Excel 文件 %1").arg(path));
}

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
        if (!pageImage(i, dpi).save(name, format, format && qstricmp(format, "JPEG") == 0 ? 92 : -1))
            throw Error(QStringLiteral("无法写入图片文件 %1").arg(name));
        files << name;
    }
    return files;
}

std::optional<ExportFormat> Report::formatForSuffix(const QString &path)
{
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == QLatin1String("pdf"))
        return ExportFormat::Pdf;
    if (s == QLatin1String("html") || s == QLatin1String("htm"))
        return ExportFormat::Html;
    if (s == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    if (s == QLatin1String("png"))
        return ExportFormat::Png;
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return ExportFormat::Jpeg;
    return std::nullopt;
}

QStringList Report::exportTo(ExportFormat format, const QString &path) const
{
    switch (format) {
    case ExportFormat::Pdf: exportPdf(path); break;
    case ExportFormat::Html: exportHtml(path); break;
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
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(rep.pages[size_t(from - 1)]));
    QPainter p;
    if (!p.begin(&printer))
        throw Error(QStringLiteral("无法开始打印（打印机 \"%1\"）").arg(printer.printerName()));
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            printer.setPageLayout(layoutFor(rep.pages[size_t(i - 1)]));
            if (!printer.newPage())
                throw Error(QStringLiteral("打印第 %1 页失败").arg(i));
        }
        drawPage(p, rep, i - 1, QPointF());
    }
    if (!p.end())
        throw Error(QStringLiteral("打印失败（打印机 \"%1\"）").arg(printer.printerName()));
    Q_EMIT afterPrint();
}

bool Report::print(const QString &printerName, bool showDialog, QWidget *parent)
{
    prepared();
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.trimmed().isEmpty())
        printer.setPrinterName(printerName.trimmed());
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
