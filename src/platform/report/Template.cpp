/*
 * Reads report templates from XML and writes them back. Loading goes from fromFile() to
 * fromBytes() to Reader, which walks the root, the page, its bands and their objects in one
 * forward pass and throws Error with line and column at the first problem. Saving goes from
 * saveToFile() to toBytes(), which uses the same name tables as Reader. Optional attributes are
 * mostly written only when they differ from a default-built object, and Reader fills the gaps from
 * the same defaults, so the two sides must be changed together.
 */
#include "Template.h"

#include "Error.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

namespace {

// In this and the following tables the position of a name is the numeric value of its enum, cast
// in both directions. The entries must keep the order of the enums, and renaming one makes
// templates already saved with it unreadable.
const char *const kBandNames[] = {"reportTitle", "pageHeader", "columnHeader", "master",
                                  "detail",      "summary",    "pageFooter"};
const char *const kObjectNames[] = {"text", "field", "line", "rect", "image", "barcode"};
const char *const kBarcodeNames[] = {"code128", "ean13", "qr"};
const char *const kHAlignNames[] = {"left", "center", "right"};
const char *const kVAlignNames[] = {"top", "center", "bottom"};

// Ignores case and returns -1 for an unknown name. The table size is deduced, so adding a name
// needs no change here.
template <size_t N>
int indexOfName(const char *const (&names)[N], QStringView s)
{
    for (size_t i = 0; i < N; ++i)
        if (s.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString num(double d)
{
    return QString::number(d, 'g', 10);
}

// A forward-only parser. readPage() and readObject() each start on their element's start tag and
// return once its end tag is consumed, which lets the calling loop go on with the next sibling.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : r(bytes) {}

    // A root without a page is accepted and gives a template with default settings. A second page
    // is reported as an unknown element.
    Template read()
    {
        Template t;
        if (!r.readNextStartElement())
            fail(r.hasError() ? r.errorString() : QStringLiteral("文件为空或不是模板文件"));
        if (r.name() != QLatin1String("lzreport"))
            fail(QStringLiteral("根元素是 <%1>，不是 <lzreport>，不是本系统的报表格式文件").arg(r.name()));
        const QString ver = r.attributes().value(QLatin1String("version")).toString();
        if (ver != QLatin1String("1"))
            fail(QStringLiteral("不支持的模板版本 \"%1\"").arg(ver));
        bool havePage = false;
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("page") && !havePage) {
                readPage(t);
                havePage = true;
            } else {
                unknown();
            }
        }
        // readNextStartElement() returns false both at the end of an element and on broken XML.
        // Without this check a file cut off halfway would load as a shorter template.
        if (r.hasError())
            fail(r.errorString());
        return t;
    }

private:
    QXmlStreamReader r;

    [[noreturn]] void fail(const QString &why)
    {
        // The reason is inserted last, so a "%1" inside text quoted from the file is not taken for
        // a placeholder.
        throw Error(QStringLiteral("报表格式文件有误（第 %1 行第 %2 列）：%3")
                        .arg(r.lineNumber())
                        .arg(r.columnNumber())
                        .arg(why));
    }
    [[noreturn]] void unknown()
    {
        fail(QStringLiteral("未知元素 <%1>").arg(r.name()));
    }

