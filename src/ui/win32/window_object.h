// A window's messages go to the C++ object that created it, given as the creation parameter.
// `Owner` keeps `HWND window_` and `LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM)` and makes
// RouteToOwner<Owner> its friend.
#pragma once

#include <windows.h>

#include <exception>

#include "ui/win32/error_report.h"

namespace skellivar {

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
