// The designer's edits of the template: selection, objects, properties, bands, saving.
#include "Designer.h"
#include "Expression.h"
#include "platform/keys/KeyText.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The order in these three lists must match the enumerators: choice() returns an index that is
// cast to the enum, and propertyValue() indexes the list by the enum's value.
const char *const kHAlign[] = {"left", "center", "right"};
const char *const kVAlign[] = {"top", "center", "bottom"};
const char *const kBarcode[] = {"code128", "ean13", "qr"};

QString num(double d)
{
    // Ten significant digits hide the tail of binary fractions: 12.300000000000001 is shown as
    // 12.3.
    return QString::number(d, 'g', 10);
}

// Reads a number or throws. The name is used in the message alone, so callers pass the label the
// operator sees.
double toNumber(const QString &name, const QString &v, double min = -1e9)
{
    bool ok = false;
    // What an input method gives for a number's keys is those keys: "２５" is 25, "0。8" 0.8.
    const double d = keys::AsNumberKeys(v).trimmed().toDouble(&ok);
    // "inf" and "nan" read as numbers too, but no object can stand at them.
    if (!ok || !std::isfinite(d))
        throw Error(QStringLiteral("属性 %1 的值 \"%2\" 不是数字").arg(name, v));
    // The limit itself is accepted: with a minimum of 0, "0" passes and "-0.1" is refused.
    if (d < min)
        throw Error(QStringLiteral("属性 %1 的值不能小于 %2").arg(name, num(min)));
    return d;
}

// Any other text, an empty one included, counts as off and raises no error. The "1" and "0" that
// flagText() shows read back as the same flags.
bool toFlag(const QString &v)
{
    const QString s = v.trimmed().toLower();
    return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("是");
}

QString flagText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Finds the text in a fixed list and returns its index, ignoring case and outer blanks: " EAN13"
// in the barcode list gives 1. The list's length comes from the array's type, so adding a name
// needs no count changed.
template <size_t N>
int choice(const QString &name, const char *const (&names)[N], const QString &v)
{
    for (size_t i = 0; i < N; ++i)
        if (v.trimmed().compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    QStringList all;
    for (const char *n : names)
        all << QLatin1String(n);
    // The message lists the accepted words, for example left/center/right, so the operator can see
    // what to type.
    throw Error(QStringLiteral("属性 %1 只能是 %2").arg(name, all.join(QLatin1Char('/'))));
}

QColor toColour(const QString &name, const QString &v, bool allowNone)
{
    const QString s = v.trimmed();
    // An invalid QColor stands for no fill. propertyValue() shows it as "none", which is read back
    // here as the same thing.
    if (allowNone && (s.isEmpty() || s == QLatin1String("none")))
        return QColor();
    // Qt reads both "#rrggbb" and colour names such as "red"; other text gives an invalid colour.
    QColor c(s);
    if (!c.isValid())
        throw Error(QStringLiteral("属性 %1 的颜色 \"%2\" 无法识别").arg(name, v));
    return c;
}

// These kinds get the text properties in the panel, from the font to the display format.
bool hasFont(ObjectKind k)
{
    return k == ObjectKind::Text || k == ObjectKind::Field || k == ObjectKind::Barcode;
}

QString defaultName(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("Memo");
    case ObjectKind::Field: return QStringLiteral("Field");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Rect: return QStringLiteral("Rect");
    case ObjectKind::Image: return QStringLiteral("Picture");
    case ObjectKind::Barcode: return QStringLiteral("Barcode");
    }
    return QStringLiteral("Object");
}

} // namespace

// The common last step of an edit: marks the template as changed, renews the panel and has the
// canvas redraw. It must come after the template and the selection are final, since both listeners
// read them at once.
void DesignerDialog::touch()
{
    m_modified = true;
    // During a cell edit onCellChanged() renews the panel itself, after the table has finished
    // with the cell.
    if (!m_inCellEdit)
        refreshPanel();
    Q_EMIT changed();
}

