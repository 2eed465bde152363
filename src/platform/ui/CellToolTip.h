// A grid cell whose text its column ("…") or the grid's edge cuts shows the whole text as its
// tooltip, so a long name or memo can be read without widening the column; a text that shows
// whole shows none. The list grid and the bill line grid share this through their delegates'
// help events.
#pragma once

#include <QString>
#include <QStyleOptionViewItem>

class QAbstractItemView;
class QHelpEvent;

namespace ui {

// The cell's whole text when the view's style cuts it inside the option's rectangle (the option
// as the delegate paints with it, its text filled in) or the edge of the view's visible part cuts
// it; empty when it shows whole.
QString CutCellText(const QStyleOptionViewItem &opt);

// A delegate's tooltip event for a cell painted with opt: the whole text when it is cut,
// otherwise no tooltip. True: the event was handled.
bool ShowCutCellToolTip(QHelpEvent *e, QAbstractItemView *view, const QStyleOptionViewItem &opt);

} // namespace ui
