/*
 * Builds the report designer's window: a toolbar, a canvas that draws the bands, a property table
 * and a status line. Drags, toolbar actions and table edits call the dialog's editing functions,
 * which change its own copy of the template and emit changed(), on which the canvas resizes and
 * repaints. The canvas reads the template afresh at each paint and remembers just the drag's mode
 * and last point. The flags m_filling and m_inCellEdit keep filling the table and editing it from
 * setting each other off. Errors from table edits and saving go to the status line.
 */
#include "Designer.h"

#include "Paint.h"
#include "platform/keys/CellTyping.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace report {

// The page-wide drawing of the bands; mouse presses select, drags move or resize.
class DesignerCanvas : public QWidget
{
public:
    // Created without a parent, since the scroll area takes it over in setWidget(). It measures
    // itself through the dialog at once, so the dialog's template must already be loaded.
    explicit DesignerCanvas(DesignerDialog &d) : QWidget(nullptr), m_d(d)
    {
        setObjectName(QStringLiteral("canvas"));
        // Without tracking, move events come only while a button is held, and the resize cursor
        // could not follow the bare pointer.
        setMouseTracking(true);
        relayout();
    }

    // Screen pixels per millimetre at 96 dpi, enlarged one and a half times: about 5.67.
    static constexpr double PxPerMm = 96 / 25.4 * 1.5;

    void relayout()
    {
        // Rounded up plus one pixel, so the right and bottom border lines still fit: 190 mm is
        // 1077.2 px and gives 1079.
        resize(int(std::ceil(m_d.canvasWidthMm() * PxPerMm)) + 1, int(std::ceil(m_d.canvasHeightMm() * PxPerMm)) + 1);
        update();
    }

