#include "ui/qt/file_dialogs.h"

#include <QFileDialog>

#include "app/file_queue.h"

namespace skellivar::qt {

QString VideoFileFilter() {
  QStringList filters;
  for (const FileFilter& filter : AddFilesFilters()) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns)
      patterns.append(QString::fromStdString(pattern));
    for (const std::string& pattern : filter.patterns) {
      if (pattern != "*") patterns.append(QString::fromStdString(pattern).toUpper());
    }
    filters.append(QString::fromStdString(filter.name) + QLatin1String(" (") + patterns.join(u' ') +
                   u')');
  }
  return filters.join(QLatin1String(";;"));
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