void DesignerDialog::sortBands()
{
    // Bands are shown and printed in their type's order; keep the selection on the same band.
    const Band *sel = m_band >= 0 ? &m_templ.bands[size_t(m_band)] : nullptr;
    // The type is copied before sorting, because afterwards the pointer refers to whichever band
    // has landed in that place. From then on it serves just to tell that there was a selection.
    const BandType selType = sel ? sel->type : BandType::ReportTitle;
    // Bands of the same type keep their order among themselves. The objects travel with their
    // band, so m_object stays right without a change.
    std::stable_sort(m_templ.bands.begin(), m_templ.bands.end(),
                     [](const Band &a, const Band &b) { return int(a.type) < int(b.type); });
    if (sel)
        for (size_t i = 0; i < m_templ.bands.size(); ++i)
            if (m_templ.bands[i].type == selType)
                m_band = int(i);
}

// A band index out of range selects the page, and an object index out of range selects the band
// alone, so the stored pair can be used as an index right after this.
void DesignerDialog::select(int band, int object)
{
    if (band < 0 || band >= int(m_templ.bands.size())) {
        m_band = m_object = -1;
    } else {
        m_band = band;
        const int n = int(m_templ.bands[size_t(band)].objects.size());
        m_object = object >= 0 && object < n ? object : -1;
    }
    // Not touch(): choosing something is no edit and must not set m_modified. The signal is still
    // needed for the canvas to redraw the selection marks.
    refreshPanel();
    Q_EMIT changed();
}

bool DesignerDialog::selectObject(const QString &name)
{
    // Names are compared exactly, case included, and bands are searched in their sorted order.
    for (size_t b = 0; b < m_templ.bands.size(); ++b)
        for (size_t o = 0; o < m_templ.bands[b].objects.size(); ++o)
            if (m_templ.bands[b].objects[o].name == name) {
                select(int(b), int(o));
                return true;
            }
    return false;
}

// Null when a band or the page is selected. The pointer leads into the template's vectors, so it
// is good only until an object or band is added, removed or sorted.
ReportObject *DesignerDialog::selected()
{
    if (m_band < 0 || m_object < 0)
        return nullptr;
    return &m_templ.bands[size_t(m_band)].objects[size_t(m_object)];
}

Band *DesignerDialog::selectedBandPtr()
{
    // Also gives the band when one of its objects is selected, which is how new objects land
    // beside the selected one.
    return m_band >= 0 ? &m_templ.bands[size_t(m_band)] : nullptr;
}

ReportObject &DesignerDialog::addObject(ObjectKind kind, BandType type, const QRectF &geometryMm)
{
    // Comes before the index search, since adding a band sorts the list and may shift the others.
    // It also guarantees that the loop below finds its band and ends.
    if (!m_templ.band(type))
        addBand(type, 10);
    int bi = 0;
    while (m_templ.bands[size_t(bi)].type != type)
        ++bi;
    Band &band = m_templ.bands[size_t(bi)];
    ReportObject o;
    o.kind = kind;
    QRectF g = geometryMm;
    // A level line has no height and one drawn backwards has a negative width, so for a line just
    // the null rectangle takes the default size. Other kinds take it when neither side is
    // positive.
    if (g.isNull() || (g.width() <= 0 && g.height() <= 0 && kind != ObjectKind::Line)) {
        switch (kind) {
        case ObjectKind::Line: g = QRectF(0, 0, 50, 0); break;
        case ObjectKind::Barcode: g = QRectF(0, 0, 50, 15); break;
        case ObjectKind::Image: g = QRectF(0, 0, 30, 20); break;
        default: g = QRectF(0, 0, 40, 6); break;
        }
    }
    o.geometry = g;
    if (kind == ObjectKind::Text)
        o.text = QStringLiteral("文本");
    if (kind == ObjectKind::Field) {
        // Starts with both names filled, as setPropertyValue() accepts neither as blank. The
        // bill's head is the usual source in a master band, its rows elsewhere.
        o.dataset = type == BandType::Master ? QStringLiteral("主表") : QStringLiteral("从表");
        o.field = QStringLiteral("BILLCODE");
    }
    if (kind == ObjectKind::Barcode)
        o.text = QStringLiteral("123456");
    // A name no other object has, so the object can be found again.
    for (int n = 1;; ++n) {
        // Takes the lowest free number: with Memo1 and Memo3 present the new text is Memo2. All
        // bands are searched, since selectObject() looks through all of them.
        const QString candidate = defaultName(kind) + QString::number(n);
        bool used = false;
        for (const Band &b : m_templ.bands)
            for (const ReportObject &x : b.objects)
                used = used || x.name == candidate;
        if (!used) {
            o.name = candidate;
            break;
        }
    }
    band.objects.push_back(o);
    // The selection is set directly instead of through select(), because touch() below renews the
    // panel and the canvas anyway.
    m_band = bi;
    m_object = int(band.objects.size()) - 1;
    touch();
    // The reference holds until the band's objects or the list of bands change again.
    return band.objects.back();
}

