// Typing into a grid's cells as an operator's hands and an input method do: a click on the cell
// (the focus first; on its editor when that is open), keys and commits sent where the system sends
// them, to the focus object (the grid while its cell's editor is closed, the editor while it is
// open).
#pragma once

#include "e2e/mainroad/UiDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace lztest {

// A click on the cell lands on what is there: its editor when it is open, else the grid.
inline void ClickCell(QAbstractItemView *view, const QModelIndex &at)
{
    view->scrollTo(at);
    const QPoint p = view->visualRect(at).center();
    if (QWidget *editor = view->viewport()->childAt(p))
        mainroad::mouseClick(editor, editor->mapFrom(view->viewport(), p));
    else
        mainroad::mouseClick(view->viewport(), p);
}

// A key press to the focus object; the text is what the key types (empty for Esc, Enter ...).
// Nothing has the focus: the key goes nowhere.
inline void PressKey(int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    if (QObject *to = QGuiApplication::focusObject())
        QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    if (QObject *to = QGuiApplication::focusObject())
        QApplication::sendEvent(to, &release);
}

// Text an input method commits, at once, to the focus object.
inline void CommitText(const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    if (QObject *to = QGuiApplication::focusObject())
        QApplication::sendEvent(to, &commit);
}

// Typing: a plain character (an ASCII digit) is a key press, any other text an input method's
// commit ("。", "２５", "5 2"), in order.
inline void Type(const QStringList &typed)
{
    for (const QString &t : typed) {
        if (t.size() == 1 && t.front().unicode() < 0x80)
            PressKey(Qt::Key_0 + (t.front().unicode() - '0'), t);
        else
            CommitText(t);
    }
}

} // namespace lztest
