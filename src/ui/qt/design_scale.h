// Places and sizes are designed at 96 dots per inch; the screen's logical resolution scales them.
#pragma once

#include <QRect>

class QWidget;

namespace skellivar::qt {

class DesignScale {
 public:
  // The scale of the screen `widget` is on (of the primary screen when it has none yet).
  static DesignScale For(const QWidget& widget);
  explicit DesignScale(double factor) : factor_(factor) {}

  int operator()(int design_pixels) const;
  QRect Rect(int left, int top, int width, int height) const;
  double Factor() const { return factor_; }

 private:
  double factor_;
};

// Puts `widget` at its designed place.
void PlaceAt(QWidget& widget, const DesignScale& scale, int left, int top, int width, int height);

// A label sized to its text like an auto-sized label: at least the designed width and height,
// wider when the desktop's font needs more room, so that no caption is cut off.
void PlaceLabelAt(QWidget& label, const DesignScale& scale, int left, int top, int width,
                  int height);

}  // namespace skellivar::qt
