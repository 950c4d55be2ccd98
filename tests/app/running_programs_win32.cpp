/*
 * Takes a snapshot of the system's processes, asks ExecutableOf for the image path behind each
 * process ID, and compares it with the wanted path.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include "running_programs.h"
#include "system/wide_text.h"

namespace skellivar::test_support {

namespace {

std::wstring ExecutableOf(DWORD process_id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return {};
  wchar_t name[MAX_PATH * 4];
  // Goes in as the buffer's capacity in characters and comes back as the length written, without
  // the terminator.
  DWORD size = MAX_PATH * 4;
  const bool read = QueryFullProcessImageNameW(process, 0, name, &size) != 0;
  // An ended process that some handle still keeps is no running program.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return read && running ? std::wstring(name, size) : std::wstring();
}

}  // namespace

bool ProgramRunsFrom(const std::string& path) {
  const std::wstring wanted = Widen(path);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is set first.
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    // TRUE ignores case, as Windows file names do; -1 says that a string ends at its null.
    found = CompareStringOrdinal(ExecutableOf(entry.th32ProcessID).c_str(), -1, wanted.c_str(), -1,
                                 TRUE) == CSTR_EQUAL;
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace skellivar::test_support