// Deletes the selected object, or with no object selected the whole band and what it holds. With
// the page selected it does nothing.
void DesignerDialog::deleteSelected()
{
    Band *b = selectedBandPtr();
    if (!b)
        return;
    if (m_object >= 0) {
        b->objects.erase(b->objects.begin() + m_object);
        // The band stays selected, so the panel goes on to show its properties, and calling this
        // again would delete the band.
        m_object = -1;
    } else {
        m_templ.bands.erase(m_templ.bands.begin() + m_band);
        m_band = -1;
    }
    touch();
}

void DesignerDialog::moveSelected(double dxMm, double dyMm)
{
    ReportObject *o = selected();
    if (!o)
        return;
    QRectF g = o->geometry;
    // Stops at the band's left and top edges and keeps the size: an object at x = 3 moved by -5
    // ends at 0. There is no limit to the right or downwards.
    g.moveTo(std::max(0.0, g.x() + dxMm), std::max(0.0, g.y() + dyMm));
    setSelectedGeometry(g);
}

void DesignerDialog::resizeSelected(double dwMm, double dhMm)
{
    ReportObject *o = selected();
    if (!o)
        return;
    QRectF g = o->geometry;
    // A line may run in any direction; everything else keeps a positive size.
    const double minSize = o->kind == ObjectKind::Line ? -1e6 : 1;
    // The left and top edges stay put; the far edges move. A box 3 mm wide shrunk by 5 stops at 1,
    // while a line goes on to -2 and so turns round.
    g.setWidth(std::max(minSize, g.width() + dwMm));
    g.setHeight(std::max(o->kind == ObjectKind::Line ? -1e6 : 1.0, g.height() + dhMm));
    setSelectedGeometry(g);
}

// Drags and the panel's x, y, w and h all end here, so both give the same rounding.
void DesignerDialog::setSelectedGeometry(const QRectF &mm)
{
    ReportObject *o = selected();
    if (!o)
        return;
    // Keeps whole tenths of a millimetre: 12.34 becomes 12.3. It also stops tiny errors from
    // building up over a long drag.
    auto round = [](double v) { return std::round(v * 10) / 10; };
    o->geometry = QRectF(round(mm.x()), round(mm.y()), round(mm.width()), round(mm.height()));
    touch();
}

// ---- Properties ---------------------------------------------------------------------------------

QStringList DesignerDialog::propertyNames() const
{
    // The names given here are the panel's rows in this order, and setPropertyValue() refuses a
    // name that is not among them. A new property therefore needs an entry here as well as a
    // branch in both the reading and the setting function.
    QStringList n;
    if (m_band >= 0 && m_object >= 0) {
        const ReportObject &o = m_templ.bands[size_t(m_band)].objects[size_t(m_object)];
        n << QStringLiteral("name") << QStringLiteral("x") << QStringLiteral("y") << QStringLiteral("w")
          << QStringLiteral("h");
        switch (o.kind) {
        case ObjectKind::Text: n << QStringLiteral("text"); break;
        case ObjectKind::Field: n << QStringLiteral("dataset") << QStringLiteral("field"); break;
        case ObjectKind::Barcode:
            n << QStringLiteral("text") << QStringLiteral("barcodeType") << QStringLiteral("showText");
            break;
        case ObjectKind::Image: n << QStringLiteral("image"); break;
        default: break;
        }
        if (hasFont(o.kind))
            n << QStringLiteral("font") << QStringLiteral("size") << QStringLiteral("bold") << QStringLiteral("italic")
              << QStringLiteral("halign") << QStringLiteral("valign") << QStringLiteral("wrap")
              << QStringLiteral("stretch") << QStringLiteral("color") << QStringLiteral("format");
        if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect)
            n << QStringLiteral("lineWidth");
        if (o.kind != ObjectKind::Line)
            n << QStringLiteral("frame") << QStringLiteral("frameWidth") << QStringLiteral("frameColor")
              << QStringLiteral("fill");
        n << QStringLiteral("visible");
    } else if (m_band >= 0) {
        // A band is selected without an object.
        n << QStringLiteral("height") << QStringLiteral("dataset") << QStringLiteral("padToRows");
    } else {
        n << QStringLiteral("pageWidth") << QStringLiteral("pageHeight") << QStringLiteral("landscape")
          << QStringLiteral("marginLeft") << QStringLiteral("marginTop") << QStringLiteral("marginRight")
          << QStringLiteral("marginBottom");
    }
    return n;
}

