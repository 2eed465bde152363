#include "CellToolTip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QtMath>

namespace ui {

QString CutCellText(const QStyleOptionViewItem &opt)
{
    if (!(opt.features & QStyleOptionViewItem::HasDisplay) || opt.text.isEmpty())
        return {};
    const QWidget *w = opt.widget;
    const QStyle *style = w ? w->style() : QApplication::style();
    // Where and how the style draws the text: its text rectangle less a margin at each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(margin, 0, -margin, 0);
    const QFontMetricsF fm(opt.font);
    QString text = opt.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QStringList lines = text.split(QChar::LineSeparator);
    // Lines below the cell's height are cut too (one line never is).
    if (lines.size() > 1 && lines.size() * fm.lineSpacing() > room.height() + 0.5)
        return opt.text;
    // A view's edge cuts what lies beyond it as surely as the column does: a column wider than
    // the grid, or scrolled half out of it. Measured where the style places the text.
    const auto *view = qobject_cast<const QAbstractItemView *>(w);
    const QRect visible = view ? view->viewport()->rect() : QRect();
    for (const QString &line : lines) {
        const qreal width = fm.horizontalAdvance(line);
        if (width > room.width())
            return opt.text;
        if (!visible.isValid())
            continue;
        const QSize drawn(qCeil(width), qCeil(lines.size() * fm.lineSpacing()));
        if (!visible.contains(QStyle::alignedRect(opt.direction, opt.displayAlignment, drawn, room)))
            return opt.text;
    }
    return {};
}

bool ShowCutCellToolTip(QHelpEvent *e, QAbstractItemView *view, const QStyleOptionViewItem &opt)
{
    const QString whole = CutCellText(opt);
    if (whole.isEmpty()) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    QToolTip::showText(e->globalPos(), whole, view->viewport(), opt.rect);
    return true;
}

} // namespace ui
