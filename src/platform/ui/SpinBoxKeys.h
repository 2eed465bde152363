// What the operator types into a spin box: the date boxes (QDateEdit, QDateTimeEdit) above all,
// and every other spin box the program shows (the year box of the calendar a date box pops up,
// the number boxes of the print and page-setup dialogs).
//
// In every spin box, what an input method gives for the keys the box takes is those keys. A
// Chinese input method commits full-width digits ("２０２５") and, in its own punctuation mode,
// full-width separators ("－", "／", "：") and "。" for the point; a spin box left to itself drops
// them without a word and keeps the value it had. They are read as the keys they stand for, and an
// input method's commit, full-width or not, as so many keys typed one after another: each is
// judged as its own key (a character the box drops drops only itself), and a date box moves on to
// the next section as it does for typed keys ("2025" then "03" is the year and then the month).
// Key presses that carry such characters are read the same way.
//
// A wheel notch over a date box changes nothing (a hand passing over a bill's date would move it).
//
// One filter on the application does it, so a spin box made anywhere, now or later, takes them:
// installed where the application object is made (the program's start and the tests' main).
#pragma once

namespace ui {

// Installs the filter on the running application; a second call changes nothing.
void FilterSpinBoxKeys();

} // namespace ui
