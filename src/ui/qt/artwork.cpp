#include "ui/qt/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "ui/qt/brand.h"

namespace skellivar::qt {

namespace {

// Every picture is drawn in its design coordinates; the painter scales them to the real size.
QPixmap BlankPicture(QSize size, qreal device_pixel_ratio) {
  QPixmap picture(size * device_pixel_ratio);
  picture.setDevicePixelRatio(device_pixel_ratio);
  picture.fill(Qt::transparent);
  return picture;
}

void ScaleToDesign(QPainter& painter, QSize size, QSizeF design) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(size.width() / design.width(), size.height() / design.height());
}

QFont PixelFont(int pixel_size, bool bold) {
  QFont font;
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

const QColor kNight(24, 36, 52);
const QColor kDusk(38, 62, 92);
const QColor kPaper(246, 248, 251);
const QColor kAccent(79, 163, 224);

}  // namespace

QPixmap BannerPicture(QSize size, qreal device_pixel_ratio) {
  QPixmap picture = BlankPicture(size, device_pixel_ratio);
  QPainter painter(&picture);
  ScaleToDesign(painter, size, QSizeF(730, 80));

  painter.fillRect(QRectF(0, 0, 730, 80), kPaper);
  // The dark field carries the name and the tagline; the light one, the blue link and badge.
  QLinearGradient dark(0, 0, 0, 80);
  dark.setColorAt(0, kDusk);
  dark.setColorAt(1, kNight);
  const QPolygonF dark_field({{0, 0}, {452, 0}, {420, 80}, {0, 80}});
  painter.setPen(Qt::NoPen);
  painter.setBrush(dark);
  painter.drawPolygon(dark_field);
  painter.setBrush(kAccent);
  painter.drawPolygon(QPolygonF({{452, 0}, {460, 0}, {428, 80}, {420, 80}}));

  painter.setPen(Qt::white);
  painter.setFont(PixelFont(28, true));
  painter.drawText(QRectF(84, 8, 320, 40), Qt::AlignLeft | Qt::AlignVCenter, kApplicationTitle);
  return picture;
}

QPixmap LogoPicture(QSize size, qreal device_pixel_ratio) {
  QPixmap picture = BlankPicture(size, device_pixel_ratio);
  QPainter painter(&picture);
  ScaleToDesign(painter, size, QSizeF(57, 50));

  // A strip of film with a play mark: a video going in.
  QLinearGradient face(0, 2, 0, 48);
  face.setColorAt(0, QColor(110, 190, 245));
  face.setColorAt(1, QColor(31, 111, 181));
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(face);
  painter.drawRoundedRect(QRectF(3, 3, 51, 44), 8, 8);

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 200));
  for (int hole = 0; hole < 5; ++hole) {
    const qreal x = 9 + hole * 9;
    painter.drawRoundedRect(QRectF(x, 7, 5, 4), 1, 1);
    painter.drawRoundedRect(QRectF(x, 39, 5, 4), 1, 1);
  }
  painter.setBrush(Qt::white);
  painter.drawPolygon(QPolygonF({{23, 16}, {23, 34}, {37, 25}}));
  return picture;
}

QPixmap SocialBadgePicture(QSize size, qreal device_pixel_ratio) {
  QPixmap picture = BlankPicture(size, device_pixel_ratio);
  QPainter painter(&picture);
  ScaleToDesign(painter, size, QSizeF(61, 24));

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(66, 103, 178));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 60, 23), 4, 4);

  // Three joined dots: the usual sign for sharing.
  painter.setPen(QPen(Qt::white, 1.4));
  painter.drawLine(QPointF(7, 12), QPointF(14, 7.5));
  painter.drawLine(QPointF(7, 12), QPointF(14, 16.5));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  for (const QPointF dot : {QPointF(7, 12), QPointF(14, 7.5), QPointF(14, 16.5)}) {
    painter.drawEllipse(dot, 2.4, 2.4);
  }

  painter.setPen(Qt::white);
  painter.setFont(PixelFont(11, true));
  painter.drawText(QRectF(19, 0, 40, 24), Qt::AlignCenter, "Follow");
  return picture;
}

}  // namespace skellivar::qt
