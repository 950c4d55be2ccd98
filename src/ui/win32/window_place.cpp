/*
 * Creates windows from client sizes and child controls from pixel places, and centres a window by
 * its outer size, so a window must have its final size before it is centred.
 */
#include "ui/win32/window_place.h"

namespace skellivar {

void CentreOnOwner(HWND window, HWND owner) {
  RECT owner_place;
  RECT own;
  GetWindowRect(owner, &owner_place);
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // An owner from 100 to 900 and a width of 300 give 350, leaving 250 on both sides.
  int left = (owner_place.left + owner_place.right - width) / 2;
  int top = (owner_place.top + owner_place.bottom - height) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    if (left + width > work.right) left = work.right - width;
    if (top + height > work.bottom) top = work.bottom - height;
    // Checked last, so a window larger than the work area keeps its top left corner visible.
    if (left < work.left) left = work.left;
    if (top < work.top) top = work.top;
  }
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CreateOwnedWindow(const wchar_t* class_name, const wchar_t* caption, DWORD style,
                       DWORD ex_style, int client_width, int client_height, HWND owner,
                       void* object) {
  RECT frame{0, 0, client_width, client_height};
  // The frame grows outwards from the client area, so left and top may turn negative: -3 and 403
  // make a width of 406.
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  return CreateWindowExW(ex_style, class_name, caption, style, 0, 0, frame.right - frame.left,
                         frame.bottom - frame.top, owner, nullptr, GetModuleHandleW(nullptr),
                         object);
}

HWND CreateChildControl(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style,
                        DWORD ex_style, const ChildPlace& place, int id, HFONT font) {
  // For a child window the menu parameter carries its identifier.
  HWND control = CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style,
                                 place.left, place.top, place.width, place.height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  // The control does not own the font: the caller keeps it alive while the control uses it.
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace skellivar
