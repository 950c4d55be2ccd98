// The pictures of the main window, painted here rather than loaded: the banner, the logo over it
// and the badge that opens the social page. Each is painted at the size it is shown at (design
// size times the screen's scale) and at the screen's pixel density, so it stays sharp.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace skellivar::qt {

QPixmap BannerPicture(QSize size, qreal device_pixel_ratio);
QPixmap LogoPicture(QSize size, qreal device_pixel_ratio);
QPixmap SocialBadgePicture(QSize size, qreal device_pixel_ratio);

// The program's icon for its windows and the task bar: the one installed in the desktop's icon
// theme under the program's name, else the logo drawn here (a run from the build tree).
QIcon ProgramIcon();
QIcon DrawnProgramIcon();

}  // namespace skellivar::qt
