// Waiting on the window thread while the front-end keeps handling its messages.
#pragma once

#include <cstdint>
#include <functional>

namespace skellivar {

// The front-end's "process all pending messages" operation.
using MessagePump = std::function<void()>;

// Something the operating system can block on until it is signalled: on Windows a handle (a
// process handle is signalled once the process has ended), on Linux a file descriptor that turns
// readable (a pidfd turns readable once its process has ended). Owned by whoever gave it out.
using WaitObject = std::intptr_t;
inline constexpr WaitObject kNoWaitObject = -1;

// Milliseconds since an arbitrary start; an unsigned 32-bit number that wraps.
std::uint32_t TickCount();

// Blocks until `object` is signalled or `milliseconds` have passed (with kNoWaitObject: until
// they have passed). True when the object was signalled.
bool WaitForObject(WaitObject object, std::int32_t milliseconds);
// The same for whichever of two objects is signalled first (either may be kNoWaitObject).
void WaitForEitherObject(WaitObject first, WaitObject second, std::int32_t milliseconds);

// What one thread raises to wake another that waits on its object (in WaitForObject, or in a
// window's wait for messages or an object). Raised, it stays signalled until cleared.
class WakeSignal {
 public:
  // Throws std::system_error when the system has none to give.
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Raise();
  void Clear();
  WaitObject Object() const { return object_; }

 private:
  WaitObject object_;
};

// For a window that has no blocking wait of its own (a headless one), which cannot tell whether a
// message has arrived: processes messages, waits for `object` for a short slice of at most
// `milliseconds`, and processes messages again. The caller's loop waits on from there.
void WaitPumpingFor(std::int32_t milliseconds, WaitObject object, const MessagePump& pump);

}  // namespace skellivar
