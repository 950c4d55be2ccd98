// One copy of the program per user: a second start hands its files to the running copy, which
// shows its window and queues them, and ends.
//
// The hand-over is a message on a local socket: the length of what follows as four bytes (most
// significant first), then the files' absolute paths as their bytes, each ended by a null (a Linux
// file name need not be UTF-8, and the running copy must name the very same file). Any program
// of the user can connect, so the running copy takes nothing from it but a bounded list of
// absolute paths, reads it as it arrives without ever waiting for it, and refuses the whole
// message when any of it is not such a list.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QLocalSocket;

namespace skellivar::qt {

// The largest Linux command line (arguments and environment together) cannot name more.
inline constexpr std::size_t kLargestHandOver = std::size_t{2} << 20;
inline constexpr std::size_t kMostHandedOverFiles = 65536;

// The files a whole hand-over message names (its length prefix included): nothing when it is
// not a list of at most kMostHandedOverFiles absolute paths without control characters, or when
// it is longer than its prefix says. Paths that name nothing (any more) are left out.
std::optional<std::vector<std::string>> HandedOverFiles(const QByteArray& message);

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // How long a second start waits for the running copy to take its files.
  static constexpr std::chrono::milliseconds kAnswerTimeout{3000};

  // The meeting point of one user's copies: a socket in the user's private temporary folder, so
  // that no other user can take the name or wake the window. Empty when the user has no private
  // temporary folder.
  static QString DefaultSocketPath();

  explicit SingleInstance(QString socket_path,
                          std::chrono::milliseconds answer_timeout = kAnswerTimeout);

  // Hands `files` (absolute paths) to the copy holding the name and asks it to show its window.
  // True only when that copy acknowledged them: a copy that is ending may still accept the
  // connection, but it never acknowledges, and then this start must run itself.
  bool WakeRunningCopy(const std::vector<std::string>& files = {});
  // Takes the name for this copy (a name left by a copy that ended without cleaning up is
  // cleared first); false when it cannot be taken.
  bool Claim();
  // Stops answering, for a copy that has begun to close: the next start then takes the name
  // instead of handing its files to a window that is going away.
  void Release();

 signals:
  // Another start asked this copy to show its window and to queue `files`.
  void WakeRequested(const std::vector<std::string>& files);

 private:
  void Answer(QLocalSocket* caller);

  QString socket_path_;
  std::chrono::milliseconds answer_timeout_;
  QLocalServer server_;
  bool released_ = false;
};

}  // namespace skellivar::qt
