#include "ui/qt/single_instance.h"

#include <QLocalSocket>
#include <exception>
#include <utility>

#include "system/paths.h"

namespace skellivar::qt {

namespace {

constexpr int kAnswerTimeoutMs = 1000;

}  // namespace

QString SingleInstance::DefaultSocketPath() {
  try {
    return QString::fromStdString(TempFolder()) + QStringLiteral("skellivar-window");
  } catch (const std::exception&) {
    // No private folder to meet in: better two copies than a name others could take.
    return QString();
  }
}

SingleInstance::SingleInstance(QString socket_path) : socket_path_(std::move(socket_path)) {
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* caller = server_.nextPendingConnection()) {
      caller->disconnectFromServer();
      caller->deleteLater();
      emit WakeRequested();
    }
  });
}

bool SingleInstance::WakeRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(socket_path_);
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::Claim() {
  // Nobody answered at this name, so a socket file there is a leftover.
  QLocalServer::removeServer(socket_path_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(socket_path_);
}

}  // namespace skellivar::qt
