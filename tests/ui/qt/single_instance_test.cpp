// One copy per user: a second start hands its files to the first, which is asked to show its
// window; a start that meets a copy which is going away runs as the one copy itself.
#include "ui/qt/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>

#include "ui_sandbox.h"

namespace skellivar::qt::testing {
namespace {

using std::chrono_literals::operator""ms;

// Another start of the program, in a thread of its own as it would be in a process of its own,
// so that the copy on this thread can answer it. True when the running copy took its files.
std::future<bool> StartAnotherCopy(const QString& name, const QStringList& files) {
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
  QStringList files;
};

void Record(SingleInstance& copy, Received& received) {
  QObject::connect(&copy, &SingleInstance::WakeRequested, [&received](const QStringList& files) {
    ++received.wakes;
    received.files += files;
  });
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

  const QStringList files = {QStringLiteral("/videos/clip one.mp4"),
                             QStringLiteral("/videos/holiday – été.mkv")};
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
  EXPECT_FALSE(second.WakeRunningCopy({QStringLiteral("/videos/clip.mp4")}));
  ASSERT_TRUE(second.Claim());
  ending.reset();
  Received received;
  Record(second, received);

  std::future<bool> third = StartAnotherCopy(name, {QStringLiteral("/videos/later.avi")});
  EXPECT_TRUE(AnswerOf(third)) << "the second start is now the running copy";
  WaitForWakes(received, 1);
  EXPECT_EQ(received.files, QStringList{QStringLiteral("/videos/later.avi")});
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

  std::future<bool> next = StartAnotherCopy(name, {QStringLiteral("/videos/clip.mp4")});
  EXPECT_FALSE(AnswerOf(next));
  SingleInstance next_copy(name, 500ms);
  EXPECT_TRUE(next_copy.Claim());
  EXPECT_EQ(received.wakes, 0);
}

}  // namespace
}  // namespace skellivar::qt::testing
