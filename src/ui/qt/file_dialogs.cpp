/*
 * Opens the main window's file and folder pickers, with a name filter made from the extensions
 * that VideoFileExtensions() lists; the two folder pickers differ only in their title.
 */
#include "ui/qt/file_dialogs.h"

#include <QFileDialog>

#include "app/file_queue.h"

namespace skellivar::qt {

QString VideoFileFilter() {
  QStringList patterns;
  for (const char* extension : VideoFileExtensions()) {
    patterns.append(QLatin1String("*.") + QLatin1String(extension));
  }
  for (const char* extension : VideoFileExtensions()) {
    patterns.append(QLatin1String("*.") + QString::fromLatin1(extension).toUpper());
  }
  // Qt reads the patterns from between the parentheses, separated by spaces, as in "Video Files
  // (*.mp4 *.MP4)".
  return QLatin1String("Video Files (") + patterns.join(u' ') + u')';
}

QStringList PickVideoFiles(QWidget* owner) {
  return QFileDialog::getOpenFileNames(owner, QString(), QString(), VideoFileFilter());
}

QString PickFolder(QWidget* owner, const QString& start_folder) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("Select a folder"), start_folder);
}

QString PickFolderToAdd(QWidget* owner, const QString& start_folder) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("Add a folder"), start_folder);
}

}  // namespace skellivar::qt
