// A plain table view that paints its "emptyText" property in the middle while it has no rows, so
// the operator sees what to do first (the label list, the report templates).
#pragma once

#include <QPainter>
#include <QTableView>

namespace shell {

class EmptyTextGrid : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QTableView::paintEvent(e);
        if (model() && model()->rowCount() == 0) {
            QPainter p(viewport());
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(viewport()->rect(), Qt::AlignCenter, property("emptyText").toString());
        }
    }
};

} // namespace shell
