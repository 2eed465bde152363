// The mouse as an operator's hand moves it, beside a plain click (mainroad::mouseClick): where a
// click puts the caret.
#pragma once

#include "support/CellTyping.h"

#include <QLineEdit>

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

} // namespace lztest
