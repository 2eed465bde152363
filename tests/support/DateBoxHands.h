// A date box as an operator's hands meet it: a click on its text that lands inside a section
// (where the caret goes), and a date typed key by key or committed whole by an input method.
#pragma once

#include "support/CellTyping.h"
#include "support/MouseHands.h"

#include <QDateTimeEdit>
#include <QLineEdit>

namespace lztest {

enum class DateEntry { Keys, InputMethod };

inline const char *DateEntryName(DateEntry how)
{
    return how == DateEntry::Keys ? "by keys" : "by an input method's commit";
}

// Text typed where the focus is: a key press for each character with the text it types (a
// full-width one as an input method that types through key presses sends it), or one commit.
inline void TypeDate(const QString &text, DateEntry how)
{
    if (how == DateEntry::InputMethod) {
        CommitText(text);
        return;
    }
    for (QChar c : text)
        PressKey(c.unicode() < 0x7F ? c.toUpper().unicode() : int(Qt::Key_unknown), QString(c));
}

// A left click on the date box's text between the first and the second digit of its n-th section
// (0 the first; the sections of a numeric date are its runs of digits), focus first as a click
// from the window system gives it. False when the box shows no such place.
inline bool ClickInsideSection(QDateTimeEdit *box, int section)
{
    QLineEdit *text = box->findChild<QLineEdit *>();
    if (!text)
        return false;
    const QString shown = text->text();
    int start = -1;
    for (int i = 0, n = 0; i < shown.size() && start < 0; ++i)
        if (shown[i].isDigit() && (i == 0 || !shown[i - 1].isDigit()) && n++ == section)
            start = i;
    if (start < 0)
        return false;
    QPoint at;
    if (!CaretPoint(text, start + 1, at))
        return false;
    mainroad::mouseClick(text, at);
    return true;
}

} // namespace lztest
