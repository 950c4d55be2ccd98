// Where the program's secondary windows appear: centred over the window that owns them.
#pragma once

#include <windows.h>

namespace skellivar {

// Centres `window` over `owner`, kept on the owner's screen when the owner hangs over an edge.
void CentreOnOwner(HWND window, HWND owner);

// Creates a window owned by `owner` whose client area is `client_width` by `client_height`
// pixels, at the screen's corner until it is centred. `object` reaches the window procedure
// with WM_NCCREATE. The window, or none.
HWND CreateOwnedWindow(const wchar_t* class_name, const wchar_t* caption, DWORD style,
                       DWORD ex_style, int client_width, int client_height, HWND owner,
                       void* object);

}  // namespace skellivar
