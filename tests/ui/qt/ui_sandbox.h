// Keeps a test away from the user's own settings, folders, log, lock and desktop: for its lifetime
// HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR point into a private temporary folder,
// and the session bus at a socket there that nothing listens on (a process keeps the session bus
// it first reached: the first window a test program makes must find none).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "scratch.h"

namespace skellivar::test_support {

class UiSandbox {
 public:
  UiSandbox();
  ~UiSandbox();
  UiSandbox(const UiSandbox&) = delete;
  UiSandbox& operator=(const UiSandbox&) = delete;

  QString Home() const { return Root() + QStringLiteral("/home"); }
  // Where the Videos folder is when the user-dirs file names none, with its trailing delimiter.
  QString DefaultVideos() const { return Home() + QStringLiteral("/Videos/"); }
  QString ConfigHome() const { return Root() + QStringLiteral("/config"); }
  QString StateHome() const { return Root() + QStringLiteral("/state"); }
  // The file the window keeps its queue in.
  std::string SavedQueueFile() const {
    return (StateHome() + QStringLiteral("/skellivar/queue.txt")).toStdString();
  }
  // A folder for the test's own files, with a trailing delimiter.
  QString Scratch() const { return Root() + QStringLiteral("/scratch/"); }
  std::string LockPath() const;

  // A file of `size` bytes in Scratch(); returns its path.
  QString MakeFile(const QString& name, std::int64_t size = 100) const;
  // A user-dirs file that names `folder` as the Videos folder.
  void SetVideosFolder(const QString& folder) const;

 private:
  QString Root() const { return QString::fromStdString(Utf8(root_.path())); }

  ScratchFolder root_;
  std::map<QByteArray, std::optional<QByteArray>> saved_;
};

}  // namespace skellivar::test_support
