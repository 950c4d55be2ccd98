#include "ui/win32/artwork.h"

#include <array>
#include <cstdint>
#include <vector>

namespace skellivar {

namespace {

COLORREF Blend(COLORREF from, COLORREF to, int step, int steps) {
  auto mix = [&](int a, int b) { return a + (b - a) * step / (steps > 0 ? steps : 1); };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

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

// A point given in thousandths of the area's width and height.
POINT At(const RECT& area, int x_permille, int y_permille) {
  return POINT{area.left + Width(area) * x_permille / 1000,
               area.top + Height(area) * y_permille / 1000};
}

// Thin light waves across the banner: a signal passing through, the program's motif.
void PaintWaves(HDC dc, const RECT& area) {
  constexpr std::array<COLORREF, 3> kWaveColours = {RGB(58, 70, 96), RGB(64, 82, 118),
                                                    RGB(54, 64, 88)};
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(DC_PEN));
  for (std::size_t i = 0; i < kWaveColours.size(); ++i) {
    SetDCPenColor(dc, kWaveColours[i]);
    int shift = static_cast<int>(i) * 90;
    std::array<POINT, 7> curve = {At(area, 0, 700 - shift / 3),   At(area, 180, 200 + shift),
                                  At(area, 330, 900 - shift),     At(area, 500, 520),
                                  At(area, 670, 150 + shift),     At(area, 820, 950 - shift / 2),
                                  At(area, 1000, 420 + shift / 2)};
    PolyBezier(dc, curve.data(), static_cast<DWORD>(curve.size()));
  }
  SelectObject(dc, old_pen);
}

}  // namespace

void PaintBanner(HDC dc, const RECT& area) {
  int height = Height(area);
  for (int row = 0; row < height; ++row) {
    RECT line{area.left, area.top + row, area.right, area.top + row + 1};
    FillSolid(dc, line, Blend(kBannerTop, kBannerBottom, row, height - 1));
  }
  PaintWaves(dc, area);
}

void PaintLogo(HDC dc, const RECT& area) {
  constexpr COLORREF kFilm = RGB(236, 240, 248);
  constexpr COLORREF kHole = RGB(32, 38, 52);
  constexpr COLORREF kPlay = RGB(70, 109, 213);
  int w = Width(area);
  int h = Height(area);
  {
    SolidPaint paint(dc, kFilm);
    int round = w / 5;
    RoundRect(dc, area.left, area.top + h / 12, area.right, area.bottom - h / 12, round, round);
  }
  {
    // The film's perforations along the top and bottom edge.
    SolidPaint paint(dc, kHole);
    constexpr int kHoles = 5;
    int hole_w = w / (kHoles * 2 + 1);
    int hole_h = h / 10;
    for (int i = 0; i < kHoles; ++i) {
      int left = area.left + hole_w * (2 * i + 1);
      int top = area.top + h / 12 + hole_h / 2;
      int bottom_top = area.bottom - h / 12 - hole_h / 2 - hole_h;
      Rectangle(dc, left, top, left + hole_w, top + hole_h);
      Rectangle(dc, left, bottom_top, left + hole_w, bottom_top + hole_h);
    }
  }
  {
    SolidPaint paint(dc, kPlay);
    std::array<POINT, 3> triangle = {At(area, 380, 320), At(area, 380, 680), At(area, 680, 500)};
    Polygon(dc, triangle.data(), static_cast<int>(triangle.size()));
  }
}

void PaintSocialBadge(HDC dc, const RECT& area, HFONT font) {
  constexpr COLORREF kBadge = RGB(66, 103, 178);
  {
    SolidPaint paint(dc, kBadge);
    int round = Height(area) / 2;
    RoundRect(dc, area.left, area.top, area.right, area.bottom, round, round);
  }
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT text = area;
  DrawTextW(dc, L"Follow", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old_font);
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
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  for (int i = 0; i < size * size; ++i) {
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
  DeleteObject(colour);
  DeleteObject(mask);
  return result;
}

}  // namespace skellivar
