#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "cli/console.h"
#include "system/signal_handling.h"

namespace skellivar {

namespace {

// A signal handler can reach nothing but objects of static storage; lock-free atomics are safe
// to change there.
std::atomic<unsigned> interrupt_count{0};
std::atomic<unsigned> termination_count{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
// The handler writes a byte into this pipe, so that a wait blocked in poll() wakes at once,
// whenever the signal comes. Both ends non-blocking: a full pipe already tells enough.
int wake_pipe[2] = {-1, -1};

extern "C" void CountSignal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGINT) {
    interrupt_count.fetch_add(1);
  } else {
    termination_count.fetch_add(1);
  }
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

void DrainWakePipe() {
  char bytes[64];
  while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

std::FILE* StreamOf(ConsoleStream stream) { return stream == ConsoleStream::Out ? stdout : stderr; }

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsTerminal(ConsoleStream stream) { return isatty(fileno(StreamOf(stream))) == 1; }

void WriteText(ConsoleStream stream, std::string_view text) {
  std::FILE* file = StreamOf(stream);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

void InstallInterruptHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  HandleSignal(SIGINT, CountSignal);
  HandleSignal(SIGTERM, CountSignal);
  HandleSignal(SIGHUP, CountSignal);
  HandleSignal(SIGQUIT, CountSignal);  // Ctrl+\ would otherwise end the program mid-row
  HandleSignal(SIGPIPE, SIG_IGN);
}

InterruptCounts PendingInterrupts() { return {interrupt_count.load(), termination_count.load()}; }

void WaitForInterrupt(std::int32_t milliseconds, WaitObject object) {
  pollfd watched[2] = {{wake_pipe[0], POLLIN, 0}, {static_cast<int>(object), POLLIN, 0}};
  // Negative descriptors are left out by poll(); a signal cuts the wait short (EINTR).
  if (poll(watched, 2, milliseconds < 0 ? 0 : milliseconds) > 0 && wake_pipe[0] >= 0) {
    DrainWakePipe();
  }
}

void MarkBatchEnded() {}

}  // namespace skellivar
