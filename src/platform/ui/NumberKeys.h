// The keys a number box or number cell takes: digits, the decimal point, the comma and (where a
// sign may be typed) the minus. The comma is let through so that the strict number reader judges
// it ("1,234" is a thousands separator, "1,5" no number) instead of it vanishing and leaving 15.
// Letters and other printable keys are dropped as typed; editing keys, Enter, Tab and shortcuts
// (copy, paste) pass. A paste is not filtered: what was pasted reaches the reader, which takes it
// or refuses it with a word, never drops it in silence.
#pragma once

class QLineEdit;

namespace ui {

enum class NumberSign { Typed, Dropped };

void FilterNumberKeys(QLineEdit *box, NumberSign sign = NumberSign::Typed);

} // namespace ui
