// Drawing of prepared items, shared by rendering, measuring and exports (engine-internal).
#pragma once

#include "Report.h"

#include <QFont>

class QPainter;

namespace report::paint {

// The font to draw with: a family the system lacks is replaced by one that has the CJK glyphs,
// so Chinese text renders and PDF text extracts exactly.
QFont font(const FontSpec &spec);

// Height in mm that the text needs in an object of the given width (word wrap applied).
double textHeightMm(const ReportObject &o, const QString &text, double widthMm);

// Draws one item; the scale is device pixels per mm, the origin the page's top-left corner.
void drawItem(QPainter &p, const PreparedItem &item, const PreparedReport &rep, double sx, double sy,
              const QPointF &origin);

// The barcode symbol's bars (in a unit square of the symbol's own size) or a reason it fails.
struct BarcodeShape
{
    QSizeF size;                      // symbol units
    std::vector<QRectF> bars;
    struct Label { QPointF pos; double size; QString text; int halign; };  // 0 centre, 1 left, 2 right
    std::vector<Label> labels;
    QString error;
};
BarcodeShape barcode(BarcodeType type, const QString &value, bool showText);

} // namespace report::paint
