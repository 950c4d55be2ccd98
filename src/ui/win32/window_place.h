// Where the program's secondary windows appear: centred over the window that owns them.
#pragma once

#include <windows.h>

namespace skellivar {

// Centres `window` over `owner`, kept on the owner's screen when the owner hangs over an edge.
void CentreOnOwner(HWND window, HWND owner);

}  // namespace skellivar
