// The modal report designer: bands stacked on a page-wide canvas, objects (text with [expressions],
// data fields, lines, rectangles, images, barcodes) moved and resized with the mouse, a property
// panel for the selection, adding and deleting objects and bands, and saving to the file the
// report was loaded from. Every edit is a public function, usable without showing the window.
#pragma once

#include "Report.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QTableWidget;

namespace report {

class DesignerCanvas;

class DesignerDialog : public QDialog
{
    Q_OBJECT
public:
    // Edits a copy of the report's template; save() writes it to report.fileName() and hands it
    // back to the report.
    explicit DesignerDialog(Report &report, QWidget *parent = nullptr);
    ~DesignerDialog() override;

    // The name the operator knows the template by, shown in the title bar (the file the designer
    // saves to is a scratch file whose path means nothing to him). Empty: the file's base name.
    void setDocumentName(const QString &name);

    Template &templ() { return m_templ; }
    const Template &templ() const { return m_templ; }
    bool isModified() const { return m_modified; }

    // ---- Selection: a band (index into templ().bands) and an object of it, or -1 ----------
    void select(int band, int object = -1);
    // The first object of that name in any band; false when there is none.
    bool selectObject(const QString &name);
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    ReportObject *selected();
    Band *selectedBandPtr();

    // ---- Objects ------------------------------------------------------------------------
    // Adds an object of the kind to the band (added first when the template lacks it) at the
    // given place (a default size when empty) and selects it.
    ReportObject &addObject(ObjectKind kind, BandType band, const QRectF &geometryMm = QRectF());
    void deleteSelected();
    // In millimetres; positions stay inside the band's left and top edges.
    void moveSelected(double dxMm, double dyMm);
    void resizeSelected(double dwMm, double dhMm);
    void setSelectedGeometry(const QRectF &mm);

    // ---- Properties (the panel's rows): of the selected object, else of the selected band, else
    // of the page. Values as text; setting throws report::Error for a value it cannot take.
    QStringList propertyNames() const;
    QString propertyLabel(const QString &name) const;
    QString propertyValue(const QString &name) const;
    void setPropertyValue(const QString &name, const QString &value);

    // ---- Bands ---------------------------------------------------------------------------
    Band &addBand(BandType type, double heightMm = 10);   // selects it
    void deleteBand(BandType type);

    // Writes the template to the report's file and gives it to the report. Throws report::Error.
    void save();

    // ---- Canvas geometry (millimetres from the canvas's top-left corner) ---------------------
    double bandTop(int band) const;             // where the band's objects start
    double canvasHeightMm() const;
    double canvasWidthMm() const;
    // The object under the point: {band, object}; object -1 for a band's empty area; {-1, -1}.
    std::pair<int, int> hitTest(const QPointF &mm) const;
    static constexpr double CaptionMm = 5;      // the band's title strip above its area


Q_SIGNALS:
    void changed();

protected:
    void reject() override;

private:
    friend class DesignerCanvas;
    void touch();
    void refreshPanel();
    void onCellChanged(int row, int column);
    void sortBands();

    Report &m_report;
    Template m_templ;
    int m_band = -1, m_object = -1;
    bool m_modified = false;
    bool m_filling = false;
    bool m_inCellEdit = false;   // the panel is rebuilt after the edit's signal, not inside it
    DesignerCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTableWidget *m_props = nullptr;
    QComboBox *m_bandChoice = nullptr;
    QLabel *m_status = nullptr;
};

// What the designer calls a band type (the template file keeps its own names, bandTypeName()).
QString bandCaption(BandType t);

} // namespace report
