/*
 * Turns prepared report items, placed in millimetres, into painter calls at a given scale, and
 * measures the height a text needs. drawItem() converts the item's rectangle to device pixels,
 * then paints background, content and frame in that order; lines and rectangles are finished
 * early. Barcodes are encoded by zint into shapes without a device size, which drawBarcode()
 * stretches into the object. Measuring and drawing share font() and textFlags(), so that word wrap
 * is worked out from the same settings in both.
 */
#include "Paint.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QRegularExpression>
#include <zint.h>

namespace report::paint {

namespace {

const QString kCjkFamily = QStringLiteral("WenQuanYi Zen Hei");

// 0.5 mm of air between a text and its frame, as text boxes usually keep.
constexpr double kGapMm = 0.5;

int textFlags(const ReportObject &o)
{
    int f = 0;
    switch (o.halign) {
    case HAlign::Left: f |= Qt::AlignLeft; break;
    case HAlign::Center: f |= Qt::AlignHCenter; break;
    case HAlign::Right: f |= Qt::AlignRight; break;
    }
    switch (o.valign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Center: f |= Qt::AlignVCenter; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    if (o.wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}

// A point is 1/72 inch: 1 pt at 96 dpi (about 3.78 px per mm) gives 1.33 px.
double ptToPx(double pt, double pxPerMm)
{
    return pt * 25.4 / 72.0 * pxPerMm;
}

QFont scaledFont(const FontSpec &spec, double pxPerMmY, const QPaintDevice *dev)
{
    QFont f = font(spec);
    // Sizes follow the page scale whatever the device's own resolution is.
    const double dpi = dev ? dev->logicalDpiY() : 96.0;
    // Qt turns points into pixels as pt * dpi / 72, so dividing by the dpi here cancels it out. A
    // 10 pt font at 3.78 px per mm comes to about 13.3 px on any device: 10 pt is requested at 96
    // dpi, 5 pt at 192 dpi.
    f.setPointSizeF(spec.size * pxPerMmY * 25.4 / dpi);
    return f;
}

void drawBarcode(QPainter &p, const PreparedItem &it, const QRectF &r, double sy)
{
    const ReportObject &o = *it.object;
    const BarcodeShape shape = barcode(o.barcodeType, it.text, o.barcodeShowText);
    // A value that cannot be encoded puts its reason in the object's place, and drawing of the
    // page goes on.
    if (!shape.error.isEmpty()) {
        p.setPen(Qt::red);
        p.setFont(scaledFont(FontSpec{kCjkFamily, 7, false, false}, sy, p.device()));
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, shape.error);
        return;
    }
    double kx = r.width() / shape.size.width();
    double ky = r.height() / shape.size.height();
    QPointF at = r.topLeft();
    // QR modules must stay square, so the smaller scale serves both axes and the symbol is
    // centred. A 50 x 50 symbol in 200 x 100 px gets scale 2 and moves 50 px right.
    if (o.barcodeType == BarcodeType::QrCode) {
        kx = ky = std::min(kx, ky);
        at += QPointF((r.width() - shape.size.width() * kx) / 2, (r.height() - shape.size.height() * ky) / 2);
    }
    // Without a pen the bars keep their exact width; an outline would widen them and narrow the
    // gaps.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF &b : shape.bars)
        p.drawRect(QRectF(at.x() + b.x() * kx, at.y() + b.y() * ky, b.width() * kx, b.height() * ky));
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    for (const auto &l : shape.labels) {
        QFont f(QStringLiteral("DejaVu Sans"));
        // QFont takes no pixel size of 0 or less, hence the minimum for tiny symbols.
        f.setPixelSize(std::max(1, int(l.size * ky)));
        p.setFont(f);
        const QFontMetricsF fm(f, p.device());
        const double w = fm.horizontalAdvance(l.text);
        // The label's x is its centre, left or right end by halign: a text 40 px wide moves left
        // by 20, 0 or 40. The y is the baseline, as drawText() expects for a point.
        const double x = at.x() + l.pos.x() * kx - (l.halign == 1 ? 0 : l.halign == 2 ? w : w / 2);
        p.drawText(QPointF(x, at.y() + l.pos.y() * ky), l.text);
    }
}

// Why the barcode library refused a value, in the operator's words: its own text is English.
QString barcodeFault(int rc, const QString &libraryText)
{
    switch (rc) {
    case ZINT_ERROR_INVALID_CHECK: {
        // "Invalid check digit '1', expecting '2'": the digit it should have is worth telling.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("expecting '(.)'")).match(libraryText);
        return m.hasMatch() ? QStringLiteral("校验位不对，应为%1。").arg(m.captured(1)) : QStringLiteral("校验位不对。");
    }
    case ZINT_ERROR_TOO_LONG: return QStringLiteral("位数不符合这种条码的要求。");
    case ZINT_ERROR_INVALID_DATA: return QStringLiteral("含有这种条码不能表示的字符。");
    default: return QStringLiteral("条码库不能生成这个条码（错误号%1）。").arg(rc);
    }
}

} // namespace

// A family without Simplified Chinese stays first in the list, and the CJK family supplies the
// glyphs it lacks. The cache holds just the family list, since size and style differ between
// specs; a font installed later goes unnoticed for a family already looked up.
QFont font(const FontSpec &spec)
{
    static QHash<QString, QStringList> cache;
    auto it = cache.find(spec.family);
    if (it == cache.end()) {
        QStringList fams;
        if (QFontDatabase::hasFamily(spec.family) &&
            QFontDatabase::writingSystems(spec.family).contains(QFontDatabase::SimplifiedChinese))
            fams = {spec.family};
        else if (QFontDatabase::hasFamily(spec.family))
            fams = {spec.family, kCjkFamily};
        else
            fams = {kCjkFamily};
        it = cache.insert(spec.family, fams);
    }
    QFont f;
    f.setFamilies(*it);
    f.setPointSizeF(spec.size);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    return f;
}

double textHeightMm(const ReportObject &o, const QString &text, double widthMm)
{
    // A 1 x 1 image at 720 dpi stands in for a page: one point is 10 px, so rounding in the
    // metrics stays small and the result does not depend on the screen.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(int(720 / 0.0254));
        img.setDotsPerMeterY(int(720 / 0.0254));
        return img;
    }();
    const double pxPerMm = 720 / 25.4;
    const QFontMetricsF fm(font(o.font), &device);
    // A 50 mm object leaves 49 mm, about 1389 px, for text. The minimum keeps the width positive
    // for objects narrower than the two gaps.
    const double w = std::max(1.0, (widthMm - 2 * kGapMm) * pxPerMm);
    // The box is tall enough not to limit the text, and vertical alignment is dropped so that
    // measuring starts at its top.
    const QRectF b = fm.boundingRect(QRectF(0, 0, w, 1e7), textFlags(o) & ~Qt::AlignVCenter & ~Qt::AlignBottom, text);
    return b.height() / pxPerMm + 2 * kGapMm;
}

void drawItem(QPainter &p, const PreparedItem &it, const PreparedReport &rep, double sx, double sy,
              const QPointF &origin)
{
    const ReportObject &o = *it.object;
    const QRectF r(origin.x() + it.rect.x() * sx, origin.y() + it.rect.y() * sy, it.rect.width() * sx,
                   it.rect.height() * sy);
    switch (o.kind) {
    case ObjectKind::Line: {
        QPen pen(o.frame.color, std::max(ptToPx(o.lineWidth, sx), 0.5));
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    case ObjectKind::Rect: {
        p.setPen(QPen(o.frame.color, std::max(ptToPx(o.lineWidth, sx), 0.5)));
        p.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
        return;
    }
    default: break;
    }
    if (o.fillColor.isValid())
        p.fillRect(r, o.fillColor);
    // A blank item loses its content but keeps its fill and frame.
    if (!it.blank) {
        if (o.kind == ObjectKind::Image) {
            // Images are keyed by the object's address, so the item must point to the same object
            // the map was filled with; if none is found, nothing is drawn.
            auto img = rep.images.find(&o);
            if (img != rep.images.end())
                p.drawImage(r, img->second);
        } else if (o.kind == ObjectKind::Barcode) {
            drawBarcode(p, it, r, sy);
        } else if (!it.text.isEmpty()) {
            // Rows repeat the same few fonts: build each once per page scale.
            static thread_local FontSpec lastSpec;
            static thread_local double lastScale = 0;
            static thread_local int lastDpi = 0;
            static thread_local QFont lastFont;
            const int dpi = p.device()->logicalDpiY();
            // The dpi is part of the key because scaledFont() divides by it: the same scale on
            // another device needs another point size.
            if (!(lastSpec == o.font) || lastScale != sy || lastDpi != dpi) {
                lastFont = scaledFont(o.font, sy, p.device());
                lastSpec = o.font;
                lastScale = sy;
                lastDpi = dpi;
            }
            if (p.font() != lastFont)
                p.setFont(lastFont);
            // The style counts as well as the colour, because a NoPen of the right colour would
            // draw no text.
            if (p.pen().color() != o.textColor || p.pen().style() != Qt::SolidLine)
                p.setPen(o.textColor);
            // Objects up to 2 mm wide (four gaps) give up the gap, leaving their full width to the
            // text.
            const double gap = r.width() > 4 * kGapMm * sx ? kGapMm * sx : 0;
            p.drawText(r.adjusted(gap, 0, -gap, 0), textFlags(o), it.text);
        }
    }
    if (o.frame.any()) {
        p.setPen(QPen(o.frame.color, std::max(ptToPx(o.frame.width, sx), 0.5), Qt::SolidLine, Qt::SquareCap));
        if (o.frame.top && o.frame.bottom && o.frame.left && o.frame.right) {
            // The frame is drawn over the content, so a brush left set would cover it.
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            return;
        }
        // Single sides rely on the square caps, which extend a line by half its width so that two
        // sides meet in a full corner.
        if (o.frame.top)
            p.drawLine(r.topLeft(), r.topRight());
        if (o.frame.bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
        if (o.frame.left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame.right)
            p.drawLine(r.topRight(), r.bottomRight());
    }
}

BarcodeShape barcode(BarcodeType type, const QString &value, bool showText)
{
    BarcodeShape out;
    if (value.isEmpty()) {
        out.error = QStringLiteral("条码内容为空");
        return out;
    }
    zint_symbol *sym = ZBarcode_Create();
    if (!sym) {
        out.error = QStringLiteral("条码库不可用");
        return out;
    }
    switch (type) {
    case BarcodeType::Code128: sym->symbology = BARCODE_CODE128; break;
    case BarcodeType::Ean13: sym->symbology = BARCODE_EANX; break;
    case BarcodeType::QrCode: sym->symbology = BARCODE_QRCODE; break;
    }
    // Matches the UTF-8 bytes passed below, whose length is counted in bytes, not characters.
    sym->input_mode = UNICODE_MODE;
    if (type != BarcodeType::QrCode)
        sym->whitespace_width = 10;   // quiet zone inside the object, so scanners find the ends
    sym->show_hrt = showText && type != BarcodeType::QrCode ? 1 : 0;
    const QByteArray data = value.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char *>(data.constData()),
                                                     int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, and their symbol is still used.
    if (rc >= ZINT_ERROR || !sym->vector) {
        // Both arguments go into one arg() call, so a "%2" inside the value is not taken for a
        // placeholder.
        out.error = QStringLiteral("条码“%1”无法生成：%2").arg(value, barcodeFault(rc, QString::fromUtf8(sym->errtxt)));
    } else {
        out.size = QSizeF(sym->vector->width, sym->vector->height);
        // Bars and labels are copied out of zint's linked lists because ZBarcode_Delete() frees
        // them with the symbol.
        for (auto *r = sym->vector->rectangles; r; r = r->next)
            out.bars.emplace_back(r->x, r->y, r->width, r->height);
        for (auto *s = sym->vector->strings; s; s = s->next)
            out.labels.push_back({QPointF(s->x, s->y), s->fsize,
                                  QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length), s->halign});
    }
    ZBarcode_Delete(sym);
    return out;
}

} // namespace report::paint
