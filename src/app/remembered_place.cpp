/*
 * Turns a window rectangle into settings text and back, and decides where a window may open.
 * RememberWindowPlace writes the text that StoredWindowPlace later reads through ParsePlace.
 * StartingPlace takes such an optional rectangle, has RestorablePlace test it, and falls back to a
 * centred one. ClientWithFrameOn is separate arithmetic on a client area. Nothing is held in
 * memory between calls, and store errors derived from std::exception end here.
 */
#include "app/remembered_place.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>

#include "settings/settings_store.h"

namespace skellivar {

namespace {

// The whole text must match: from_chars skips no spaces and takes no plus sign, and a number too
// large for int is refused. "-1920,0,800,600" parses, since left and top may be negative on a
// screen left of or above the main one; "0,0,800,600 " fails on its last space.
std::optional<ScreenRect> ParsePlace(const std::string& text) {
  int numbers[4] = {};
  const char* next = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (next == end || *next != ',') return std::nullopt;
      ++next;
    }
    const auto [stop, error] = std::from_chars(next, end, numbers[i]);
    if (error != std::errc()) return std::nullopt;
    next = stop;
  }
  if (next != end || numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  return ScreenRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

bool Contains(const ScreenRect& outer, const ScreenRect& inner) {
  // Shared edges count as inside, so a window that exactly fills the area passes.
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

}  // namespace

std::optional<ScreenRect> StoredWindowPlace() {
  try {
    if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, kMainWindowPlaceValue)) {
      return std::nullopt;
    }
    return ParsePlace(
        ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, kMainWindowPlaceValue));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void RememberWindowPlace(const ScreenRect& place) {
  const std::string text = std::to_string(place.left) + "," + std::to_string(place.top) + "," +
                           std::to_string(place.width) + "," + std::to_string(place.height);
  try {
    WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kMainWindowPlaceValue, text);
  } catch (const std::exception&) {
    // The next start opens at the designed place instead.
  }
}

std::optional<ScreenRect> RestorablePlace(const std::optional<ScreenRect>& place,
                                          std::span<const ScreenRect> work_areas, int minimum_width,
                                          int minimum_height) {
  if (!place || place->width < minimum_width || place->height < minimum_height) {
    return std::nullopt;
  }
  // Each area is tested alone, so a window straddling two screens is refused even when together
  // they cover it.
  for (const ScreenRect& area : work_areas) {
    if (Contains(area, *place)) return place;
  }
  return std::nullopt;
}

ScreenRect ClientWithFrameOn(const ScreenRect& client, const FrameMargins& frame,
                             const ScreenRect& work_area) {
  ScreenRect placed = client;
  // Size comes before position, because the corner limits below use the reduced size. With a work
  // area 1280 wide from 0, side frames of 8 and a client 1400 wide at 100, width becomes 1264 and
  // left becomes 8.
  placed.width = std::min(client.width, work_area.width - frame.left - frame.right);
  placed.height = std::min(client.height, work_area.height - frame.top - frame.bottom);
  // The top-left corner last, so that it wins when nothing else fits.
  placed.left =
      std::min(placed.left, work_area.left + work_area.width - frame.right - placed.width);
  placed.top =
      std::min(placed.top, work_area.top + work_area.height - frame.bottom - placed.height);
  placed.left = std::max(placed.left, work_area.left + frame.left);
  placed.top = std::max(placed.top, work_area.top + frame.top);
  return placed;
}

ScreenRect StartingPlace(const std::optional<ScreenRect>& stored,
                         std::span<const ScreenRect> work_areas, const ScreenRect& work_area,
                         int smallest_width, int smallest_height) {
  if (const auto remembered =
          RestorablePlace(stored, work_areas, smallest_width, smallest_height)) {
    return *remembered;
  }
  return {work_area.left + (work_area.width - smallest_width) / 2,
          work_area.top + (work_area.height - smallest_height) / 2, smallest_width,
          smallest_height};
}

}  // namespace skellivar
