/*
 * Turns the shared picture descriptions into GDI calls. DesignMapping converts design coordinates
 * into those of the target rectangle, and SolidPaint lends the device context a pen and brush of
 * one colour for a scope. The painters work back to front, so later shapes cover earlier ones and
 * the order of calls is part of the picture. CreateProgramIcon runs PaintLogo on a bitmap in
 * memory and then derives the transparency from the pixels the logo left untouched.
 */
#include "ui/win32/artwork.h"

#include <array>
#include <cstdint>
#include <vector>

#include "app/artwork.h"
#include "system/wide_text.h"
#include "ui/win32/design_scale.h"

namespace skellivar {

namespace {

// Mixes each channel in whole numbers: from 100 to 40 at step 1 of 4 gives 100 + (-60) * 1 / 4 =
// 85. Zero steps, as in a banner one pixel high, count as one, which avoids a division by zero and
// at step 0 yields `from`.
COLORREF Blend(COLORREF from, COLORREF to, int step, int steps) {
  auto mix = [&](int a, int b) { return a + (b - a) * step / (steps > 0 ? steps : 1); };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

// DC_BRUSH is a stock object that takes its colour from the context, so no brush is made or
// deleted per call.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A filled shape drawn with a pen and brush of one colour, restored afterwards.
class SolidPaint {
 public:
  SolidPaint(HDC dc, COLORREF colour) : dc_(dc) {
    old_pen_ = SelectObject(dc, GetStockObject(DC_PEN));
    old_brush_ = SelectObject(dc, GetStockObject(DC_BRUSH));
    SetDCPenColor(dc, colour);
    SetDCBrushColor(dc, colour);
  }
  // Only the selected pen and brush are put back; the context keeps the colours set for DC_PEN and
  // DC_BRUSH.
  ~SolidPaint() {
    SelectObject(dc_, old_pen_);
    SelectObject(dc_, old_brush_);
  }
  SolidPaint(const SolidPaint&) = delete;
  SolidPaint& operator=(const SolidPaint&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_pen_;
  HGDIOBJ old_brush_;
};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Design pixels of a picture of `width` by `height` mapped onto `area`.
class DesignMapping {
 public:
  DesignMapping(const RECT& area, int width, int height)
      : area_(area), width_(width), height_(height) {}
  int X(int x) const { return area_.left + MulDiv(x, Width(area_), width_); }
  int Y(int y) const { return area_.top + MulDiv(y, Height(area_), height_); }
  // Lengths follow the height alone, so corners and letters keep their shape when the area is
  // stretched sideways: 20 in a picture 60 high becomes 30 in an area 90 high.
  int Size(int size) const { return MulDiv(size, Height(area_), height_); }
  POINT Point(DesignPoint p) const { return POINT{X(p.x), Y(p.y)}; }
  RECT Rect(DesignRect r) const {
    // Both edges are mapped, rather than one edge and a size, so rectangles that touch in the
    // design still touch after rounding.
    return RECT{X(r.left), Y(r.top), X(r.left + r.width), Y(r.top + r.height)};
  }

 private:
  RECT area_;
  int width_;
  int height_;
};

template <std::size_t N>
void PaintPolygon(HDC dc, const DesignMapping& map, const std::array<DesignPoint, N>& points,
                  Rgb colour) {
  std::array<POINT, N> corners{};
  for (std::size_t i = 0; i < N; ++i) corners[i] = map.Point(points[i]);
  SolidPaint paint(dc, ColourOf(colour));
  Polygon(dc, corners.data(), static_cast<int>(N));
}

// A bold text of a design pixel size, drawn on what lies below it.
void PaintText(HDC dc, const wchar_t* text, RECT place, int pixel_size, Rgb colour, UINT format) {
  const UniqueFont font(CreateFontW(-pixel_size, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma"));
  HGDIOBJ old_font = SelectObject(dc, font.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColourOf(colour));
  DrawTextW(dc, text, -1, &place, format | DT_SINGLELINE | DT_NOPREFIX);
  // The font must leave the context before `font` deletes it at the end of the scope.
  SelectObject(dc, old_font);
}

}  // namespace

void PaintBanner(HDC dc, const RECT& area) {
  const BannerArt& art = BannerArtwork();
  const int height = Height(area);
  for (int row = 0; row < height; ++row) {
    RECT line{area.left, area.top + row, area.right, area.top + row + 1};
    // Dividing by height - 1 makes the last row exactly the bottom colour.
    FillSolid(dc, line, Blend(ColourOf(art.top), ColourOf(art.bottom), row, height - 1));
  }
  const DesignMapping map(area, art.width, art.height);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(DC_PEN));
  for (const BannerWave& wave : art.waves) {
    // Two joined Bezier curves: a start point, then three points for each.
    std::array<POINT, 7> curve{};
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = map.Point(wave.curve[i]);
    SetDCPenColor(dc, ColourOf(wave.colour));
    PolyBezier(dc, curve.data(), static_cast<DWORD>(curve.size()));
  }
  SelectObject(dc, old_pen);
  PaintPolygon(dc, map, art.light_field, art.light);
  PaintPolygon(dc, map, art.accent_stripe, art.accent);
  PaintText(dc, Widen(art.wordmark).c_str(), map.Rect(art.wordmark_place),
            map.Size(art.wordmark_pixel_size), art.wordmark_colour, DT_LEFT | DT_VCENTER);
}

// No background is painted: pixels outside the shapes keep what they held, which CreateProgramIcon
// relies on.
void PaintLogo(HDC dc, const RECT& area) {
  const LogoArt& art = LogoArtwork();
  const DesignMapping map(area, art.width, art.height);
  {
    SolidPaint paint(dc, ColourOf(art.film_colour));
    const RECT film = map.Rect(art.film);
    const int corner = map.Size(art.film_corner);
    RoundRect(dc, film.left, film.top, film.right, film.bottom, corner, corner);
  }
  {
    SolidPaint paint(dc, ColourOf(art.hole_colour));
    for (const DesignRect& hole : art.holes) {
      const RECT place = map.Rect(hole);
      Rectangle(dc, place.left, place.top, place.right, place.bottom);
    }
  }
  PaintPolygon(dc, map, art.play, art.play_colour);
}

void PaintSocialBadge(HDC dc, const RECT& area) {
  const BadgeArt& art = BadgeArtwork();
  const DesignMapping map(area, art.width, art.height);
  {
    SolidPaint paint(dc, ColourOf(art.colour));
    const int corner = map.Size(art.corner);
    RoundRect(dc, area.left, area.top, area.right, area.bottom, corner, corner);
  }
  PaintText(dc, Widen(art.text).c_str(), area, map.Size(art.text_pixel_size), art.text_colour,
            DT_CENTER | DT_VCENTER);
}

HICON CreateProgramIcon(int size) {
  // Drawn on a key colour that then becomes the transparent part: GDI itself leaves the alpha
  // channel alone, so the alpha is set afterwards pixel by pixel.
  constexpr std::uint32_t kKey = 0x00FF00FF;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i) pixels[i] = kKey;

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  PaintLogo(dc, RECT{0, 0, size, size});
  // GDI may still hold batched drawing; it has to reach the bitmap before the loop below reads the
  // memory directly.
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  for (int i = 0; i < size * size; ++i) {
    // The top byte is ignored in the comparison. The key 0x00FF00FF becomes 0, fully transparent,
    // while 0x00204060 becomes 0xFF204060, opaque.
    pixels[i] = (pixels[i] & 0x00FFFFFF) == kKey ? 0 : (pixels[i] | 0xFF000000);
  }

  // The alpha channel decides; the mask only has to be defined (rows of whole 16-bit words).
  std::vector<BYTE> mask_bits(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, mask_bits.data());
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmColor = colour;
  icon.hbmMask = mask;
  HICON result = CreateIconIndirect(&icon);
  // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
  DeleteObject(colour);
  DeleteObject(mask);
  return result;
}

}  // namespace skellivar