    // The default applies only when the attribute is absent; one that is present but empty gives
    // an empty string. flag(), colour() and choice() treat the two alike, while number() rejects
    // an empty value.
    QString str(const char *name, const QString &def = QString())
    {
        const auto a = r.attributes();
        return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toString() : def;
    }
    double number(const char *name, double def)
    {
        const auto a = r.attributes();
        if (!a.hasAttribute(QLatin1String(name)))
            return def;
        bool ok = false;
        const double v = a.value(QLatin1String(name)).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("属性 %1 的值 \"%2\" 不是数字").arg(QLatin1String(name), a.value(QLatin1String(name))));
        return v;
    }
    bool flag(const char *name, bool def)
    {
        const QString v = str(name);
        if (v.isEmpty())
            return def;
        // Any other text counts as false: "TRUE" is true, but "yes" is not.
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    QColor colour(const char *name, const QColor &def)
    {
        const QString v = str(name);
        if (v.isEmpty())
            return def;
        // An invalid QColor stands for no colour, so "none" is an accepted value while a misspelt
        // colour is an error.
        if (v == QLatin1String("none"))
            return QColor();
        QColor c(v);
        if (!c.isValid())
            fail(QStringLiteral("属性 %1 的颜色 \"%2\" 无法识别").arg(QLatin1String(name), v));
        return c;
    }
    template <size_t N>
    int choice(const char *name, const char *const (&names)[N], int def)
    {
        const QString v = str(name);
        if (v.isEmpty())
            return def;
        const int i = indexOfName(names, v);
        if (i < 0)
            fail(QStringLiteral("属性 %1 的值 \"%2\" 无法识别").arg(QLatin1String(name), v));
        return i;
    }

    void readPage(Template &t)
    {
        PageSettings &p = t.page;
        p.width = number("width", p.width);
        p.height = number("height", p.height);
        // Only the exact word "landscape" turns the page; anything else, or no attribute, means
        // portrait.
        p.landscape = str("orientation") == QLatin1String("landscape");
        p.marginLeft = number("left", p.marginLeft);
        p.marginTop = number("top", p.marginTop);
        p.marginRight = number("right", p.marginRight);
        p.marginBottom = number("bottom", p.marginBottom);
        if (p.width <= 0 || p.height <= 0)
            fail(QStringLiteral("纸张尺寸必须大于 0"));
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("band"))
                unknown();
            Band b;
            const int type = indexOfName(kBandNames, r.attributes().value(QLatin1String("type")));
            if (type < 0)
                fail(QStringLiteral("未知的区段类型 \"%1\"").arg(r.attributes().value(QLatin1String("type"))));
            b.type = BandType(type);
            // Each band type may occur once. Template::band() returns the first match and the
            // layout keeps one band per type, so a second one would otherwise be lost without
            // notice.
            if (t.band(b.type))
                fail(QStringLiteral("区段 %1 重复").arg(bandTypeName(b.type)));
            b.height = number("height", b.height);
            if (b.height < 0)
                fail(QStringLiteral("区段高度不能为负"));
            b.dataset = str("dataset");
            b.padToRows = str("padToRows");
            while (r.readNextStartElement())
                b.objects.push_back(readObject());
            t.bands.push_back(std::move(b));
        }
    }

    ReportObject readObject()
    {
        ReportObject o;
        const int kind = indexOfName(kObjectNames, r.name());
        // The table lookup ignores case but XML element names do not, so the exact spelling is
        // checked as well: <Text> is refused where <text> is read.
        if (kind < 0 || r.name() != QLatin1String(kObjectNames[kind]))
            unknown();
        o.kind = ObjectKind(kind);
        o.name = str("name");
        o.geometry = QRectF(number("x", 0), number("y", 0), number("w", 0), number("h", 0));
        o.font.family = str("font", o.font.family);
        o.font.size = number("size", o.font.size);
        if (o.font.size <= 0)
            fail(QStringLiteral("字号必须大于 0"));
        o.font.bold = flag("bold", false);
        o.font.italic = flag("italic", false);
        o.halign = HAlign(choice("halign", kHAlignNames, int(o.halign)));
        o.valign = VAlign(choice("valign", kVAlignNames, int(o.valign)));
        o.wordWrap = flag("wrap", false);
        o.stretch = flag("stretch", false);
        // One letter per side, in any order: "lr" draws the left and right sides only. Other
        // characters are ignored.
        const QString fr = str("frame");
        o.frame.left = fr.contains(QLatin1Char('l'));
        o.frame.top = fr.contains(QLatin1Char('t'));
        o.frame.right = fr.contains(QLatin1Char('r'));
        o.frame.bottom = fr.contains(QLatin1Char('b'));
        o.frame.width = number("frameWidth", o.frame.width);
        o.frame.color = colour("frameColor", o.frame.color);
        o.textColor = colour("color", o.textColor);
        o.fillColor = colour("fill", QColor());
        o.displayFormat = str("format");
        o.visible = flag("visible", true);
        o.lineWidth = number("lineWidth", o.lineWidth);
        o.dataset = str("dataset");
        o.field = str("field");
        o.barcodeType = BarcodeType(choice("type", kBarcodeNames, 0));
        o.barcodeShowText = flag("showText", true);
        // A field object has to name its data set itself; it does not inherit the one of its band.
        if (o.kind == ObjectKind::Field && (o.dataset.isEmpty() || o.field.isEmpty()))
            fail(QStringLiteral("数据字段对象缺少 dataset 或 field 属性"));
        // Has to come after all attributes are read, because it moves the reader to the end tag,
        // where they are no longer available. A child element inside an object is an error.
        const QString content = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r.hasError())
            fail(r.errorString());
        if (o.kind == ObjectKind::Image) {
            // Line breaks and spaces around the data are trimmed, because strict decoding would
            // refuse them. Damaged data is thereby reported here instead of giving a partly
            // decoded picture.
            auto res = QByteArray::fromBase64Encoding(content.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
            if (!res)
                fail(QStringLiteral("图片数据不是有效的 base64"));
            o.imageData = *res;
        } else {
            // Not trimmed: spaces and line breaks in a text are part of what is printed.
            o.text = content;
        }
        return o;
    }
};

} // namespace

