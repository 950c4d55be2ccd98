// Delivering window messages: the program's outer loop and the nested processing that keeps the
// windows alive while a batch runs hand messages over the same way, so that Tab, Enter and
// Escape work in every window of the program.
#pragma once

#include <windows.h>

namespace skellivar {

// Hands one message to its window; the keyboard of the program's own windows goes through
// the dialog manager first.
void DeliverMessage(MSG& msg);

// Delivers every waiting message and returns. False when a WM_QUIT was taken: it is posted again
// so that the outer loop still ends, and the program is on its way out.
bool DeliverPendingMessages();

// Blocks until a message is waiting (one already waiting counts), `object` is signalled (none:
// nullptr) or `milliseconds` have passed; delivers nothing itself.
void WaitForMessageOrObject(DWORD milliseconds, HANDLE object);

// WM_NEXTDLGCTL in a window of the program's own, as a dialog's procedure handles it: a label's
// access key sends it, and the focus goes to the label (lparam set), then on to the control after
// it.
void MoveFocusAsDialogsDo(HWND window, WPARAM wparam, LPARAM lparam);

// Until WM_QUIT; returns its exit code.
int RunMessageLoop();

}  // namespace skellivar
