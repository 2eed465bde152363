// The mouse as an operator's hand moves it, beside a plain click (mainroad::mouseClick): a
// double-click as Qt delivers one, a pause between clicks, and where a click puts the caret.
#pragma once

#include "support/CellTyping.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>

namespace lztest {

// The point of a line edit where a click puts the caret at the position (at its middle height).
inline bool CaretPoint(QLineEdit *text, int position, QPoint &at)
{
    const int y = text->height() / 2;
    for (int x = 0; x < text->width(); ++x) {
        if (text->cursorPositionAt(QPoint(x, y)) == position) {
            at = QPoint(x, y);
            return true;
        }
    }
    return false;
}

// A pause of the hand longer than a double-click's time, events handled meanwhile: a click after
// it is no second click, and what a view opens a double-click's time after a click is open.
inline void PauseAfterClick()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() <= QApplication::doubleClickInterval() + 50) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}

// The widget of w (w itself or a child) under pos, and pos made its own.
inline QWidget *UnderPointer(QWidget *w, QPoint pos, QPoint &local)
{
    QWidget *child = w->childAt(pos);
    QWidget *at = child ? child : w;
    local = at->mapFrom(w, pos);
    return at;
}

// A double-click as Qt delivers one: press, release, double-click, release. Each press goes to
// the widget under the pointer at that moment (an editor the first click opened takes the
// second), and the focus is taken first as a click from the window system gives it.
inline void DoubleClick(QWidget *w, QPoint pos)
{
    QPoint local;
    mainroad::mouseClick(UnderPointer(w, pos, local), local);
    QWidget *second = UnderPointer(w, pos, local);
    const QPointF global(second->mapToGlobal(local));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(local), global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(second, &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(second, &release);
}

// A double-click on the middle of a grid's cell: on the grid, or on the cell's editor where that
// is open.
inline void DoubleClickCell(QAbstractItemView *view, const QModelIndex &at)
{
    view->scrollTo(at);
    DoubleClick(view->viewport(), view->visualRect(at).center());
}

} // namespace lztest