    static QPointF toMm(const QPointF &px) { return px / PxPerMm; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        const Template &t = m_d.templ();
        const double s = PxPerMm;
        const double w = m_d.canvasWidthMm();
        for (int b = 0; b < int(t.bands.size()); ++b) {
            const Band &band = t.bands[size_t(b)];
            const double top = m_d.bandTop(b);
            const QRectF caption(0, (top - DesignerDialog::CaptionMm) * s, w * s, DesignerDialog::CaptionMm * s);
            // The caption is highlighted when the band itself is selected; with an object
            // selected, the object carries the mark instead.
            const bool bandSel = m_d.selectedBand() == b && m_d.selectedObject() < 0;
            p.fillRect(caption, bandSel ? QColor(180, 200, 240) : QColor(225, 225, 225));
            p.setPen(Qt::black);
            p.setFont(QFont(QStringLiteral("sans"), 8));
            p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       bandCaption(band.type) + (band.dataset.isEmpty() ? QString() : QStringLiteral("：") + band.dataset));
            p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
            p.drawRect(QRectF(0, top * s, w * s, band.height * s));
            for (int o = 0; o < int(band.objects.size()); ++o)
                drawObject(p, band.objects[size_t(o)], top, m_d.selectedBand() == b && m_d.selectedObject() == o);
        }
    }

    void drawObject(QPainter &p, const ReportObject &o, double top, bool selected)
    {
        const double s = PxPerMm;
        // An object's place is relative to its band's top: y = 2 in a band whose top is 20 lies 22
        // mm down the canvas, at about 125 px.
        const QRectF r(o.geometry.x() * s, (top + o.geometry.y()) * s, o.geometry.width() * s, o.geometry.height() * s);
        p.save();
        switch (o.kind) {
        case ObjectKind::Line:
            // Line widths are in points: 1 pt is 25.4 / 72 mm, which is 2 px at this scale.
            // Thinner lines are held at 1 px so they stay visible.
            p.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * s * 25.4 / 72)));
            // Width and height are signed here, so a line with a negative width runs to the left
            // of its starting point.
            p.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
            break;
        case ObjectKind::Rect:
            if (o.fillColor.isValid())
                p.fillRect(r, o.fillColor);
            p.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * s * 25.4 / 72)));
            p.drawRect(r);
            break;
        case ObjectKind::Image: {
            QImage img;
            // Without data, or with bytes that do not decode, the placeholder word marks the
            // place.
            if (!o.imageData.isEmpty() && img.loadFromData(o.imageData))
                p.drawImage(r, img);
            else
                p.drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
            break;
        }
        default: {
            if (o.fillColor.isValid())
                p.fillRect(r, o.fillColor);
            QFont f = paint::font(o.font);
            // Set in pixels so that text grows with the canvas scale: 10 pt comes to about 20 px.
            // Six pixels is the floor, as smaller text cannot be read.
            f.setPixelSize(std::max(6, int(o.font.size * 25.4 / 72 * s)));
            p.setFont(f);
            p.setPen(o.textColor);
            QString text = o.text;
            // The designer has no rows to show, so a field appears as its binding, such as
            // [从表."BILLCODE"].
            if (o.kind == ObjectKind::Field)
                text = QStringLiteral("[%1.\"%2\"]").arg(o.dataset, o.field);
            else if (o.kind == ObjectKind::Barcode)
                text = QStringLiteral("▌▍▌▌ ") + o.text;
            int flags = o.halign == HAlign::Left ? Qt::AlignLeft : o.halign == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight;
            flags |= o.valign == VAlign::Top ? Qt::AlignTop : o.valign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
            if (o.wordWrap)
                flags |= Qt::TextWordWrap;
            p.drawText(r, flags, text);
            if (o.frame.any()) {
                p.setPen(QPen(o.frame.color, std::max(1.0, o.frame.width * s * 25.4 / 72)));
                if (o.frame.left) p.drawLine(r.topLeft(), r.bottomLeft());
                if (o.frame.top) p.drawLine(r.topLeft(), r.topRight());
                if (o.frame.right) p.drawLine(r.topRight(), r.bottomRight());
                if (o.frame.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
            } else {
                // An object without a frame gets a dotted outline, so its extent can be seen even
                // when its text is empty.
                p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
                p.drawRect(r);
            }
            break;
        }
        }
        if (selected) {
            p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            // Normalized because a line's rectangle may have a negative width or height; the
            // outline must still lie around it.
            p.drawRect(r.normalized().adjusted(-2, -2, 2, 2));
            // The square sits on the corner at x + width, y + height, which is where a drag
            // resizes.
            p.fillRect(QRectF(r.right() - 3, r.bottom() - 3, 6, 6), QColor(0, 90, 220));
        }
        p.restore();
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QPointF mm = toMm(e->position());
        const auto [b, o] = m_d.hitTest(mm);
        // The selection must be set before selected() is read below, which then gives the object
        // just pressed, or null on an empty area.
        m_d.select(b, o);
        m_last = mm;
        m_mode = None;
        if (ReportObject *obj = m_d.selected()) {
            const QPointF corner(obj->geometry.right(), m_d.bandTop(b) + obj->geometry.bottom());
            // Within 2 mm of the corner the drag resizes, elsewhere it moves. For a 40 x 6 object
            // at the origin of the first band, whose top is 5, that corner is at (40, 11).
            m_mode = (QLineF(corner, mm).length() <= 2) ? Resize : Move;
        }
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPointF mm = toMm(e->position());
        // A drag that began on an empty area has mode None and comes here too, so it changes
        // nothing but the cursor.
        if (!(e->buttons() & Qt::LeftButton) || m_mode == None) {
            // The resize cursor over the selection's corner tells where a drag resizes.
            const ReportObject *obj = m_d.selected();
            bool onCorner = false;
            if (obj) {
                const QPointF corner(obj->geometry.right(), m_d.bandTop(m_d.selectedBand()) + obj->geometry.bottom());
                onCorner = QLineF(corner, mm).length() <= 2;
            }
            setCursor(onCorner ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
            return;
        }
        const QPointF d = mm - m_last;
        // Whole tenths of a millimetre, so small jitters do not move anything.
        const double dx = std::round(d.x() * 10) / 10, dy = std::round(d.y() * 10) / 10;
        // m_last stays where it was, so the steps of a slow drag add up until they reach a tenth.
        if (dx == 0 && dy == 0)
            return;
        if (m_mode == Move)
            m_d.moveSelected(dx, dy);
        else
            m_d.resizeSelected(dx, dy);
        // Advances by the rounded step, not to the pointer, so the rest is carried over: one pixel
        // is 0.176 mm, the object moves 0.2, and the -0.024 left counts in the next event.
        m_last += QPointF(dx, dy);
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_mode = None; }

