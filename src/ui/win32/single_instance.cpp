#include "ui/win32/single_instance.h"

namespace skellivar {

SingleInstance::SingleInstance(const wchar_t* mutex_name) : mutex_(nullptr), first_(true) {
  SetLastError(ERROR_SUCCESS);
  mutex_ = CreateMutexW(nullptr, FALSE, mutex_name);
  DWORD error = GetLastError();
  // Access denied: the name exists but belongs to a copy running with other rights.
  first_ = error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
}

SingleInstance::~SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

bool BringRunningCopyForward(const wchar_t* window_class) {
  HWND running = FindWindowW(window_class, nullptr);
  if (!running) return false;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  // A modal dialog of the running copy is what the user must see first.
  HWND popup = GetLastActivePopup(running);
  SetForegroundWindow(popup ? popup : running);
  return true;
}

}  // namespace skellivar
