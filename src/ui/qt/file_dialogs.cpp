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
  return LocalFilePath(QFileDialog::getExistingDirectoryUrl(owner, title, PathUrl(start_folder)));
}

}  // namespace

QString VideoFileFilter() {
  QStringList patterns;
  for (const char* extension : VideoFileExtensions()) {
    patterns.append(QLatin1String("*.") + QLatin1String(extension));
  }
  for (const char* extension : VideoFileExtensions()) {
    patterns.append(QLatin1String("*.") + QString::fromLatin1(extension).toUpper());
  }
  return QLatin1String("Video Files (") + patterns.join(u' ') + u')';
}

std::vector<std::string> PickVideoFiles(QWidget* owner) {
  std::vector<std::string> paths;
  for (const QUrl& url :
       QFileDialog::getOpenFileUrls(owner, QString(), QUrl(), VideoFileFilter())) {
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
