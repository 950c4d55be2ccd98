/*
 * Picks the icons of the queue's rows: file types from the icon theme, statuses from the widget
 * style. The theme is state that QIcon keeps for the whole process, so UseDesktopIcons has to run
 * before FileTypeIcon for its fallback theme to count.
 */
#include "ui/qt/file_icons.h"

#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

namespace skellivar::qt {

namespace {

constexpr const char* kInstalledIconTheme = "Adwaita";

// "hicolor" is the base theme that others fall back on, so finding only that counts as having no
// theme.
bool DesktopGivesIconTheme() {
  const QString theme = QIcon::themeName();
  return !theme.isEmpty() && theme != QLatin1String("hicolor");
}

}  // namespace

void UseDesktopIcons() {
  if (DesktopGivesIconTheme()) return;
  QStringList search_paths = QIcon::themeSearchPaths();
  for (const QString& data_folder :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QString icons = data_folder + QLatin1String("/icons");
    // Appended, so the paths Qt already has are searched first; one already listed is not added
    // again.
    if (!search_paths.contains(icons)) search_paths.append(icons);
  }
  QIcon::setThemeSearchPaths(search_paths);
  QIcon::setThemeName(kInstalledIconTheme);
}

QIcon FileTypeIcon(const QString& path, const QStyle& style) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  // From the particular to the general: "clip.mp4" tries "video-mp4", then "video-x-generic", then
  // the style's icon.
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = style.standardIcon(QStyle::SP_FileIcon);
  return icon;
}

QIcon StatusPicture(StatusIcon icon, const QStyle& style) {
  switch (icon) {
    case StatusIcon::Converted:
      return style.standardIcon(QStyle::SP_DialogApplyButton);
    case StatusIcon::Failed:
      return style.standardIcon(QStyle::SP_MessageBoxCritical);
    case StatusIcon::Stopped:
      return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case StatusIcon::Skipped:
      return style.standardIcon(QStyle::SP_MessageBoxInformation);
    case StatusIcon::None:
      break;
  }
  return {};
}

}  // namespace skellivar::qt
