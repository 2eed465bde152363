// Typing into a grid whose cells the operator edits.
#pragma once

class QAbstractItemView;

namespace keys {

// A grid whose current cell's editor is closed (after Esc, an Enter that moves nothing, or a click
// on the chosen cell, whose editor the view opens only after a double-click's time) takes what is
// typed or what an input method commits as its first keys: typing opens the cell's editor at
// once, and the editor reads them as those keys typed. Left to itself the view drops the keys of
// such a wait, and opens the editor for a commit and drops the commit, so "。" then 8 would leave
// 8. A click on the chosen cell whose editor is open and still holds the value it opened with
// chooses that whole value, as the click that opened it did, so that typing replaces it instead
// of going in front of it. Every grid whose cells the operator edits installs it.
void OpenCellsOnTyping(QAbstractItemView *grid);

} // namespace keys