QString DesignerDialog::propertyLabel(const QString &name) const
{
    // Built on the first call and shared by later ones. Names used by both objects and bands, such
    // as "dataset", share one label.
    static const QHash<QString, QString> labels = {
        {"name", "名称"}, {"x", "左 (mm)"}, {"y", "上 (mm)"}, {"w", "宽 (mm)"}, {"h", "高 (mm)"},
        {"text", "内容"}, {"dataset", "数据集"}, {"field", "字段"}, {"barcodeType", "条码类型"},
        {"showText", "显示文字"}, {"image", "图片文件"}, {"font", "字体"}, {"size", "字号"},
        {"bold", "粗体"}, {"italic", "斜体"}, {"halign", "水平对齐"}, {"valign", "垂直对齐"},
        {"wrap", "自动换行"}, {"stretch", "自动伸展"}, {"color", "文字颜色"}, {"format", "显示格式"},
        {"lineWidth", "线宽 (磅)"}, {"frame", "边框 (ltrb)"}, {"frameWidth", "边框宽 (磅)"},
        {"frameColor", "边框颜色"}, {"fill", "填充颜色"}, {"visible", "可见"}, {"height", "区段高 (mm)"},
        {"padToRows", "补足行数"}, {"pageWidth", "纸宽 (mm)"}, {"pageHeight", "纸高 (mm)"},
        {"landscape", "横向"}, {"marginLeft", "左边距"}, {"marginTop", "上边距"}, {"marginRight", "右边距"},
        {"marginBottom", "下边距"},
    };
    // A name without a label is shown as it is, so a forgotten entry is still usable.
    return labels.value(name, name);
}

// Gives the current selection's property as text, mostly in the form setPropertyValue() reads
// back. The same name may mean another thing for another selection: "dataset" is the field's
// source for an object and the band's own for a band.
QString DesignerDialog::propertyValue(const QString &name) const
{
    if (m_band >= 0 && m_object >= 0) {
        // Indexed by hand because selected() is not a const function.
        const ReportObject &o = m_templ.bands[size_t(m_band)].objects[size_t(m_object)];
        if (name == QLatin1String("name")) return o.name;
        if (name == QLatin1String("x")) return num(o.geometry.x());
        if (name == QLatin1String("y")) return num(o.geometry.y());
        if (name == QLatin1String("w")) return num(o.geometry.width());
        if (name == QLatin1String("h")) return num(o.geometry.height());
        if (name == QLatin1String("text")) return o.text;
        if (name == QLatin1String("dataset")) return o.dataset;
        if (name == QLatin1String("field")) return o.field;
        if (name == QLatin1String("barcodeType")) return QLatin1String(kBarcode[int(o.barcodeType)]);
        if (name == QLatin1String("showText")) return flagText(o.barcodeShowText);
        if (name == QLatin1String("image"))
            return o.imageData.isEmpty() ? QString() : QStringLiteral("(图片 %1 字节)").arg(o.imageData.size());
        if (name == QLatin1String("font")) return o.font.family;
        if (name == QLatin1String("size")) return num(o.font.size);
        if (name == QLatin1String("bold")) return flagText(o.font.bold);
        if (name == QLatin1String("italic")) return flagText(o.font.italic);
        if (name == QLatin1String("halign")) return QLatin1String(kHAlign[int(o.halign)]);
        if (name == QLatin1String("valign")) return QLatin1String(kVAlign[int(o.valign)]);
        if (name == QLatin1String("wrap")) return flagText(o.wordWrap);
        if (name == QLatin1String("stretch")) return flagText(o.stretch);
        if (name == QLatin1String("color")) return o.textColor.name();
        if (name == QLatin1String("format")) return o.displayFormat;
        if (name == QLatin1String("lineWidth")) return num(o.lineWidth);
        // The letters come out in the fixed order l, t, r, b: a frame with left and bottom lines
        // reads "lb", and one without lines is empty.
        if (name == QLatin1String("frame")) {
            QString f;
            if (o.frame.left) f += QLatin1Char('l');
            if (o.frame.top) f += QLatin1Char('t');
            if (o.frame.right) f += QLatin1Char('r');
            if (o.frame.bottom) f += QLatin1Char('b');
            return f;
        }
        if (name == QLatin1String("frameWidth")) return num(o.frame.width);
        if (name == QLatin1String("frameColor")) return o.frame.color.name();
        if (name == QLatin1String("fill")) return o.fillColor.isValid() ? o.fillColor.name() : QStringLiteral("none");
        if (name == QLatin1String("visible")) return flagText(o.visible);
    } else if (m_band >= 0) {
        const Band &b = m_templ.bands[size_t(m_band)];
        if (name == QLatin1String("height")) return num(b.height);
        if (name == QLatin1String("dataset")) return b.dataset;
        if (name == QLatin1String("padToRows")) return b.padToRows;
    } else {
        const PageSettings &p = m_templ.page;
        if (name == QLatin1String("pageWidth")) return num(p.width);
        if (name == QLatin1String("pageHeight")) return num(p.height);
        if (name == QLatin1String("landscape")) return flagText(p.landscape);
        if (name == QLatin1String("marginLeft")) return num(p.marginLeft);
        if (name == QLatin1String("marginTop")) return num(p.marginTop);
        if (name == QLatin1String("marginRight")) return num(p.marginRight);
        if (name == QLatin1String("marginBottom")) return num(p.marginBottom);
    }
    // Reached for a name the current selection does not have.
    return QString();
}

