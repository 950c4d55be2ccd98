/*
 * Paints the banner, logo and badge as vector shapes from the design data in app/artwork.h. Each
 * picture starts as a transparent pixmap whose painter is scaled to design units, so the drawing
 * code uses design coordinates throughout. Later shapes cover earlier ones, which makes the order
 * of the drawing calls part of the picture. The program icon reuses the logo, painted afresh for
 * each icon size.
 */
#include "ui/qt/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "app/artwork.h"
#include "app/brand.h"

namespace skellivar::qt {

namespace {

QColor ToColour(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

QPointF ToPoint(const DesignPoint& point) { return QPointF(point.x, point.y); }

QRectF ToRect(const DesignRect& rect) {
  return QRectF(rect.left, rect.top, rect.width, rect.height);
}

template <std::size_t N>
QPolygonF ToPolygon(const std::array<DesignPoint, N>& points) {
  QPolygonF polygon;
  for (const DesignPoint& point : points) polygon.append(ToPoint(point));
  return polygon;
}

// Every picture is drawn in its design coordinates; the painter scales them to the real size.
QPixmap BlankPicture(QSize size, qreal device_pixel_ratio) {
  // A size of 100 x 40 at ratio 1.5 allocates 150 x 60 pixels, while the painter still measures
  // 100 x 40. The fill is needed because a new pixmap's contents are undefined.
  QPixmap picture(size * device_pixel_ratio);
  picture.setDevicePixelRatio(device_pixel_ratio);
  picture.fill(Qt::transparent);
  return picture;
}

void ScaleToDesign(QPainter& painter, QSize size, int design_width, int design_height) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Width and height scale separately, so a size with other proportions than the design stretches
  // the picture.
  painter.scale(size.width() / static_cast<qreal>(design_width),
                size.height() / static_cast<qreal>(design_height));
}

// A size in pixels counts in the painter's design units, so the text grows with the shapes and not
// a second time with the screen's resolution.
QFont BoldPixelFont(int pixel_size) {
  QFont font;
  font.setPixelSize(pixel_size);
  font.setBold(true);
  return font;
}

}  // namespace

QPixmap BannerPicture(QSize size, qreal device_pixel_ratio) {
  const BannerArt& art = BannerArtwork();
  QPixmap picture = BlankPicture(size, device_pixel_ratio);
  QPainter painter(&picture);
  ScaleToDesign(painter, size, art.width, art.height);

  QLinearGradient field(0, 0, 0, art.height);
  field.setColorAt(0, ToColour(art.top));
  field.setColorAt(1, ToColour(art.bottom));
  painter.fillRect(QRectF(0, 0, art.width, art.height), field);

  // With a brush set, drawPath would also fill the area enclosed by each open curve.
  painter.setBrush(Qt::NoBrush);
  for (const BannerWave& wave : art.waves) {
    QPainterPath path(ToPoint(wave.curve[0]));
    // Point 0 is the start; each further three are two control points and an end point. Seven
    // points give two segments, at i = 1 and i = 4, and an incomplete last group is left out.
    for (std::size_t i = 1; i + 2 < wave.curve.size(); i += 3) {
      path.cubicTo(ToPoint(wave.curve[i]), ToPoint(wave.curve[i + 1]), ToPoint(wave.curve[i + 2]));
    }
    painter.setPen(QPen(ToColour(wave.colour), 1));
    painter.drawPath(path);
  }

  // Without this the last wave's pen would outline both polygons. Text is drawn with the pen, so
  // one is set again before the wordmark.
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToColour(art.light));
  painter.drawPolygon(ToPolygon(art.light_field));
  painter.setBrush(ToColour(art.accent));
  painter.drawPolygon(ToPolygon(art.accent_stripe));

  painter.setPen(ToColour(art.wordmark_colour));
  painter.setFont(BoldPixelFont(art.wordmark_pixel_size));
  painter.drawText(ToRect(art.wordmark_place), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(art.wordmark));
  return picture;
}

QPixmap LogoPicture(QSize size, qreal device_pixel_ratio) {
  const LogoArt& art = LogoArtwork();
  QPixmap picture = BlankPicture(size, device_pixel_ratio);
  QPainter painter(&picture);
  ScaleToDesign(painter, size, art.width, art.height);

  painter.setPen(Qt::NoPen);
  painter.setBrush(ToColour(art.film_colour));
  // The design gives the corner's full width, whereas Qt takes radii: a corner of 6 is a radius of
  // 3.
  painter.drawRoundedRect(ToRect(art.film), art.film_corner / 2.0, art.film_corner / 2.0);
  painter.setBrush(ToColour(art.hole_colour));
  for (const DesignRect& hole : art.holes) painter.drawRect(ToRect(hole));
  painter.setBrush(ToColour(art.play_colour));
  painter.drawPolygon(ToPolygon(art.play));
  return picture;
}

QPixmap SocialBadgePicture(QSize size, qreal device_pixel_ratio) {
  const BadgeArt& art = BadgeArtwork();
  QPixmap picture = BlankPicture(size, device_pixel_ratio);
  QPainter painter(&picture);
  ScaleToDesign(painter, size, art.width, art.height);

  painter.setPen(Qt::NoPen);
  painter.setBrush(ToColour(art.colour));
  painter.drawRoundedRect(QRectF(0, 0, art.width, art.height), art.corner / 2.0, art.corner / 2.0);
  painter.setPen(ToColour(art.text_colour));
  painter.setFont(BoldPixelFont(art.text_pixel_size));
  painter.drawText(QRectF(0, 0, art.width, art.height), Qt::AlignCenter,
                   QString::fromUtf8(art.text));
  return picture;
}

// The fallback is an argument, so it is painted on every call, even when the theme has the icon.
QIcon ProgramIcon() { return QIcon::fromTheme(QLatin1String(kIconName), DrawnProgramIcon()); }

QIcon DrawnProgramIcon() {
  const LogoArt& art = LogoArtwork();
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    // The logo is wider than high: centred on a square, as icons are.
    const QSize logo(side, side * art.height / art.width);
    QPixmap square = BlankPicture(QSize(side, side), 1.0);
    QPainter painter(&square);
    painter.drawPixmap(0, (side - logo.height()) / 2, LogoPicture(logo, 1.0));
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    icon.addPixmap(square);
  }
  return icon;
}

}  // namespace skellivar::qt
