// The windows are laid out in pixels at 96 dots per inch; these scale places, sizes and fonts to
// the screen's resolution (the program is DPI-aware through its manifest).
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace skellivar {

class DesignScale {
 public:
  explicit DesignScale(int dpi) : dpi_(dpi) {}
  // The resolution of the screen the program was started on.
  static DesignScale OfScreen();

  int operator()(int designed) const { return MulDiv(designed, dpi_, 96); }
  int dpi() const { return dpi_; }

 private:
  int dpi_;
};

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

struct FontLook {
  const wchar_t* face;
  int height;  // at 96 dots per inch, negative: the character height, as in a LOGFONT
  bool bold = false;
  bool underline = false;
};

UniqueFont CreateScaledFont(const DesignScale& scale, const FontLook& look);

// Width and height of a single line of `text` in `font`.
SIZE MeasureText(HFONT font, const wchar_t* text);

}  // namespace skellivar
