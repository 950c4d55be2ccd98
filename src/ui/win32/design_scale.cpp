/*
 * Reads the screen's resolution and turns fonts designed at 96 dots per inch into GDI fonts for
 * it; text is measured on the screen's own context.
 */
#include "ui/win32/design_scale.h"

#include <cwchar>

namespace skellivar {

DesignScale DesignScale::OfScreen() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return DesignScale(dpi > 0 ? dpi : 96);
}

UniqueFont CreateScaledFont(const DesignScale& scale, const FontLook& look) {
  LOGFONTW font{};
  // The sign survives scaling: -11 at 192 dots per inch gives -22, still a character height.
  font.lfHeight = scale(look.height);
  font.lfWeight = look.bold ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = look.underline ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  // The last element stays zero from the initialisation, so a longer name is cut but still
  // terminated.
  wcsncpy(font.lfFaceName, look.face, LF_FACESIZE - 1);
  return UniqueFont(CreateFontIndirectW(&font));
}

SIZE MeasureText(HFONT font, const wchar_t* text) {
  SIZE size{};
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  GetTextExtentPoint32W(screen, text, static_cast<int>(wcslen(text)), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size;
}

}  // namespace skellivar
