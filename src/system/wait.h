// Waiting on the window thread while the front-end keeps handling its messages.
#pragma once

#include <cstdint>
#include <functional>

namespace skellivar {

// The front-end's "process all pending messages" operation.
using MessagePump = std::function<void()>;

// Milliseconds since an arbitrary start; an unsigned 32-bit number that wraps.
std::uint32_t TickCount();

// Repeats {process messages; sleep 1 ms} until `milliseconds` have passed (as an unsigned 32-bit
// tick difference); at least one repetition runs and nothing cuts the wait short.
void WaitPumping(std::int32_t milliseconds, const MessagePump& pump);

}  // namespace skellivar
