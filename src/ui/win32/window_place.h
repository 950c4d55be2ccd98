// Making the program's windows and their controls, and where the secondary windows appear:
// centred over the window that owns them.
#pragma once

#include <windows.h>

#include <stdexcept>

#include "ui/win32/window_object.h"

namespace skellivar {

// Centres `window` over `owner`, kept on the owner's screen when the owner hangs over an edge.
void CentreOnOwner(HWND window, HWND owner);

// Creates a window owned by `owner` whose client area is `client_width` by `client_height`
// pixels, at the screen's corner until it is centred. `object` reaches the window procedure
// with WM_NCCREATE. The window, or none.
HWND CreateOwnedWindow(const wchar_t* class_name, const wchar_t* caption, DWORD style,
                       DWORD ex_style, int client_width, int client_height, HWND owner,
                       void* object);

// The frame of the program's small owned windows (settings, log, countdown): a dialog's caption
// and border, Tab among the controls.
inline constexpr DWORD kOwnedWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
inline constexpr DWORD kOwnedWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// `object`'s window of the class `class_name` (registered once, its messages routed to `object`),
// made by CreateOwnedWindow with the owned windows' frame and `more_style`/`more_ex_style`.
// Throws std::runtime_error(`failure`) when it cannot be made.
template <typename Owner>
void CreateOwnedWindowOf(Owner* object, const wchar_t* class_name, HBRUSH background,
                         const wchar_t* caption, DWORD more_style, DWORD more_ex_style,
                         int client_width, int client_height, HWND owner, const char* failure) {
  RegisterWindowClassOnce(class_name, RouteToOwner<Owner>, background);
  if (!CreateOwnedWindow(class_name, caption, kOwnedWindowStyle | more_style,
                         kOwnedWindowExStyle | more_ex_style, client_width, client_height, owner,
                         object)) {
    throw std::runtime_error(failure);
  }
}

// Where a child control goes in its parent's client area, in pixels.
struct ChildPlace {
  int left;
  int top;
  int width;
  int height;
};

// Creates a visible child control of `parent` (WS_CHILD and WS_VISIBLE are added to `style`)
// with the identifier `id`, drawn in `font` unless that is null. The control, or none.
HWND CreateChildControl(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style,
                        DWORD ex_style, const ChildPlace& place, int id, HFONT font);

}  // namespace skellivar
