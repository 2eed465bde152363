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
// (keys::AsNumberKeys reads text so; a reader of what was typed uses it too.)
//
// A double-click on the box chooses the whole number, so what is typed next replaces it.
#pragma once

class QLineEdit;

namespace ui {

enum class NumberSign { Typed, Dropped };

void FilterNumberKeys(QLineEdit *box, NumberSign sign = NumberSign::Typed);

// Whether the box takes the keys above (FilterNumberKeys was applied to it).
bool TakesNumberKeys(const QLineEdit *box);

} // namespace ui
