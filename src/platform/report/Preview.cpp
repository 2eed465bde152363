/*
 * Shows a report one page at a time as an image in a scroll area, with a toolbar for moving,
 * zooming, printing, page setup and export. Page and zoom changes go through goToPage() and
 * setZoom(), which clamp the value, store it and call refresh() to render the page anew. The
 * dialog works on the caller's Report by reference, so a new page layout changes that report and
 * prepares it again.
 */
#include "Preview.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

// Keeps a reference to `report`, which must outlive the dialog. An Error from prepare() is not
// caught here and reaches the code that constructs the dialog.
PreviewDialog::PreviewDialog(Report &report, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("打印"), this, &PreviewDialog::onPrint);
    bar->addAction(QStringLiteral("页面设置"), this, &PreviewDialog::onPageSetup);
    bar->addAction(QStringLiteral("导出"), this, &PreviewDialog::onExport);
    bar->addSeparator();
    bar->addAction(QStringLiteral("放大"), this, &PreviewDialog::zoomIn);
    bar->addAction(QStringLiteral("缩小"), this, &PreviewDialog::zoomOut);
    bar->addAction(QStringLiteral("页宽"), this, &PreviewDialog::fitWidth);
    bar->addSeparator();
    bar->addAction(QStringLiteral("首页"), this, &PreviewDialog::firstPage);
    bar->addAction(QStringLiteral("上一页"), this, &PreviewDialog::priorPage);
    m_pageLabel = new QLabel(bar);
    bar->addWidget(m_pageLabel);
    bar->addAction(QStringLiteral("下一页"), this, &PreviewDialog::nextPage);
    bar->addAction(QStringLiteral("末页"), this, &PreviewDialog::lastPage);
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    lay->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new QLabel;
    m_scroll->setWidget(m_view);
    lay->addWidget(m_scroll);
    // Has to come before refresh(), which reads the page count and draws a page.
    if (!m_report.isPrepared())
        m_report.prepare();
    refresh();
}

void PreviewDialog::goToPage(int page)
{
    // With no pages the upper bound is held at 0, not -1: std::clamp needs a low bound that is not
    // above the high one.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    refresh();
}

QString PreviewDialog::pageText() const
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(pageCount() ? m_page + 1 : 0).arg(pageCount());
}

void PreviewDialog::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    refresh();
}

void PreviewDialog::fitWidth()
{
    if (!pageCount())
        return;
    const double mm = m_report.prepared().pages[size_t(m_page)].size.width();
    // The 20 pixels leave room beside the page. A 210 mm page is about 794 px wide at 96 dpi, so a
    // viewport of 814 px gives a zoom of about 1.0.
    const double avail = m_scroll->viewport()->width() - 20;
    setZoom(avail / (mm * 96 / 25.4));
}

QImage PreviewDialog::pageImage() const
{
    if (!pageCount())
        return QImage();
    // Zoom sets the resolution instead of stretching a finished picture: 1.25 asks for 120 dpi.
    return m_report.pageImage(m_page, 96 * m_zoom);
}

void PreviewDialog::refresh()
{
    m_pageLabel->setText(QLatin1Char(' ') + pageText() + QLatin1Char(' '));
    const QImage img = pageImage();
    m_view->setPixmap(QPixmap::fromImage(img));
    // The scroll area is not set to resize its widget, so the label must take the image's size
    // itself.
    m_view->resize(img.size());
}

bool PreviewDialog::printPages(const QString &printerName, bool showDialog)
{
    return m_report.print(printerName, showDialog, this);
}

void PreviewDialog::applyPageLayout(const QPageLayout &layout)
{
    Template t = m_report.templ();
    // QPageSize describes the paper unturned, so width and height stay as they are and the
    // orientation goes into its own flag, the same form onPageSetup() starts from.
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    t.page.width = size.width();
    t.page.height = size.height();
    t.page.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    t.page.marginLeft = m.left();
    t.page.marginTop = m.top();
    t.page.marginRight = m.right();
    t.page.marginBottom = m.bottom();
    m_report.setTemplate(std::move(t));
    m_report.prepare();
    // The new layout may yield fewer pages: from index 4, a result of three pages lands on index
    // 2.
    goToPage(m_page);
}

QStringList PreviewDialog::exportTo(ExportFormat format, const QString &path)
{
    return m_report.exportTo(format, path);
}

void PreviewDialog::onPrint()
{
    // Caught inside the handler because Qt does not support exceptions that leave a slot it has
    // called.
    try {
        printPages();
    } catch (const Error &e) {
        QMessageBox::critical(this, QStringLiteral("错误提示"), QStringLiteral("错误信息：") + e.reason());
    }
}

void PreviewDialog::onPageSetup()
{
    const PageSettings &ps = m_report.templ().page;
    // The printer just carries the layout into the dialog and back; a cancelled dialog leaves the
    // report untouched.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter),
                                      ps.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(ps.marginLeft, ps.marginTop, ps.marginRight, ps.marginBottom),
                                      QPageLayout::Millimeter));
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        applyPageLayout(printer.pageLayout());
    } catch (const Error &e) {
        QMessageBox::critical(this, QStringLiteral("错误提示"), QStringLiteral("错误信息：") + e.reason());
    }
}

void PreviewDialog::onExport()
{
    QString selected;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出"), QString(),
        QStringLiteral("PDF 文件 (*.pdf);;HTML 文件 (*.html);;RTF 文件 (*.rtf);;Excel 文件 (*.xlsx);;PNG 图片 (*.png);;JPEG 图片 (*.jpg)"),
        &selected);
    if (path.isEmpty())
        return;
    QString file = path;
    auto fmt = Report::formatForSuffix(file);
    if (!fmt) {
        // No known suffix typed: take the one of the chosen filter.
        const int star = selected.indexOf(QLatin1String("*."));
        // Takes what stands between "*" and ")": the filter "PDF 文件 (*.pdf)" turns "bill" into
        // "bill.pdf".
        file += selected.mid(star + 1, selected.indexOf(QLatin1Char(')'), star) - star - 1);
        fmt = Report::formatForSuffix(file);
    }
    try {
        if (fmt)
            exportTo(*fmt, file);
    } catch (const Error &e) {
        QMessageBox::critical(this, QStringLiteral("错误提示"), QStringLiteral("错误信息：") + e.reason());
    }
}

void Report::showPreview(QWidget *parent)
{
    PreviewDialog dlg(*this, parent);
    dlg.exec();
}

} // namespace report
