#include "ui/qt/single_instance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "system/files.h"
#include "system/paths.h"
#include "ui/qt/path_text.h"

namespace skellivar::qt {

namespace {

// The running copy's reply once it has taken the files.
constexpr char kAcknowledgement = '\x06';
constexpr qsizetype kLengthBytes = 4;
// The longest path Linux takes.
constexpr std::size_t kLongestPath = 4096;
// Starts that hand over at once: the user's own programs, but a burst of them must not make this
// copy hold more and more.
constexpr qsizetype kMostCallers = 8;
// What Qt reads from one caller ahead of the reading below.
constexpr qint64 kReadAhead = 64 * 1024;

QByteArray HandOverMessage(const std::vector<std::string>& files) {
  QByteArray body;
  for (const std::string& file : files) {
    body.append(file.data(), static_cast<qsizetype>(file.size()));
    body += '\0';
  }
  QByteArray message(kLengthBytes, '\0');
  qToBigEndian(static_cast<quint32>(body.size()), message.data());
  return message + body;
}

// The length of the paths, once the prefix that tells it has arrived.
std::optional<std::size_t> AnnouncedLength(const QByteArray& received) {
  if (received.size() < kLengthBytes) return std::nullopt;
  return qFromBigEndian<quint32>(received.constData());
}

// An absolute path without control characters. Its bytes need not be UTF-8: the window keeps
// them as they are.
bool IsPathShaped(std::string_view path) {
  if (path.empty() || path.size() > kLongestPath || path.front() != '/') return false;
  return std::none_of(path.begin(), path.end(),
                      [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

// Everything the caller has sent has been read, and no more than the message holds.
struct HandOver {
  QByteArray received;
  bool answered = false;
};

}  // namespace

std::optional<std::vector<std::string>> HandedOverFiles(const QByteArray& message) {
  const std::optional<std::size_t> length = AnnouncedLength(message);
  if (!length || *length > kLargestHandOver ||
      static_cast<std::size_t>(message.size() - kLengthBytes) != *length) {
    return std::nullopt;
  }
  const std::string_view text(message.constData() + kLengthBytes, *length);
  if (!text.empty() && text.back() != '\0') return std::nullopt;
  std::vector<std::string> files;
  std::size_t count = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    const std::string_view path = text.substr(start, end - start);
    if (++count > kMostHandedOverFiles || !IsPathShaped(path)) return std::nullopt;
    std::string file(path);
    // Gone since the other start named it: there is nothing left to convert.
    if (FileExists(file) || DirectoryExists(file)) files.push_back(std::move(file));
    start = end + 1;
  }
  return files;
}

QString SingleInstance::DefaultSocketPath() {
  try {
    return PathText(TempFolder()) + QStringLiteral("skellivar-window");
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

// Reads only as much as the message may still hold, whenever some of it arrives, so that neither
// a flood nor a caller that stops half-way holds the window or its memory; a caller that has not
// sent a whole message within the answer time is dropped.
void SingleInstance::Answer(QLocalSocket* caller) {
  connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
  if (released_ ||
      server_.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size() > kMostCallers) {
    caller->abort();
    caller->deleteLater();
    return;
  }
  caller->setReadBufferSize(kReadAhead);
  auto* give_up = new QTimer(caller);
  give_up->setSingleShot(true);
  connect(give_up, &QTimer::timeout, caller, &QLocalSocket::abort);
  give_up->start(answer_timeout_);

  auto hand_over = std::make_shared<HandOver>();
  const auto read_message = [this, caller, hand_over, give_up] {
    if (hand_over->answered) return;
    QByteArray& received = hand_over->received;
    for (;;) {
      const std::optional<std::size_t> length = AnnouncedLength(received);
      if (length && *length > kLargestHandOver) return caller->abort();
      const qsizetype whole = kLengthBytes + static_cast<qsizetype>(length.value_or(0));
      if (length && received.size() == whole) break;
      // The rest of the message is still on its way.
      if (caller->bytesAvailable() == 0) return;
      received += caller->read(whole - received.size());
    }
    const std::optional<std::vector<std::string>> files = HandedOverFiles(received);
    if (!files || caller->bytesAvailable() > 0 || released_) return caller->abort();
    hand_over->answered = true;
    give_up->stop();
    caller->write(&kAcknowledgement, 1);
    caller->disconnectFromServer();
    emit WakeRequested(*files);
  };
  connect(caller, &QLocalSocket::readyRead, this, read_message);
  // What arrived before the connection was taken raises no readyRead of its own.
  if (caller->bytesAvailable() > 0) read_message();
}

bool SingleInstance::WakeRunningCopy(const std::vector<std::string>& files) {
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
