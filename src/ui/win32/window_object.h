// Window classes of the program's own, and a window's messages going to its C++ object.
//
// A window's messages go to the C++ object that created it, given as the creation parameter.
// `Owner` keeps `HWND window_` and `LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM)` and makes
// RouteToOwner<Owner> its friend.
#pragma once

#include <windows.h>

#include <exception>

#include "ui/win32/error_report.h"

namespace skellivar {

// Registers a window class of this module unless it is registered already (a second window of
// the same kind, or a test that builds the windows again).
inline void RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  if (GetClassInfoExW(instance, name, &window_class)) return;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);
}

template <typename Owner>
LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    owner->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!owner || owner->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return owner->OnMessage(window, message, wparam, lparam);
  } catch (const std::exception& e) {
    // The last word on an error no handler expected: shown, and the program goes on.
    ShowErrorMessage(window, e.what());
    return 0;
  }
}

}  // namespace skellivar
