#include "system/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace skellivar {

namespace {

// How often a window without a wait of its own gets its messages handled.
constexpr std::int32_t kHeadlessPumpSliceMs = 5;

// The unsigned difference survives the tick count's wrap; compared as a wider signed number, a
// negative time ends the wait after the first round instead of waiting for weeks.
std::int64_t ElapsedSince(std::uint32_t start) {
  return static_cast<std::uint32_t>(TickCount() - start);
}

}  // namespace

void WaitPumping(std::int32_t milliseconds, const MessagePump& pump) {
  const std::uint32_t start = TickCount();
  for (;;) {
    const std::int64_t elapsed = ElapsedSince(start);
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (elapsed >= std::int64_t{milliseconds}) return;
  }
}

void WaitPumpingFor(std::int32_t milliseconds, WaitObject object, const MessagePump& pump) {
  if (pump) pump();
  WaitForObject(object, std::min(milliseconds, kHeadlessPumpSliceMs));
  if (pump) pump();
}

}  // namespace skellivar
