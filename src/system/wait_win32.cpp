/*
 * Waits on kernel handles that travel as plain integers in WaitObject, each wait bounded by a
 * timeout. A WakeSignal owns one event handle from constructor to destructor: Raise ends a wait on
 * its Object in another thread, and until Clear later waits on it return at once.
 */
#include <windows.h>

#include <system_error>

#include "system/wait.h"

namespace skellivar {

std::uint32_t TickCount() { return GetTickCount(); }

bool WaitForObject(WaitObject object, std::int32_t milliseconds) {
  // A negative time becomes 0, a mere look at the object; cast unchanged, -1 would be INFINITE.
  const DWORD timeout = milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds);
  if (object == kNoWaitObject) {
    Sleep(timeout);
    return false;
  }
  return WaitForSingleObject(reinterpret_cast<HANDLE>(object), timeout) == WAIT_OBJECT_0;
}

void WaitForEitherObject(WaitObject first, WaitObject second, std::int32_t milliseconds) {
  const DWORD timeout = milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds);
  HANDLE handles[2];
  DWORD count = 0;
  for (WaitObject object : {first, second}) {
    if (object != kNoWaitObject) handles[count++] = reinterpret_cast<HANDLE>(object);
  }
  // WaitForMultipleObjects rejects a count of 0, so without objects the time is slept through.
  if (count == 0) {
    Sleep(timeout);
    return;
  }
  WaitForMultipleObjects(count, handles, FALSE, timeout);
}

WakeSignal::WakeSignal() {
  // TRUE makes it a manual-reset event: a satisfied wait does not clear it.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "CreateEvent");
  }
  object_ = reinterpret_cast<WaitObject>(event);
}

WakeSignal::~WakeSignal() { CloseHandle(reinterpret_cast<HANDLE>(object_)); }

void WakeSignal::Raise() { SetEvent(reinterpret_cast<HANDLE>(object_)); }

void WakeSignal::Clear() { ResetEvent(reinterpret_cast<HANDLE>(object_)); }

}  // namespace skellivar
