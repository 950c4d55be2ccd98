/*
 * Takes the thread's messages off its queue and routes each through the dialog manager or straight
 * to its window procedure. RunMessageLoop blocks for the next one; DeliverPendingMessages only
 * drains what waits. Both end on WM_QUIT.
 */
#include "ui/win32/message_pump.h"

#include <cwchar>

#include "ui/win32/window_classes.h"

namespace skellivar {

namespace {

bool IsProgramWindow(HWND window) {
  wchar_t name[64] = {};
  if (!GetClassNameW(window, name, 64)) return false;
  for (const wchar_t* program_class : kProgramWindowClasses) {
    if (wcscmp(name, program_class) == 0) return true;
  }
  return false;
}

}  // namespace

void DeliverMessage(MSG& msg) {
  // A key message names the focused child, but the known classes are top-level, hence the root.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  // IsDialogMessageW has already translated and dispatched what it accepts; going on would deliver
  // it twice.
  if (root && IsProgramWindow(root) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

bool DeliverPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    DeliverMessage(msg);
  }
  return true;
}

void WaitForMessageOrObject(DWORD milliseconds, HANDLE object) {
  const DWORD count = object != nullptr ? 1 : 0;
  MsgWaitForMultipleObjectsEx(count, count != 0 ? &object : nullptr, milliseconds, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

void MoveFocusAsDialogsDo(HWND window, WPARAM wparam, LPARAM lparam) {
  // With lparam set, wparam is the window to focus; otherwise a nonzero wparam asks for the
  // previous control.
  if (lparam) {
    SetFocus(reinterpret_cast<HWND>(wparam));
  } else if (HWND next = GetNextDlgTabItem(window, GetFocus(), wparam != 0)) {
    SetFocus(next);
  }
}

int RunMessageLoop() {
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    DeliverMessage(msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace skellivar
