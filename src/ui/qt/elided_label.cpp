/*
 * Draws the label's text shortened to the current width at each paint, so the stored text never
 * changes.
 */
#include "ui/qt/elided_label.h"

#include <QPainter>

namespace skellivar::qt {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

QString ElidedLabel::ShownText() const {
  // A text that fits comes back unchanged.
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

}  // namespace skellivar::qt
