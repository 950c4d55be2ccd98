#include "system/wait.h"

#include <chrono>
#include <thread>

namespace skellivar {

void WaitPumping(std::int32_t milliseconds, const MessagePump& pump) {
  const std::uint32_t start = TickCount();
  for (;;) {
    const std::uint32_t now = TickCount();
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The unsigned difference survives the tick count's wrap; compared as a wider signed number,
    // a negative time ends the wait after the first round instead of waiting for weeks.
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - start);
    if (elapsed >= std::int64_t{milliseconds}) return;
  }
}

}  // namespace skellivar