private:
    enum Mode { None, Move, Resize };
    DesignerDialog &m_d;
    QPointF m_last;
    Mode m_mode = None;
};

// The template is copied here, and edits stay in that copy until save() hands it back to the
// report.
DesignerDialog::DesignerDialog(Report &report, QWidget *parent)
    : QDialog(parent), m_report(report), m_templ(report.templ())
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setDocumentName(QString());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1100, 720);
    // Bands from a file may come in another order; they are sorted before the canvas measures and
    // draws them by index.
    sortBands();

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    // Makes one toolbar action. Its function is copied into the connection because it runs long
    // after this constructor has returned. A report error it throws is shown in the status line;
    // success clears the last message.
    auto act = [&](const char *name, const QString &text, auto fn) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] {
            try {
                fn();
                m_status->clear();
            } catch (const Error &e) {
                m_status->setText(e.reason());
            }
        });
        return a;
    };
    act("actSave", QStringLiteral("保存"), [this] { save(); });
    bar->addSeparator();
    auto target = [this] {
        // New objects go into the selected band, else the detail band.
        const Band *b = selectedBandPtr();
        return b ? b->type : BandType::Detail;
    };
    act("actAddText", QStringLiteral("文本"), [this, target] { addObject(ObjectKind::Text, target()); });
    act("actAddField", QStringLiteral("数据字段"), [this, target] { addObject(ObjectKind::Field, target()); });
    act("actAddLine", QStringLiteral("线条"), [this, target] { addObject(ObjectKind::Line, target()); });
    act("actAddRect", QStringLiteral("矩形"), [this, target] { addObject(ObjectKind::Rect, target()); });
    act("actAddImage", QStringLiteral("图片"), [this, target] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                       QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
        if (f.isEmpty())
            return;
        // Nothing is added until a file has been chosen. addObject() selects the new object, so
        // the property set next goes to it.
        addObject(ObjectKind::Image, target());
        setPropertyValue(QStringLiteral("image"), f);
    });
    act("actAddBarcode", QStringLiteral("条码"), [this, target] { addObject(ObjectKind::Barcode, target()); });
    act("actDelete", QStringLiteral("删除"), [this] { deleteSelected(); });
    bar->addSeparator();
    m_bandChoice = new QComboBox(bar);
    m_bandChoice->setObjectName(QStringLiteral("cbBandType"));
    // Counts through the band types by value, so the types must run without gaps from 0 and
    // PageFooter must be the last.
    for (int t = 0; t <= int(BandType::PageFooter); ++t)
        m_bandChoice->addItem(bandCaption(BandType(t)), t);
    bar->addWidget(m_bandChoice);
    act("actAddBand", QStringLiteral("新增区段"), [this] { addBand(BandType(m_bandChoice->currentData().toInt())); });
    act("actDeleteBand", QStringLiteral("删除区段"), [this] {
        // The type is passed by value because deleting the band makes the pointer stale.
        if (const Band *b = selectedBandPtr())
            deleteBand(b->type);
    });
    act("actPage", QStringLiteral("页面"), [this] { select(-1); });
    bar->addSeparator();
    QAction *close = bar->addAction(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("actClose"));
    // reject() is virtual, so this reaches the override below with its question about unsaved
    // changes.
    connect(close, &QAction::triggered, this, &QDialog::reject);

    m_canvas = new DesignerCanvas(*this);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("canvasArea"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_canvas);

    m_props = new QTableWidget(0, 2);
    m_props->setObjectName(QStringLiteral("propertyPanel"));
    m_props->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    // Filling the table also raises this signal; onCellChanged() tells the two apart by m_filling.
    connect(m_props, &QTableWidget::cellChanged, this, &DesignerDialog::onCellChanged);
    // What is typed or an input method commits into a cell whose editor is closed is its first
    // keys ("。" then 8 is 0.8 in a margin, "新" then "标题" a title of 新标题).
    keys::OpenCellsOnTyping(m_props);

    auto *split = new QSplitter;
    split->addWidget(m_scroll);
    split->addWidget(m_props);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({760, 340});

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addWidget(split, 1);
    lay->addWidget(m_status);

    // Band heights and page width may have changed as well as the drawing, so the canvas is
    // measured again and not just repainted.
    connect(this, &DesignerDialog::changed, m_canvas, [this] { m_canvas->relayout(); });
    // Nothing is selected yet, so the panel opens with the page's properties.
    refreshPanel();
}

