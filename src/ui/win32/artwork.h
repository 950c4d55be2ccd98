// The program's pictures, drawn with GDI at whatever size the screen's resolution asks for: the
// banner across the top of the main window, the logo over it, the social-media badge and the
// window icon. Every painter fills the rectangle it is given and nothing else.
#pragma once

#include <windows.h>

namespace skellivar {

// Colours of the banner, shared with the texts drawn over it.
inline constexpr COLORREF kBannerTop = RGB(44, 52, 70);
inline constexpr COLORREF kBannerBottom = RGB(24, 28, 40);

void PaintBanner(HDC dc, const RECT& area);
void PaintLogo(HDC dc, const RECT& area);
void PaintSocialBadge(HDC dc, const RECT& area, HFONT font);

// The logo as a square icon of `size` pixels; the caller destroys it (DestroyIcon).
HICON CreateProgramIcon(int size);

}  // namespace skellivar
