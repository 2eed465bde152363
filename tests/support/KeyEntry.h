// Text entered into a box as an operator enters it: key by key (each key with the text an input
// method gives, which QTest cannot send), committed whole by an input method, or pasted; and the
// box left, as when the focus moves on.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace lztest {

enum class Entry { Keys, InputMethod, Paste };

// Empties the box as the operator does (select all, Delete), then enters the text.
inline void EnterText(QLineEdit *box, const QString &text, Entry how = Entry::Keys)
{
    box->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(box, &del);
    switch (how) {
    case Entry::Keys:
        for (QChar ch : text) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &k);
        }
        break;
    case Entry::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        break;
    }
    case Entry::Paste: {
        QApplication::clipboard()->setText(text);
        QKeyEvent ctrlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(box, &ctrlV);
        break;
    }
    }
}

// The box is left (the focus moves on), and what that sets off is let run.
inline void LeaveBox(QLineEdit *box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    QCoreApplication::processEvents();
}

} // namespace lztest
