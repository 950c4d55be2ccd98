#include "ui/qt/path_text.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include "system/paths.h"

namespace skellivar::qt {

// Qt's own file-name coding, so that a path given to Qt names what a QFile of the text would open.
QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

std::optional<std::string> LocalFilePath(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  // The fully encoded path keeps every byte that is not UTF-8 as its %XX.
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (path.isEmpty()) return std::nullopt;
  std::string local = path.toStdString();
  if (!url.host().isEmpty()) local = "//" + PathBytes(url.host()) + local;
  return local;
}

QUrl PathUrl(const std::string& path) {
  if (path.empty()) return QUrl();
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

std::vector<std::string> FilesToOpen(int argc, const char* const* argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    files.push_back(AbsolutePath(argv[i]).value_or(argv[i]));
  }
  return files;
}

}  // namespace skellivar::qt
