// A report template: one page layout with bands of objects. Geometry is in millimetres from the
// band's top-left corner; font sizes and line widths are in points.
//
// File format (UTF-8 XML):
//   <lzreport version="1">
//     <page width="210" height="297" orientation="portrait" left="10" top="10" right="10" bottom="10">
//       <band type="pageHeader" height="12">
//         <text x="0" y="0" w="190" h="8" font="宋体" size="14" bold="1" halign="center">销售送货单</text>
//         <field x=".." dataset="从表" field="AMOUNT" format="0.00"/>
//         <line x="0" y="10" w="190" h="0" lineWidth="0.5"/>
//         <rect .../> <image ...>base64 PNG</image> <barcode type="code128">[从表."SPSN"]</barcode>
//       </band> ...
//   Band types: reportTitle, pageHeader, columnHeader, master, detail, summary, pageFooter.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

namespace report {

enum class BandType { ReportTitle, PageHeader, ColumnHeader, Master, Detail, Summary, PageFooter };
enum class ObjectKind { Text, Field, Line, Rect, Image, Barcode };
enum class BarcodeType { Code128, Ean13, QrCode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct FontSpec
{
    QString family = QStringLiteral("宋体");   // a family the system lacks is drawn with a CJK font
    double size = 9;                            // points
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec &o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic;
    }
};

struct Frame
{
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.5;                         // points
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
};

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF geometry;          // mm; for a line: from (x, y) to (x + w, y + h)
    FontSpec font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Center;
    bool wordWrap = false;
    bool stretch = false;     // grows (with its band) to fit word-wrapped text
    Frame frame;
    QColor textColor = Qt::black;
    QColor fillColor;         // invalid = transparent
    QString displayFormat;    // numbers: "0.00"; dates: Qt format
    bool visible = true;
    double lineWidth = 0.5;   // line and rectangle, points

    QString text;             // text: static text with [expressions]; barcode: its value (same form)
    QString dataset, field;   // data field
    QByteArray imageData;     // embedded PNG bytes
    BarcodeType barcodeType = BarcodeType::Code128;
    bool barcodeShowText = true;
};

struct Band
{
    BandType type = BandType::Detail;
    double height = 5;        // mm
    QString dataset;          // master/detail: the data source it iterates; default "主表"/"从表"
    // Detail only: an expression (usually "SumRow") giving the number of rows to which the band is
    // padded with blank rows when the data has fewer; empty = no padding.
    QString padToRows;
    std::vector<ReportObject> objects;

    QString dataSourceName() const;
};

struct PageSettings
{
    double width = 210, height = 297;          // mm, portrait measures
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
};

struct Template
{
    PageSettings page;
    std::vector<Band> bands;   // in any order; each type at most once

    const Band *band(BandType t) const;
    Band *band(BandType t);
    Band &addBand(BandType t, double height);

    // Throws report::Error naming the problem (line and column of a damaged file, unknown element).
    static Template fromBytes(const QByteArray &xml);
    static Template fromFile(const QString &path);
    QByteArray toBytes() const;
    void saveToFile(const QString &path) const;   // throws report::Error
};

QString bandTypeName(BandType t);

} // namespace report