// Checks the text first and assigns afterwards, so when it throws the template is as it was and
// m_modified is not set by the refused value.
void DesignerDialog::setPropertyValue(const QString &name, const QString &value)
{
    // Keeps a property from being set on a kind that has no use for it, such as "text" on a line;
    // the branches below rely on this and do not check the kind again.
    if (!propertyNames().contains(name))
        throw Error(QStringLiteral("所选对象没有属性 %1").arg(name));
    const QString label = propertyLabel(name);
    if (m_band >= 0 && m_object >= 0) {
        ReportObject &o = *selected();
        // x, y, w and h are changed in this copy, so that they reach the object through
        // setSelectedGeometry() and its rounding.
        QRectF g = o.geometry;
        const bool line = o.kind == ObjectKind::Line;
        if (name == QLatin1String("name")) {
            o.name = value.trimmed();
        } else if (name == QLatin1String("x")) {
            // moveLeft() shifts the rectangle and keeps its width; setLeft() would hold the right
            // edge and change the width.
            g.moveLeft(toNumber(label, value, 0));
        } else if (name == QLatin1String("y")) {
            g.moveTop(toNumber(label, value, 0));
        } else if (name == QLatin1String("w")) {
            // A line may be given a negative width, to run leftwards; a box may not.
            g.setWidth(toNumber(label, value, line ? -1e6 : 0));
        } else if (name == QLatin1String("h")) {
            g.setHeight(toNumber(label, value, line ? -1e6 : 0));
        } else if (name == QLatin1String("text")) {
            // A text the engine would refuse for its size or depth is refused here already.
            CheckTextLimits(value);
            o.text = value;
        } else if (name == QLatin1String("dataset")) {
            if (value.trimmed().isEmpty())
                throw Error(QStringLiteral("数据字段必须指定数据集"));
            o.dataset = value.trimmed();
        } else if (name == QLatin1String("field")) {
            if (value.trimmed().isEmpty())
                throw Error(QStringLiteral("数据字段必须指定字段"));
            o.field = value.trimmed();
        } else if (name == QLatin1String("barcodeType")) {
            o.barcodeType = BarcodeType(choice(label, kBarcode, value));
        } else if (name == QLatin1String("showText")) {
            o.barcodeShowText = toFlag(value);
        } else if (name == QLatin1String("image")) {
            // A picture file, kept inside the template as PNG.
            QImage img(value.trimmed());
            // Null for a missing file as well as for one that is no picture, and the object then
            // keeps the picture it had.
            if (img.isNull())
                throw Error(QStringLiteral("无法读取图片文件 \"%1\"").arg(value));
            // Encoded into a separate buffer first; the object gets the bytes once they are
            // complete. Converting means that the template holds one format, whichever one the
            // operator picked.
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            o.imageData = png;
        } else if (name == QLatin1String("font")) {
            if (value.trimmed().isEmpty())
                throw Error(QStringLiteral("字体不能为空"));
            o.font.family = value.trimmed();
        } else if (name == QLatin1String("size")) {
            const double s = toNumber(label, value, 0);
            // toNumber() lets 0 itself through, so it needs its own refusal: text of size 0 could
            // not be seen.
            if (s <= 0)
                throw Error(QStringLiteral("字号必须大于 0"));
            o.font.size = s;
        } else if (name == QLatin1String("bold")) {
            o.font.bold = toFlag(value);
        } else if (name == QLatin1String("italic")) {
            o.font.italic = toFlag(value);
        } else if (name == QLatin1String("halign")) {
            o.halign = HAlign(choice(label, kHAlign, value));
        } else if (name == QLatin1String("valign")) {
            o.valign = VAlign(choice(label, kVAlign, value));
        } else if (name == QLatin1String("wrap")) {
            o.wordWrap = toFlag(value);
        } else if (name == QLatin1String("stretch")) {
            o.stretch = toFlag(value);
        } else if (name == QLatin1String("color")) {
            o.textColor = toColour(label, value, false);
        } else if (name == QLatin1String("format")) {
            o.displayFormat = value.trimmed();
        } else if (name == QLatin1String("lineWidth")) {
            o.lineWidth = toNumber(label, value, 0);
        } else if (name == QLatin1String("frame")) {
            const QString f = value.trimmed().toLower();
            // The letters are all checked before any side is changed, so "lx" leaves the old frame
            // in place. Order and case do not matter, and an empty text removes all four lines.
            for (QChar c : f)
                if (!QStringLiteral("ltrb").contains(c))
                    throw Error(QStringLiteral("边框只能由 l、t、r、b 组成"));
            o.frame.left = f.contains(QLatin1Char('l'));
            o.frame.top = f.contains(QLatin1Char('t'));
            o.frame.right = f.contains(QLatin1Char('r'));
            o.frame.bottom = f.contains(QLatin1Char('b'));
        } else if (name == QLatin1String("frameWidth")) {
            o.frame.width = toNumber(label, value, 0);
        } else if (name == QLatin1String("frameColor")) {
            o.frame.color = toColour(label, value, false);
        } else if (name == QLatin1String("fill")) {
            o.fillColor = toColour(label, value, true);
        } else if (name == QLatin1String("visible")) {
            o.visible = toFlag(value);
        }
        // setSelectedGeometry() already calls touch(), so returning here avoids renewing
        // everything twice. Other properties, and a geometry value equal to the old one, go on to
        // the touch() at the end.
        if (g != o.geometry) {
            setSelectedGeometry(g);
            return;
        }
    } else if (m_band >= 0) {
        Band &b = m_templ.bands[size_t(m_band)];
        if (name == QLatin1String("height"))
            b.height = toNumber(label, value, 0);
        else if (name == QLatin1String("dataset"))
            b.dataset = value.trimmed();
        else if (name == QLatin1String("padToRows")) {
            // The value is kept without brackets but checked with them, as the expression it
            // stands for: "5" is checked as "[5]".
            CheckTextLimits(QLatin1Char('[') + value.trimmed() + QLatin1Char(']'));
            b.padToRows = value.trimmed();
        }
    } else {
        PageSettings &p = m_templ.page;
        if (name == QLatin1String("pageWidth") || name == QLatin1String("pageHeight")) {
            const double d = toNumber(label, value, 0);
            // The minimum of 0 refuses negative sizes; a sheet of exactly 0 is refused here.
            if (d <= 0)
                throw Error(QStringLiteral("纸张尺寸必须大于 0"));
            (name == QLatin1String("pageWidth") ? p.width : p.height) = d;
        } else if (name == QLatin1String("landscape")) {
            p.landscape = toFlag(value);
        } else if (name == QLatin1String("marginLeft")) {
            p.marginLeft = toNumber(label, value, 0);
        } else if (name == QLatin1String("marginTop")) {
            p.marginTop = toNumber(label, value, 0);
        } else if (name == QLatin1String("marginRight")) {
            p.marginRight = toNumber(label, value, 0);
        } else if (name == QLatin1String("marginBottom")) {
            p.marginBottom = toNumber(label, value, 0);
        }
    }
    touch();
}

