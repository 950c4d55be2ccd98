// One copy per user: a second start hands its files to the first, which is asked to show its
// window; a start that meets a copy which is going away runs as the one copy itself.
#include "ui/qt/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ui_sandbox.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

using std::chrono_literals::operator""ms;

// Another start of the program, in a thread of its own as it would be in a process of its own,
// so that the copy on this thread can answer it. True when the running copy took its files.
std::future<bool> StartAnotherCopy(const QString& name, const std::vector<std::string>& files) {
  return std::async(std::launch::async, [name, files] {
    SingleInstance later(name, 2000ms);
    return later.WakeRunningCopy(files);
  });
}

// Handles this thread's events until the other start has its answer.
bool AnswerOf(std::future<bool>& start) {
  while (start.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    QCoreApplication::processEvents();
  }
  return start.get();
}

struct Received {
  int wakes = 0;
  std::vector<std::string> files;
};

void Record(SingleInstance& copy, Received& received) {
  QObject::connect(&copy, &SingleInstance::WakeRequested,
                   [&received](const std::vector<std::string>& files) {
                     ++received.wakes;
                     received.files.insert(received.files.end(), files.begin(), files.end());
                   });
}

std::string Made(const UiSandbox& sandbox, const QString& name) {
  return sandbox.MakeFile(name).toStdString();
}

void WaitForWakes(const Received& received, int wakes) {
  const QDeadlineTimer deadline(5000);
  while (received.wakes < wakes && !deadline.hasExpired()) QCoreApplication::processEvents();
}

// A copy killed in the middle of its end: its socket still takes connections into the
// system's queue, but nobody accepts them or answers any more.
class SilentListener {
 public:
  explicit SilentListener(const QString& name) : socket_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    bound_ = ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(socket_, 4) == 0;
  }
  ~SilentListener() { ::close(socket_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool Listening() const { return bound_; }

 private:
  int socket_;
  bool bound_ = false;
};

TEST(SingleInstanceTest, ASecondStartHandsItsFilesToTheFirstCopy) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance first(name, 500ms);
  EXPECT_FALSE(first.WakeRunningCopy()) << "nobody runs yet";
  ASSERT_TRUE(first.Claim());
  Received received;
  Record(first, received);

  const std::vector<std::string> files = {Made(sandbox, QStringLiteral("clip one.mp4")),
                                          Made(sandbox, QStringLiteral("holiday – été.mkv"))};
  std::future<bool> second = StartAnotherCopy(name, files);
  EXPECT_TRUE(AnswerOf(second));
  std::future<bool> third = StartAnotherCopy(name, {});
  EXPECT_TRUE(AnswerOf(third)) << "a start without files only wakes the window";
  WaitForWakes(received, 2);
  EXPECT_EQ(received.wakes, 2);
  EXPECT_EQ(received.files, files);
}

TEST(SingleInstanceTest, ANameLeftByACopyThatDiedIsTakenOver) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  QFile leftover(name);
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();

  SingleInstance copy(name, 500ms);
  EXPECT_FALSE(copy.WakeRunningCopy());
  EXPECT_TRUE(copy.Claim());
}

// The connection succeeds, but a copy that is going away never takes the files: the start must
// not end on that, or no copy would be left running.
TEST(SingleInstanceTest, AHandOverToACopyGoingAwayEndsWithOneRunningCopy) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  std::optional<SilentListener> ending(std::in_place, name);
  ASSERT_TRUE(ending->Listening());

  SingleInstance second(name, 300ms);
  EXPECT_FALSE(second.WakeRunningCopy({"/videos/clip.mp4"}));
  ASSERT_TRUE(second.Claim());
  ending.reset();
  Received received;
  Record(second, received);

  const std::string later = Made(sandbox, QStringLiteral("later.avi"));
  std::future<bool> third = StartAnotherCopy(name, {later});
  EXPECT_TRUE(AnswerOf(third)) << "the second start is now the running copy";
  WaitForWakes(received, 1);
  EXPECT_EQ(received.files, std::vector<std::string>{later});
}

// A copy whose window is closing lets go of the name at once: the next start runs as the new copy
// instead of handing its files to a window that is about to disappear.
TEST(SingleInstanceTest, ACopyThatIsClosingLetsTheNextStartRun) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance closing(name, 500ms);
  ASSERT_TRUE(closing.Claim());
  Received received;
  Record(closing, received);
  closing.Release();

  std::future<bool> next = StartAnotherCopy(name, {"/videos/clip.mp4"});
  EXPECT_FALSE(AnswerOf(next));
  SingleInstance next_copy(name, 500ms);
  EXPECT_TRUE(next_copy.Claim());
  EXPECT_EQ(received.wakes, 0);
}

// Any program of the user can connect and send anything. What follows is what a hand-over
// holds: a length, then the paths, each ended by a null.
QByteArray Message(const QByteArray& paths, std::optional<quint32> length = std::nullopt) {
  QByteArray message(4, '\0');
  qToBigEndian(length.value_or(static_cast<quint32>(paths.size())), message.data());
  return message + paths;
}

