// Process-wide "the application is ending" flag.
//
// Asking the application to terminate does not unwind the running code: the rest of the handler
// still runs, but every modal window opened afterwards (message boxes and dialogs alike) closes
// at once without a result, and main() does not enter (or re-enter) the message loop. Dialog
// owners check TerminateRequested() before exec(); the message boxes do it themselves.
#pragma once

void RequestTerminate();
bool TerminateRequested();
// Clears the request again; only tests have a use for it.
void ClearTerminateRequest();
