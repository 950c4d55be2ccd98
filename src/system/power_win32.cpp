// Powering off: the shutdown privilege is switched on for this process, then Windows is asked.
#include <windows.h>

#include "system/power.h"

namespace skellivar {

namespace {

// Without the privilege ExitWindowsEx refuses; when it cannot be had the request is still made
// and the refusal stands.
void EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

}  // namespace

bool PowerOffComputer(unsigned flags) {
  EnableShutdownPrivilege();
  return ExitWindowsEx(flags, 0) != 0;
}

}  // namespace skellivar
