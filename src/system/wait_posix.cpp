#include <poll.h>
#include <time.h>

#include <cerrno>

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

}  // namespace skellivar
