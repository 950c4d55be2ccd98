// The program's pictures drawn with GDI from their shared description (app/artwork.h), at
// whatever size the screen's resolution asks for: the banner across the top of the main window
// with its wordmark, the logo, the social-media badge and the window icon. Every painter fills the
// rectangle it is given and nothing else.
#pragma once

#include <windows.h>

#include "app/window_design.h"

namespace skellivar {

constexpr COLORREF ColourOf(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

void PaintBanner(HDC dc, const RECT& area);
void PaintLogo(HDC dc, const RECT& area);
void PaintSocialBadge(HDC dc, const RECT& area);

// The logo as a square icon of `size` pixels; the caller destroys it (DestroyIcon).
HICON CreateProgramIcon(int size);

}  // namespace skellivar
