// A label that acts on a click: the banner's link and badge.
#pragma once

#include <QLabel>

namespace skellivar::qt {

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace skellivar::qt
