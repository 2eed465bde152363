// A box closed to typing takes no input method's text either. Closed are a read-only line edit, a
// list whose line is read-only, and a box marked pick-only (its keys are dropped where Qt would
// take them: a list that is no text box would choose the item a typed character begins). An input
// method's preedit and commit to a closed box are dropped, as its keys are, and asked whether the
// box takes an input method it answers no, so none is engaged on it. (Left to itself, Qt's
// read-only line edit answers yes, writes a commit into its text and lets a preedit remove the
// selected text; a list that is no text box chooses the item a commit begins.)
//
// One filter on the application does it, so a box made anywhere, now or later, read-only in any
// mode, is covered: installed where the application object is made (the program's start and the
// tests' main).
#pragma once

class QWidget;

namespace ui {

// Installs the filter on the running application; a second call changes nothing.
void CloseBoxesToInputMethods();

// Marks a box that changes only by a pick (or takes that mark away).
void SetPickOnly(QWidget *box, bool on = true);

// Whether the box is closed: read-only, or marked pick-only.
bool ClosedToTyping(const QWidget *box);

} // namespace ui
