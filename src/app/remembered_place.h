// Where the main window was when it last closed, kept in the settings store beside the output
// folder, and whether that place may be used again: only where it lies wholly on a screen that
// is still there, and is no smaller than the window may become.
#pragma once

#include <optional>
#include <span>

namespace skellivar {

// A window's outer frame in screen pixels.
struct ScreenRect {
  int left, top, width, height;
  bool operator==(const ScreenRect&) const = default;
};

// The store's value: "left,top,width,height" as decimal integers.
inline constexpr const char* kMainWindowPlaceValue = "MainWindowPlace";

// The stored place; none when there is none, or it cannot be read (a place is a convenience: a
// damaged value is passed over in silence).
std::optional<ScreenRect> StoredWindowPlace();
// Stores `place`; a store that refuses is passed over as well.
void RememberWindowPlace(const ScreenRect& place);

// `place` when it lies wholly within one of the screens' work areas and is at least
// `minimum_width` by `minimum_height`; none otherwise.
std::optional<ScreenRect> RestorablePlace(const std::optional<ScreenRect>& place,
                                          std::span<const ScreenRect> work_areas, int minimum_width,
                                          int minimum_height);

// Where the main window opens: the stored place where RestorablePlace lets it be used again, else
// `smallest_width` by `smallest_height` (the smallest the window may become) centred on
// `work_area`.
ScreenRect StartingPlace(const std::optional<ScreenRect>& stored,
                         std::span<const ScreenRect> work_areas, const ScreenRect& work_area,
                         int smallest_width, int smallest_height);

// The room a window's frame takes around its client area, in screen pixels.
struct FrameMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// `client` (a window's client area) moved, and made smaller where it must be, so that the whole
// frame around it, its title bar above all, lies within `work_area`: a window larger than a small
// screen (at a large scale) keeps its title bar, by which it is moved, on the screen.
ScreenRect ClientWithFrameOn(const ScreenRect& client, const FrameMargins& frame,
                             const ScreenRect& work_area);

}  // namespace skellivar
