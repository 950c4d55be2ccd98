/*
 * Builds the file dialog's name filter from one table of extensions and opens Qt's file and folder
 * pickers; a cancelled picker gives an empty list or string.
 */
#include "ui/qt/dialogs.h"

#include <QFileDialog>
#include <array>

namespace skellivar::qt {

namespace {

// Entries stay in lower case and without a dot, since the filter adds "*." and makes the capitals
// itself.
constexpr std::array<const char*, 18> kVideoExtensions = {
    "mov", "avi",  "mpeg", "mpg", "mp4", "mkv",  "asf",  "3gp", "flv",
    "rm",  "rmvb", "webm", "vob", "wmv", "divx", "3gp2", "amv", "ogv",
};

}  // namespace

QString VideoFileFilter() {
  QStringList patterns;
  for (const char* extension : kVideoExtensions) {
    patterns.append(QLatin1String("*.") + QLatin1String(extension));
  }
  // "3gp" gives "*.3gp" above and "*.3GP" here.
  for (const char* extension : kVideoExtensions) {
    patterns.append(QLatin1String("*.") + QString::fromLatin1(extension).toUpper());
  }
  return QLatin1String("Video Files (") + patterns.join(u' ') + u')';
}

QStringList PickVideoFiles(QWidget* owner) {
  return QFileDialog::getOpenFileNames(owner, QString(), QString(), VideoFileFilter());
}

QString PickFolder(QWidget* owner) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("Select a folder"));
}

}  // namespace skellivar::qt