DesignerDialog::~DesignerDialog() = default;

void DesignerDialog::setDocumentName(const QString &name)
{
    // A blank name falls back to the file's name up to its last dot, so "bill.a.xml" gives
    // "bill.a". With no file either, the title stands alone.
    const QString shown = name.trimmed().isEmpty() ? QFileInfo(m_report.fileName()).completeBaseName() : name.trimmed();
    setWindowTitle(shown.isEmpty() ? QStringLiteral("报表设计") : QStringLiteral("报表设计 - ") + shown);
}

QString bandCaption(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return QStringLiteral("报表标题");
    case BandType::PageHeader: return QStringLiteral("页眉");
    case BandType::ColumnHeader: return QStringLiteral("列标题");
    case BandType::Master: return QStringLiteral("主数据");
    case BandType::Detail: return QStringLiteral("明细数据");
    case BandType::Summary: return QStringLiteral("汇总");
    case BandType::PageFooter: return QStringLiteral("页脚");
    }
    // A value outside the cases above falls back to the name used in the template file.
    return bandTypeName(t);
}

void DesignerDialog::refreshPanel()
{
    if (!m_props)
        return;
    // setItem() raises cellChanged for the cells it fills; without the flag each of them would
    // come back as an edit.
    m_filling = true;
    const QStringList names = propertyNames();
    m_props->setRowCount(int(names.size()));
    for (int i = 0; i < int(names.size()); ++i) {
        auto *label = new QTableWidgetItem(propertyLabel(names[i]));
        // Enabled but not editable, so the operator can change just the value column.
        label->setFlags(Qt::ItemIsEnabled);
        // The cell shows a translated label, so the property's own name is kept beside it for
        // onCellChanged() to read.
        label->setData(Qt::UserRole, names[i]);
        m_props->setItem(i, 0, label);
        m_props->setItem(i, 1, new QTableWidgetItem(propertyValue(names[i])));
    }
    m_filling = false;
}

void DesignerDialog::onCellChanged(int row, int column)
{
    if (m_filling || column != 1)
        return;
    const QString name = m_props->item(row, 0)->data(Qt::UserRole).toString();
    const QString value = m_props->item(row, 1)->text();
    // Makes touch() leave the table alone: replacing its items here would delete the cell whose
    // signal is still being handled.
    m_inCellEdit = true;
    try {
        setPropertyValue(name, value);
        m_status->clear();
    } catch (const Error &e) {
        m_status->setText(e.reason());
    }
    m_inCellEdit = false;
    // Runs once control is back in the event loop. It shows the value as stored, "２５" as 25, and
    // puts the old value back after a refused one, while the message stays in the status line.
    QTimer::singleShot(0, this, [this] { refreshPanel(); });
}

// The close action, Esc and the window's close button all come through here.
void DesignerDialog::reject()
{
    // A designer that is not shown, driven by code alone, closes without a question.
    if (m_modified && isVisible()) {
        const auto answer = QMessageBox::question(this, QStringLiteral("报表设计"), QStringLiteral("格式已修改，是否保存？"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            try {
                save();
            } catch (const Error &e) {
                m_status->setText(e.reason());
                // A failed save keeps the window open, so the edits are not lost and the reason
                // can be read.
                return;
            }
        }
    }
    // The dialog's result is Rejected even after a save, so a caller cannot tell from it whether
    // the template was written.
    QDialog::reject();
}

} // namespace report