// Serves both error messages and the type attribute in saved files, so it must return the names
// Reader accepts and not be translated.
QString bandTypeName(BandType t)
{
    return QLatin1String(kBandNames[int(t)]);
}

// The default names apply when the band sets none: the master band gets the main table, any other
// type the detail table. The layout asks for it only for master and detail bands.
QString Band::dataSourceName() const
{
    if (!dataset.isEmpty())
        return dataset;
    return type == BandType::Master ? QStringLiteral("主表") : QStringLiteral("从表");
}

const Band *Template::band(BandType t) const
{
    for (const Band &b : bands)
        if (b.type == t)
            return &b;
    return nullptr;
}

// The pointer leads into the bands vector, so adding a band can invalidate it.
Band *Template::band(BandType t)
{
    for (Band &b : bands)
        if (b.type == t)
            return &b;
    return nullptr;
}

// If the type is already there, only its height changes and its objects stay, which keeps each
// type unique. The reference is good until the next band is added.
Band &Template::addBand(BandType t, double height)
{
    if (Band *b = band(t)) {
        b->height = height;
        return *b;
    }
    Band b;
    b.type = t;
    b.height = height;
    bands.push_back(std::move(b));
    return bands.back();
}

Template Template::fromBytes(const QByteArray &xml)
{
    // Caught before parsing, so an empty or all-blank file gets a plain message without a line and
    // column.
    if (xml.trimmed().isEmpty())
        throw Error(QStringLiteral("报表格式文件为空，不是模板文件"));
    return Reader(xml).read();
}

Template Template::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开报表格式文件 %1：%2").arg(path, f.errorString()));
    return fromBytes(f.readAll());
}

