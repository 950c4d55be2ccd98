/*
 * Runs Qt's file and folder dialogs and converts between their URLs and the program's byte paths.
 * A start folder goes in through PathUrl and each answer comes back through LocalFilePath, which
 * may give no path. The file picker drops such an answer; the folder pickers pass it on as no
 * choice.
 */
#include "ui/qt/file_dialogs.h"

#include <QFileDialog>
#include <QList>
#include <QUrl>

#include "app/file_queue.h"
#include "ui/qt/path_text.h"

namespace skellivar::qt {

namespace {

std::optional<std::string> PickFolderTitled(QWidget* owner, const QString& title,
                                            const std::string& start_folder) {
  // A cancelled dialog answers with an empty URL, so the caller learns of the cancel only through
  // LocalFilePath's empty result.
  return LocalFilePath(QFileDialog::getExistingDirectoryUrl(owner, title, PathUrl(start_folder)));
}

}  // namespace

QString VideoFileFilter() {
  QStringList filters;
  for (const FileFilter& filter : AddFilesFilters()) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns)
      patterns.append(QString::fromStdString(pattern));
    for (const std::string& pattern : filter.patterns) {
      // "*" has no letters, so its upper case would only list it twice. Patterns "*.mp4" and
      // "*.avi" become "(*.mp4 *.avi *.MP4 *.AVI)" after the filter's name.
      if (pattern != "*") patterns.append(QString::fromStdString(pattern).toUpper());
    }
    filters.append(QString::fromStdString(filter.name) + QLatin1String(" (") + patterns.join(u' ') +
                   u')');
  }
  return filters.join(QLatin1String(";;"));
}

std::vector<std::string> PickVideoFiles(QWidget* owner, const std::string& start_folder) {
  std::vector<std::string> paths;
  for (const QUrl& url :
       QFileDialog::getOpenFileUrls(owner, QString(), PathUrl(start_folder), VideoFileFilter())) {
    if (std::optional<std::string> path = LocalFilePath(url)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::optional<std::string> PickFolder(QWidget* owner, const std::string& start_folder) {
  return PickFolderTitled(owner, QStringLiteral("Select a folder"), start_folder);
}

std::optional<std::string> PickFolderToAdd(QWidget* owner, const std::string& start_folder) {
  return PickFolderTitled(owner, QStringLiteral("Add a folder"), start_folder);
}

}  // namespace skellivar::qt
