#include "ui/qt/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "system/signal_handling.h"

namespace skellivar::qt {

namespace {

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP};

// A signal handler reaches nothing but objects of static storage. It only writes a byte into
// this pipe: the notifier on its other end wakes the event loop, which acts on its own thread.
std::atomic<int> wake_pipe_input{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void WakeOnSignal(int /*signal_number*/) {
  const int saved_errno = errno;
  if (const int input = wake_pipe_input.load(); input >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(input, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
    // Without a pipe the signals keep ending the program at once, as they always did.
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[64];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    emit Received();
  });
  wake_pipe_input.store(pipe_[1]);
  for (const int signal_number : kHandledSignals) HandleSignal(signal_number, WakeOnSignal);
}

TerminationSignals::~TerminationSignals() {
  if (pipe_[0] < 0) return;
  for (const int signal_number : kHandledSignals) HandleSignal(signal_number, SIG_DFL);
  wake_pipe_input.store(-1);
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

}  // namespace skellivar::qt
