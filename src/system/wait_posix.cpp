#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "system/wait.h"

namespace skellivar {

std::uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(milliseconds);  // wraps like the Windows tick count
}

bool WaitForObject(WaitObject object, std::int32_t milliseconds) {
  pollfd watched{static_cast<int>(object), POLLIN, 0};
  // With no descriptor, poll() only sleeps: a negative fd is ignored.
  const int ready = poll(&watched, 1, milliseconds < 0 ? 0 : milliseconds);
  // A signal cuts the wait short; the caller's loop looks again.
  if (ready < 0 && errno == EINTR) return false;
  return ready > 0 && object != kNoWaitObject;
}

void WaitForEitherObject(WaitObject first, WaitObject second, std::int32_t milliseconds) {
  // A negative descriptor is ignored by poll().
  pollfd watched[2] = {{static_cast<int>(first), POLLIN, 0}, {static_cast<int>(second), POLLIN, 0}};
  poll(watched, 2, milliseconds < 0 ? 0 : milliseconds);
}

WakeSignal::WakeSignal() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  object_ = fd;
}

WakeSignal::~WakeSignal() { close(static_cast<int>(object_)); }

void WakeSignal::Raise() {
  const std::uint64_t one = 1;
  // Only a counter at its limit refuses, and that one is signalled already.
  [[maybe_unused]] const ssize_t written = write(static_cast<int>(object_), &one, sizeof one);
}

void WakeSignal::Clear() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read_size = read(static_cast<int>(object_), &count, sizeof count);
}

}  // namespace skellivar
