// A one-line label that ends a text too long for its width in "…", as the Windows program's
// does, rather than cutting it off mid-letter: the batch's line beside Stop.
#pragma once

#include <QLabel>
#include <QString>

namespace skellivar::qt {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent);

  // The text as it is drawn at the label's present width; text() keeps it whole.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace skellivar::qt
