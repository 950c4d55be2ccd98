/*
 * Works out the shapes of the banner, logo and badge at compile time, mostly from the pictures'
 * own sizes, and hands them out by reference. The three accessors at the end return constants that
 * live as long as the program, so a caller may keep the reference.
 */
#include "app/artwork.h"

#include "app/brand.h"

namespace skellivar {

namespace {

constexpr int kLogoWidth = 57;
constexpr int kLogoHeight = 50;

// A point given in thousandths of a picture's width and height.
constexpr DesignPoint At(int width, int height, int x_permille, int y_permille) {
  // Multiplies before dividing, since 380 / 1000 alone would be 0; the result is cut, so 57 * 380
  // / 1000 gives 21.
  return DesignPoint{width * x_permille / 1000, height * y_permille / 1000};
}

// A larger shift flattens the line: the second point drops from 200 to 380 permille at shift 180.
// The middle point stays at 520, so the lines cross there.
constexpr BannerWave Wave(Rgb colour, int shift) {
  constexpr int w = kMainClientWidth;
  constexpr int h = kBannerHeight;
  return BannerWave{colour,
                    {At(w, h, 0, 700 - shift / 3), At(w, h, 180, 200 + shift),
                     At(w, h, 330, 900 - shift), At(w, h, 500, 520), At(w, h, 670, 150 + shift),
                     At(w, h, 820, 950 - shift / 2), At(w, h, 1000, 420 + shift / 2)}};
}

constexpr BannerArt kBanner{
    kMainClientWidth,
    kBannerHeight,
    {44, 52, 70},
    {24, 28, 40},
    {Wave({58, 70, 96}, 0), Wave({64, 82, 118}, 90), Wave({54, 64, 88}, 180)},
    {{{462, 0}, {kMainClientWidth, 0}, {kMainClientWidth, kBannerHeight}, {430, kBannerHeight}}},
    {246, 248, 251},
    {{{452, 0}, {462, 0}, {430, kBannerHeight}, {420, kBannerHeight}}},
    {79, 163, 224},
    kApplicationTitle,
    {84, 8, 320, 40},
    28,
    {255, 255, 255},
};

constexpr std::array<DesignRect, 10> LogoHoles() {
  constexpr int kHoles = 5;
  // Five holes and six gaps make 11 columns: 57 / 11 = 5 pixels each, with holes at 5, 15, 25, 35
  // and 45.
  constexpr int hole_width = kLogoWidth / (kHoles * 2 + 1);
  constexpr int hole_height = kLogoHeight / 10;
  constexpr int top = kLogoHeight / 12 + hole_height / 2;
  // Mirrors the top row within the film: rows start at 6 and 39, each 2 pixels inside the film's
  // edges at 4 and 46.
  constexpr int bottom_top = kLogoHeight - kLogoHeight / 12 - hole_height / 2 - hole_height;
  std::array<DesignRect, 10> holes{};
  for (int i = 0; i < kHoles; ++i) {
    const int left = hole_width * (2 * i + 1);
    holes[static_cast<std::size_t>(2 * i)] = {left, top, hole_width, hole_height};
    holes[static_cast<std::size_t>(2 * i + 1)] = {left, bottom_top, hole_width, hole_height};
  }
  return holes;
}

constexpr LogoArt kLogo{
    kLogoWidth,
    kLogoHeight,
    {0, kLogoHeight / 12, kLogoWidth, kLogoHeight - 2 * (kLogoHeight / 12)},
    kLogoWidth / 5,
    {236, 240, 248},
    LogoHoles(),
    {32, 38, 52},
    {At(kLogoWidth, kLogoHeight, 380, 320), At(kLogoWidth, kLogoHeight, 380, 680),
     At(kLogoWidth, kLogoHeight, 680, 500)},
    {70, 109, 213},
};

constexpr BadgeArt kBadge{61, 24, 24, {66, 103, 178}, "Follow", 11, {255, 255, 255}};

}  // namespace

const BannerArt& BannerArtwork() { return kBanner; }
const LogoArt& LogoArtwork() { return kLogo; }
const BadgeArt& BadgeArtwork() { return kBadge; }

}  // namespace skellivar