QByteArray Paths(const std::vector<std::string>& files) {
  QByteArray paths;
  for (const std::string& file : files) paths += QByteArray::fromStdString(file) + '\0';
  return paths;
}

QByteArray RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  QByteArray bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(generator() & 0xFF);
  return bytes;
}

// A caller of its own making: sends `bytes` (as much as the running copy takes), then holds
// the connection open until `hold_until` is ready, and tells whether the acknowledgement came.
std::future<bool> RawCaller(const QString& name, QByteArray bytes,
                            std::shared_future<void> hold_until = {}) {
  return std::async(std::launch::async, [name, bytes, hold_until] {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(socket);
      return false;
    }
    for (qsizetype sent = 0; sent < bytes.size();) {
      const ssize_t written = ::send(socket, bytes.constData() + sent,
                                     static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
      if (written <= 0) break;  // the running copy has hung up
      sent += written;
    }
    if (hold_until.valid()) hold_until.wait();
    bool acknowledged = false;
    pollfd readable{socket, POLLIN, 0};
    char reply = 0;
    if (::poll(&readable, 1, 5000) > 0 && ::recv(socket, &reply, 1, 0) == 1) {
      acknowledged = reply == '\x06';
    }
    ::close(socket);
    return acknowledged;
  });
}

TEST(SingleInstanceTest, AMessageThatIsNotABoundedListOfAbsolutePathsQueuesNothing) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance copy(name, 500ms);
  ASSERT_TRUE(copy.Claim());
  Received received;
  Record(copy, received);
  const QByteArray clip = sandbox.MakeFile(QStringLiteral("clip.mp4")).toUtf8();

  const struct {
    const char* what;
    QByteArray bytes;
  } hostile[] = {
      {"random bytes", RandomBytes(4096, 18)},
      {"a length far past the bound", Message(clip + '\0', 100'000'000)},
      {"more paths than the bound", Message(QByteArray(kLargestHandOver + 1, '/'))},
      {"too many files", Message(Paths(std::vector<std::string>(kMostHandedOverFiles + 1, "/")))},
      {"a relative path", Message(Paths({"clip.mp4"}))},
      {"a line break", Message(clip + "\n" + '\0')},
      {"a carriage return", Message(clip + '\0' + clip + "\r" + '\0')},
      {"an empty path", Message(clip + '\0' + '\0')},
      {"a path without its null", Message(clip)},
      {"bytes after the message", Message(clip + '\0') + "/x"},
      {"a path longer than Linux takes", Message("/" + QByteArray(5000, 'a') + '\0')},
  };
  for (const auto& message : hostile) {
    SCOPED_TRACE(message.what);
    std::future<bool> caller = RawCaller(name, message.bytes);
    EXPECT_FALSE(AnswerOf(caller));
  }
  EXPECT_EQ(received.wakes, 0);

  std::future<bool> valid = StartAnotherCopy(name, {clip.toStdString()});
  EXPECT_TRUE(AnswerOf(valid)) << "a start after them is still served";
  WaitForWakes(received, 1);
  EXPECT_EQ(received.files, std::vector<std::string>{clip.toStdString()});
}

// A hand-over is read as it arrives: a caller that has sent part of a long message and then
// waits must not hold the window, nor the starts after it.
TEST(SingleInstanceTest, ACallerThatStopsHalfWayHoldsNothingUp) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance copy(name, 2000ms);
  ASSERT_TRUE(copy.Claim());
  Received received;
  Record(copy, received);
  std::promise<void> release;
  const QByteArray half = Message(QByteArray(1000, '/'), 1'000'000);
  std::future<bool> stalled = RawCaller(name, half, release.get_future().share());

  bool timer_ran = false;
  QTimer::singleShot(0, [&timer_ran] { timer_ran = true; });
  const std::string clip = Made(sandbox, QStringLiteral("clip.mp4"));
  std::future<bool> next = StartAnotherCopy(name, {clip});
  EXPECT_TRUE(AnswerOf(next));
  EXPECT_TRUE(timer_ran);
  EXPECT_EQ(received.files, std::vector<std::string>{clip});

  release.set_value();
  EXPECT_FALSE(AnswerOf(stalled)) << "the unfinished message is never acknowledged";
  EXPECT_EQ(received.wakes, 1);
}

// The file may be gone by the time the running copy reads its name: only what is there is queued.
TEST(SingleInstanceTest, FilesThatNoLongerExistAreLeftOut) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance copy(name, 500ms);
  ASSERT_TRUE(copy.Claim());
  Received received;
  Record(copy, received);
  const std::string clip = Made(sandbox, QStringLiteral("clip.mp4"));

  std::future<bool> start = StartAnotherCopy(
      name, {(sandbox.Scratch() + QStringLiteral("gone.mp4")).toStdString(), clip});
  EXPECT_TRUE(AnswerOf(start));
  WaitForWakes(received, 1);
  EXPECT_EQ(received.files, std::vector<std::string>{clip});
}

}  // namespace
}  // namespace skellivar::test_support