// ---- Bands -------------------------------------------------------------------------------------

Band &DesignerDialog::addBand(BandType type, double heightMm)
{
    // A template gets one band of each type from this function. When the type is there already,
    // that band is selected and heightMm is not used.
    if (!m_templ.band(type)) {
        Band b;
        b.type = type;
        b.height = heightMm;
        m_templ.bands.push_back(std::move(b));
        // Selected while still last, so that sortBands() can carry the selection along. Adding a
        // page header to a template with just a detail band puts it at index 1, and after sorting
        // both the band and m_band are at 0.
        m_band = int(m_templ.bands.size()) - 1;
        m_object = -1;
        sortBands();
    } else {
        for (size_t i = 0; i < m_templ.bands.size(); ++i)
            if (m_templ.bands[i].type == type)
                m_band = int(i);
        m_object = -1;
    }
    touch();
    // Looked up again by type, because sorting has moved the band from where it was added.
    return *m_templ.band(type);
}

void DesignerDialog::deleteBand(BandType type)
{
    // Removes the first band of the type together with its objects. When there is none, nothing
    // changes and the template is not marked as modified.
    for (size_t i = 0; i < m_templ.bands.size(); ++i)
        if (m_templ.bands[i].type == type) {
            m_templ.bands.erase(m_templ.bands.begin() + long(i));
            // The selection goes back to the page even if another band was selected, since the
            // indexes behind the deleted one have shifted.
            m_band = m_object = -1;
            touch();
            return;
        }
}

