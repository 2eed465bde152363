// The keys a number box or number cell takes: digits, the decimal point, the comma and (where a
// sign may be typed) the minus. The comma is let through so that the strict number reader judges
// it ("1,234" is a thousands separator, "1,5" no number) instead of it vanishing and leaving 15.
// Letters and other printable keys are dropped as typed; editing keys, Enter, Tab and shortcuts
// (copy, paste) pass. A paste is not filtered: what was pasted reaches the reader, which takes it
// or refuses it with a word, never drops it in silence.
//
// What an input method gives for those keys is those keys: a Chinese input method in its own
// punctuation mode types "1。5" for 1 . 5, full-width digits, "．" for the point, "，" for the
// comma and "－" for the minus. They reach the box as the keys they stand for (it holds "1.5"),
// whether they come as key presses or as committed text, and are then judged like any other. A
// commit of several characters is so many keys: one the box drops drops only itself ("5 2" is 52).
#pragma once

#include <QString>

class QAbstractItemView;
class QLineEdit;

namespace ui {

enum class NumberSign { Typed, Dropped };

void FilterNumberKeys(QLineEdit *box, NumberSign sign = NumberSign::Typed);

// Whether the box takes the keys above (FilterNumberKeys was applied to it).
bool TakesNumberKeys(const QLineEdit *box);

// Text as the keys it stands for: full-width digits, "．" and "。", "，" and "－" become their
// ASCII keys; every other character stays as it is.
QString AsNumberKeys(const QString &typed);

// A grid whose current cell's editor is closed (after Esc, an Enter that moves nothing, or a click
// on the chosen cell, whose editor the view opens only after a double-click's time) takes what is
// typed or what an input method commits as its first keys: typing opens the cell's editor at
// once, and the editor reads them as those keys typed. Left to itself the view drops the keys of
// such a wait, and opens the editor for a commit and drops the commit, so "。" then 8 would leave
// 8. A click on the chosen cell whose editor is open and still holds the value it opened with
// chooses that whole value, as the click that opened it did, so that typing replaces it instead
// of going in front of it. Every grid whose cells the operator edits installs it.
void OpenCellsOnTyping(QAbstractItemView *grid);

} // namespace ui
