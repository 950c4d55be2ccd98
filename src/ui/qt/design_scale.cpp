/*
 * Turns design pixels into screen pixels with one factor, taken from the screen when the scale is
 * made and fixed from then on. The placing functions apply it to a widget's geometry.
 */
#include "ui/qt/design_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace skellivar::qt {

namespace {

constexpr double kDesignDotsPerInch = 96.0;

}  // namespace

DesignScale DesignScale::For(const QWidget& widget) {
  const QScreen* screen = widget.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // Without any screen the design sizes are used unscaled.
  if (screen == nullptr) return DesignScale(1.0);
  return DesignScale(screen->logicalDotsPerInch() / kDesignDotsPerInch);
}

int DesignScale::operator()(int design_pixels) const {
  // Halves round away from zero: at 144 dots per inch, 5 becomes 7.5 and then 8.
  return static_cast<int>(std::lround(design_pixels * factor_));
}

QRect DesignScale::Rect(int left, int top, int width, int height) const {
  return QRect((*this)(left), (*this)(top), (*this)(width), (*this)(height));
}

void PlaceAt(QWidget& widget, const DesignScale& scale, int left, int top, int width, int height) {
  widget.setGeometry(scale.Rect(left, top, width, height));
}

void PlaceLabelAt(QWidget& label, const DesignScale& scale, int left, int top, int width,
                  int height) {
  // The hint depends on the label's text and font, so both must be set before this call.
  const QSize needed = label.sizeHint();
  label.setGeometry(scale(left), scale(top), std::max(scale(width), needed.width()),
                    std::max(scale(height), needed.height()));
}

}  // namespace skellivar::qt