QByteArray Template::toBytes() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("lzreport"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), num(page.width));
    w.writeAttribute(QStringLiteral("height"), num(page.height));
    w.writeAttribute(QStringLiteral("orientation"),
                     page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), num(page.marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(page.marginTop));
    w.writeAttribute(QStringLiteral("right"), num(page.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(page.marginBottom));
    // The yardstick for what can be left out. Changing a default of ReportObject therefore also
    // changes how saved files that omit the attribute are read.
    const ReportObject def;
    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.padToRows.isEmpty())
            w.writeAttribute(QStringLiteral("padToRows"), b.padToRows);
        for (const ReportObject &o : b.objects) {
            w.writeStartElement(QLatin1String(kObjectNames[int(o.kind)]));
            auto attr = [&](const char *n, const QString &v) { w.writeAttribute(QLatin1String(n), v); };
            if (!o.name.isEmpty())
                attr("name", o.name);
            attr("x", num(o.geometry.x()));
            attr("y", num(o.geometry.y()));
            attr("w", num(o.geometry.width()));
            attr("h", num(o.geometry.height()));
            // Written even when empty, unlike most optional attributes, because Reader insists on
            // both for a field.
            if (o.kind == ObjectKind::Field) {
                attr("dataset", o.dataset);
                attr("field", o.field);
            }
            if (o.kind == ObjectKind::Barcode) {
                attr("type", QLatin1String(kBarcodeNames[int(o.barcodeType)]));
                if (!o.barcodeShowText)
                    attr("showText", QStringLiteral("0"));
            }
            // Font, alignment and the other text settings are written only for the kinds that
            // carry text.
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Field || o.kind == ObjectKind::Barcode) {
                // Family and size go out together as soon as anything in the font differs, so a
                // text that is merely bold is saved with font, size and bold="1".
                if (!(o.font == def.font)) {
                    attr("font", o.font.family);
                    attr("size", num(o.font.size));
                    if (o.font.bold)
                        attr("bold", QStringLiteral("1"));
                    if (o.font.italic)
                        attr("italic", QStringLiteral("1"));
                }
                if (o.halign != def.halign)
                    attr("halign", QLatin1String(kHAlignNames[int(o.halign)]));
                if (o.valign != def.valign)
                    attr("valign", QLatin1String(kVAlignNames[int(o.valign)]));
                if (o.wordWrap)
                    attr("wrap", QStringLiteral("1"));
                if (o.stretch)
                    attr("stretch", QStringLiteral("1"));
                if (o.textColor != def.textColor)
                    attr("color", o.textColor.name());
                if (!o.displayFormat.isEmpty())
                    attr("format", o.displayFormat);
            }
            // Width and colour are saved only along with at least one drawn side. With all sides
            // off they return to their defaults on the next load.
            if (o.frame.any()) {
                QString fr;
                if (o.frame.left) fr += QLatin1Char('l');
                if (o.frame.top) fr += QLatin1Char('t');
                if (o.frame.right) fr += QLatin1Char('r');
                if (o.frame.bottom) fr += QLatin1Char('b');
                attr("frame", fr);
                if (o.frame.width != def.frame.width)
                    attr("frameWidth", num(o.frame.width));
                if (o.frame.color != def.frame.color)
                    attr("frameColor", o.frame.color.name());
            }
            // An invalid colour means no fill and is left out, which Reader turns back into an
            // invalid colour.
            if (o.fillColor.isValid())
                attr("fill", o.fillColor.name());
            if (!o.visible)
                attr("visible", QStringLiteral("0"));
            if ((o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect) && o.lineWidth != def.lineWidth)
                attr("lineWidth", num(o.lineWidth));
            // Pictures are stored inline as base64, so a template is one self-contained file. For
            // the other kinds the content is the text, with special characters escaped by the
            // writer.
            if (o.kind == ObjectKind::Image)
                w.writeCharacters(QString::fromLatin1(o.imageData.toBase64()));
            else if (!o.text.isEmpty())
                w.writeCharacters(o.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void Template::saveToFile(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the old template intact. commit() also reports an earlier write error, which is
    // why the result of write() is not checked on its own.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入报表格式文件 %1：%2").arg(path, f.errorString()));
    f.write(toBytes());
    if (!f.commit())
        throw Error(QStringLiteral("无法写入报表格式文件 %1：%2").arg(path, f.errorString()));
}

} // namespace report
