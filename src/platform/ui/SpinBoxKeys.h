// What the operator types and clicks into a spin box: the date boxes (QDateEdit, QDateTimeEdit)
// above all, and every other spin box the program shows (the year box of the calendar a date box
// pops up, the number boxes of the print and page-setup dialogs).
//
// In every spin box, what an input method gives for the keys the box takes is those keys. A
// Chinese input method commits full-width digits ("２０２５") and, in its own punctuation mode,
// full-width separators ("－", "／", "：") and "。" for the point; a spin box left to itself drops
// them without a word and keeps the value it had. They are read as the keys they stand for, and an
// input method's commit, full-width or not, as so many keys typed one after another: each is
// judged as its own key (a character the box drops drops only itself). Key presses that carry such
// characters are read the same way. A double-click on a number chooses the whole number.
//
// In a date box besides:
// - A date is read as typed, whatever its separators and whatever the box's display format:
//   "2023-05-06", "2023.05.06" and "2023/05/06" (full-width too) are all 6 May 2023. A separator
//   goes on to the next section, except right after the box went on there by itself (after four
//   year digits, after a month of two digits or of one no other digit can follow): the box moved
//   for the digit, the separator typed after it moves no further.
// - A click on a section chooses that section, so that digits typed replace it.
// - A wheel notch over a date box changes nothing (a hand passing over a bill's date would move it).
//
// One filter on the application does it, so a spin box made anywhere, now or later, takes them:
// installed where the application object is made (the program's start and the tests' main).
#pragma once

namespace ui {

// Installs the filter on the running application; a second call changes nothing.
void FilterSpinBoxKeys();

} // namespace ui
