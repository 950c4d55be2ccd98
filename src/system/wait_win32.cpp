#include <windows.h>

#include "system/wait.h"

namespace skellivar {

std::uint32_t TickCount() { return GetTickCount(); }

bool WaitForObject(WaitObject object, std::int32_t milliseconds) {
  const DWORD timeout = milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds);
  if (object == kNoWaitObject) {
    Sleep(timeout);
    return false;
  }
  return WaitForSingleObject(reinterpret_cast<HANDLE>(object), timeout) == WAIT_OBJECT_0;
}

}  // namespace skellivar
