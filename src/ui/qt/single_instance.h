// One copy of the program per user: a second start shows the running copy's window and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace skellivar::qt {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The meeting point of one user's copies: a socket in the user's private temporary folder, so
  // that no other user can take the name or wake the window. Empty when the user has no private
  // temporary folder.
  static QString DefaultSocketPath();

  explicit SingleInstance(QString socket_path);

  // Asks the copy holding the name to show its window; true when one answered.
  bool WakeRunningCopy();
  // Takes the name for this copy (a name left by a copy that ended without cleaning up is
  // cleared first); false when it cannot be taken.
  bool Claim();

 signals:
  // Another start asked this copy to show its window.
  void WakeRequested();

 private:
  QString socket_path_;
  QLocalServer server_;
};

}  // namespace skellivar::qt
