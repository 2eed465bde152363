// What an input method gives for the keys a date box takes is those keys. A Chinese input method
// commits full-width digits ("２０２５") and, in its own punctuation mode, full-width separators
// ("－", "／", "：") and "。" for the point; a date box left to itself drops them without a word
// and keeps the date it had. Every date box of the program (QDateEdit, QDateTimeEdit, and the year
// box of the calendar it pops up: every spin box) reads them as the keys they stand for, and an
// input method's commit, full-width or not, as so many keys typed one after another: each is
// judged as its own key (a character the box drops drops only itself), and the box moves on to the
// next section as it does for typed keys ("2025" then "03" is the year and then the month). Key
// presses that carry such characters are read the same way.
//
// A wheel notch over a date box changes nothing (a hand passing over a bill's date would move it).
//
// One filter on the application does it, so a date box made anywhere, now or later, takes them:
// installed where the application object is made (the program's start and the tests' main).
#pragma once

#include <QString>

namespace ui {

// Installs the filter on the running application; a second call changes nothing.
void TakeDateKeysFromInputMethods();

// Text as the keys it stands for in a date box: the full-width forms of the ASCII keys and the
// ideographic space become those keys, "。" the point; every other character stays as it is.
QString AsDateKeys(const QString &typed);

} // namespace ui