// ---- Saving ------------------------------------------------------------------------------------

void DesignerDialog::save()
{
    const QString file = m_report.fileName();
    // A report that was not loaded from a file has no place to be written to.
    if (file.isEmpty())
        throw Error(QStringLiteral("报表没有从文件载入，无处保存"));
    // The file is written first. If that throws, the report keeps its old template and m_modified
    // stays set, so closing still asks about the changes.
    m_templ.saveToFile(file);
    m_report.setTemplate(m_templ);
    m_modified = false;
    Q_EMIT changed();
}

// ---- Canvas geometry -----------------------------------------------------------------------------

double DesignerDialog::bandTop(int band) const
{
    double y = 0;
    // Each band above takes its caption strip and its height. With a first band of 10 mm, band 0
    // starts at 5 and band 1 at 5 + 10 + 5 = 20.
    for (int i = 0; i < band && i < int(m_templ.bands.size()); ++i)
        y += CaptionMm + m_templ.bands[size_t(i)].height;
    return y + CaptionMm;
}

double DesignerDialog::canvasHeightMm() const
{
    // Asking for the band after the last gives the total height plus one caption, which is taken
    // off again; 10 mm stay free below. Bands of 10 and 20 mm give 45 - 5 + 10 = 50.
    return bandTop(int(m_templ.bands.size())) - CaptionMm + 10;
}

double DesignerDialog::canvasWidthMm() const
{
    // The canvas shows the part between the margins, so x = 0 is the left margin: a 210 mm page
    // with margins of 10 gives 190. Margins wider than the page would give a negative width, hence
    // the floor of 20.
    return std::max(20.0, m_templ.page.pageWidth() - m_templ.page.marginLeft - m_templ.page.marginRight);
}

// Takes canvas millimetres, as toMm() in the canvas gives them, and returns indexes that select()
// accepts as they are.
std::pair<int, int> DesignerDialog::hitTest(const QPointF &mm) const
{
    for (int b = 0; b < int(m_templ.bands.size()); ++b) {
        const double top = bandTop(b);
        const Band &band = m_templ.bands[size_t(b)];
        // The caption strip belongs to its band, so a press on it selects the band. On the border
        // between two bands the upper one is taken.
        if (mm.y() < top - CaptionMm || mm.y() > top + band.height)
            continue;
        const QPointF local(mm.x(), mm.y() - top);
        // The object drawn last lies on top.
        for (int o = int(band.objects.size()) - 1; o >= 0; --o) {
            // A line drawn leftwards or upwards has a negative size, and growing it by a
            // millimetre works only once the sides are in order.
            QRectF g = band.objects[size_t(o)].geometry.normalized();
            // A level line of height 0 becomes a strip 2 mm high; a rectangle without height would
            // contain no point at all.
            g.adjust(-1, -1, 1, 1);   // thin lines stay easy to grab
            if (g.contains(local))
                return {b, o};
        }
        return {b, -1};
    }
    // The point lies above or below all bands, for example in the free strip at the bottom, and
    // selecting this pair shows the page's properties.
    return {-1, -1};
}

} // namespace report
