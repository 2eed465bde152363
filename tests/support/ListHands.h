// A drop-down list as an operator's hands meet it, under the offscreen platform: clicks that give
// the focus first as a click from the window system gives it, keys where the focus is, wheel
// notches passed on to the parents as Qt passes a real one, the list opened by its arrow, F4 or
// Alt+Down and an item picked by the mouse or by keys and Enter.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

namespace lztest {

// The widget a mouse event at pos of w reaches (pos made its own).
inline QWidget *WidgetAt(QWidget *w, QPoint &pos)
{
    if (QWidget *child = w->childAt(pos)) {
        pos = child->mapFrom(w, pos);
        return child;
    }
    return w;
}

inline void SendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left click at pos of w: the widget there takes the focus first, as a click from the window
// system gives it (a sent event does not), then the press and the release.
inline void Click(QWidget *w, QPoint pos)
{
    w = WidgetAt(w, pos);
    QWidget *taker = w;
    while (taker && !(taker->focusPolicy() & Qt::ClickFocus) && !taker->isWindow())
        taker = taker->parentWidget();
    if (taker && (taker->focusPolicy() & Qt::ClickFocus))
        taker->setFocus(Qt::MouseFocusReason);
    SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    QCoreApplication::processEvents();
}

// A key pressed and released where the focus is.
inline void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    const QString text = key == Qt::Key_Return   ? QStringLiteral("\r")
                         : key == Qt::Key_Escape ? QStringLiteral("\x1b")
                                                 : QString();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

// One notch of the wheel (dir 1 up, -1 down) over the middle of w: to the widget found there and
// on to its parents until one takes it, as Qt passes on a wheel from the window system.
inline void WheelNotch(QWidget *w, int dir)
{
    QPoint pos = w->rect().center();
    for (QWidget *at = WidgetAt(w, pos); at; at = at->parentWidget()) {
        QWheelEvent wheel(QPointF(pos), QPointF(at->mapToGlobal(pos)), QPoint(),
                          QPoint(0, dir * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(at, &wheel);
        if (wheel.isAccepted() || at->isWindow())
            break;
        pos = at->mapToParent(pos);
    }
    QCoreApplication::processEvents();
}

inline QRect ArrowRect(QComboBox *c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.subControls = QStyle::SC_All;
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, c);
}

// Where the list's text stands: a click there gives the focus and opens nothing.
inline QPoint TextPoint(QComboBox *c)
{
    return QPoint(std::max(ArrowRect(c).left() / 2, 2), c->height() / 2);
}

inline bool Dropped(QComboBox *c)
{
    return c->view()->isVisible();
}

enum class Open { Arrow, F4, AltDown };
inline const char *OpenName(Open how)
{
    return how == Open::Arrow ? "the arrow" : how == Open::F4 ? "F4" : "Alt+Down";
}

// The list opened: a click on its arrow, or a click on its text and a key.
inline void OpenList(QComboBox *c, Open how)
{
    if (how == Open::Arrow) {
        Click(c, ArrowRect(c).center());
    } else {
        Click(c, TextPoint(c));
        ASSERT_FALSE(Dropped(c));
        Key(how == Open::F4 ? Qt::Key_F4 : Qt::Key_Down, how == Open::F4 ? Qt::NoModifier : Qt::AltModifier);
    }
    ASSERT_TRUE(Dropped(c));
}

// The open list closed by a second click on its arrow, which the open list, holding the mouse,
// receives.
inline void ClickArrowAgain(QComboBox *c)
{
    QWidget *popup = c->view()->window();
    Click(popup, popup->mapFromGlobal(c->mapToGlobal(ArrowRect(c).center())));
}

enum class Pick { ClickItem, Keys };

// An item of the open list picked: the mouse moved onto it and clicked, or the keys walk to it
// from where the list opened and Enter takes it.
inline void PickItem(QComboBox *c, const QString &item, Pick how)
{
    ASSERT_TRUE(Dropped(c));
    QAbstractItemView *view = c->view();
    const int index = c->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    if (how == Pick::ClickItem) {
        const QPoint at = view->visualRect(c->model()->index(index, c->modelColumn())).center();
        SendMouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton);
        Click(view->viewport(), at);
        return;
    }
    for (int i = 0; i < c->count() && view->currentIndex().row() != index; ++i)
        Key(view->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(view->currentIndex().row(), index);
    Key(Qt::Key_Return);
}

} // namespace lztest
