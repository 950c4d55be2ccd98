#include "system/wait.h"

#include <algorithm>

namespace skellivar {

namespace {

// How often a window without a wait of its own gets its messages handled.
constexpr std::int32_t kHeadlessPumpSliceMs = 5;

}  // namespace

void WaitPumpingFor(std::int32_t milliseconds, WaitObject object, const MessagePump& pump) {
  if (pump) pump();
  WaitForObject(object, std::min(milliseconds, kHeadlessPumpSliceMs));
  if (pump) pump();
}

}  // namespace skellivar
