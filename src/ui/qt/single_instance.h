// One copy of the program per user: a second start hands its files to the running copy, which
// shows its window and queues them, and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

class QLocalSocket;

namespace skellivar::qt {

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
  bool WakeRunningCopy(const QStringList& files = {});
  // Takes the name for this copy (a name left by a copy that ended without cleaning up is
  // cleared first); false when it cannot be taken.
  bool Claim();
  // Stops answering, for a copy that has begun to close: the next start then takes the name
  // instead of handing its files to a window that is going away.
  void Release();

 signals:
  // Another start asked this copy to show its window and to queue `files`.
  void WakeRequested(const QStringList& files);

 private:
  void Answer(QLocalSocket* caller);

  QString socket_path_;
  std::chrono::milliseconds answer_timeout_;
  QLocalServer server_;
  bool released_ = false;
};

}  // namespace skellivar::qt
