// The modal preview window: zoom, page navigation, print, page setup and export. Everything the
// buttons do is a public function, usable without showing the window.
#pragma once

#include "Report.h"

#include <QDialog>

class QLabel;
class QPageLayout;
class QScrollArea;

namespace report {

class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreviewDialog(Report &report, QWidget *parent = nullptr);

    int pageCount() const { return m_report.pageCount(); }
    int currentPage() const { return m_page; }          // 0-based
    void goToPage(int page);                            // clamped to the pages there are
    void firstPage() { goToPage(0); }
    void priorPage() { goToPage(m_page - 1); }
    void nextPage() { goToPage(m_page + 1); }
    void lastPage() { goToPage(pageCount() - 1); }
    QString pageText() const;                           // "第 1 页 / 共 3 页"

    double zoom() const { return m_zoom; }              // 1.0 = actual size on a 96 dpi screen
    void setZoom(double zoom);                          // clamped to 0.25 .. 4
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    void fitWidth();
    QImage pageImage() const;                           // the current page as shown

    // Print button: the print dialog (when asked), then the pages. False when cancelled.
    bool printPages(const QString &printerName = QString(), bool showDialog = true);
    // Page setup: new paper, orientation and margins; the report is prepared again.
    void applyPageLayout(const QPageLayout &layout);
    QStringList exportTo(ExportFormat format, const QString &path);

private:
    void refresh();
    void onPrint();
    void onPageSetup();
    void onExport();

    Report &m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
};

} // namespace report
