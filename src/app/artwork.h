// What the program's pictures show, in their design pixels: the banner across the top of the
// main window with the wordmark, the logo over it and the social-media badge. Every toolkit
// draws these same shapes, scaled to the real size.
#pragma once

#include <array>

#include "app/window_design.h"

namespace skellivar {

struct DesignPoint {
  int x, y;
};

// A thin line across the banner: a chain of two cubic Bézier segments.
struct BannerWave {
  Rgb colour;
  std::array<DesignPoint, 7> curve;
};

struct BannerArt {
  int width, height;
  Rgb top, bottom;  // a vertical gradient over the whole banner
  std::array<BannerWave, 3> waves;
  // The light field behind the web-site link and the badge, so that the blue link reads well,
  // and the accent stripe along its slanted edge.
  std::array<DesignPoint, 4> light_field;
  Rgb light;
  std::array<DesignPoint, 4> accent_stripe;
  Rgb accent;
  // The program's name, bold, left-aligned and centred vertically in its place.
  const char* wordmark;
  DesignRect wordmark_place;
  int wordmark_pixel_size;
  Rgb wordmark_colour;
};

// A strip of film with a play mark: a video going in.
struct LogoArt {
  int width, height;
  DesignRect film;
  int film_corner;  // the corner's diameter
  Rgb film_colour;
  std::array<DesignRect, 10> holes;  // the perforations along the top and bottom edge
  Rgb hole_colour;
  std::array<DesignPoint, 3> play;
  Rgb play_colour;
};

struct BadgeArt {
  int width, height;
  int corner;  // the corner's diameter
  Rgb colour;
  const char* text;
  int text_pixel_size;
  Rgb text_colour;
};

const BannerArt& BannerArtwork();
const LogoArt& LogoArtwork();
const BadgeArt& BadgeArtwork();

}  // namespace skellivar
