#include "ui/qt/single_instance.h"

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <exception>
#include <utility>

#include "system/paths.h"

namespace skellivar::qt {

namespace {

// Both sides are this same program; the version keeps the wire format fixed across Qt updates.
constexpr QDataStream::Version kWireVersion = QDataStream::Qt_6_0;
// The running copy's reply once it has taken the files.
constexpr char kAcknowledgement = '\x06';

QByteArray HandOverMessage(const QStringList& files) {
  QByteArray message;
  QDataStream stream(&message, QIODevice::WriteOnly);
  stream.setVersion(kWireVersion);
  stream << files;
  return message;
}

}  // namespace

QString SingleInstance::DefaultSocketPath() {
  try {
    return QString::fromStdString(TempFolder()) + QStringLiteral("skellivar-window");
  } catch (const std::exception&) {
    // No private folder to meet in: better two copies than a name others could take.
    return QString();
  }
}

SingleInstance::SingleInstance(QString socket_path, std::chrono::milliseconds answer_timeout)
    : socket_path_(std::move(socket_path)), answer_timeout_(answer_timeout) {
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* caller = server_.nextPendingConnection()) Answer(caller);
  });
}

void SingleInstance::Answer(QLocalSocket* caller) {
  connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
  const auto read_message = [this, caller] {
    QDataStream stream(caller);
    stream.setVersion(kWireVersion);
    stream.startTransaction();
    QStringList files;
    stream >> files;
    // The rest of the message is still on its way.
    if (!stream.commitTransaction()) return;
    if (released_) {
      caller->abort();
      return;
    }
    caller->write(&kAcknowledgement, 1);
    caller->disconnectFromServer();
    emit WakeRequested(files);
  };
  connect(caller, &QLocalSocket::readyRead, this, read_message);
  // What arrived before the connection was taken raises no readyRead of its own.
  if (caller->bytesAvailable() > 0) read_message();
}

bool SingleInstance::WakeRunningCopy(const QStringList& files) {
  const QDeadlineTimer deadline(answer_timeout_);
  QLocalSocket socket;
  socket.connectToServer(socket_path_);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(HandOverMessage(files));
  // A copy that is ending accepts and then drops the connection, or never answers at all.
  while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState &&
         !deadline.hasExpired()) {
    socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  char reply = 0;
  return socket.getChar(&reply) && reply == kAcknowledgement;
}

bool SingleInstance::Claim() {
  // Nobody took a hand-over at this name: the socket there is a leftover, or its copy is ending.
  QLocalServer::removeServer(socket_path_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  released_ = false;
  return server_.listen(socket_path_);
}

void SingleInstance::Release() {
  released_ = true;
  if (server_.isListening()) server_.close();
}

}  // namespace skellivar::qt
