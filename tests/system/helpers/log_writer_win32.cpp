// Stands in for an encoder whose output is redirected into a log: holds the log open for writing,
// shared the way the command interpreter's redirection shares it, while a test reads it.
// Usage: skellivar_log_writer <log> <ready-flag> <stop-flag>
#include <windows.h>

#include "log_writer_text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const HANDLE log = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 3;
  const auto& text = skellivar::test_support::kLogWriterText;
  DWORD written = 0;
  if (!WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    return 4;
  }
  const HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 5;
  CloseHandle(ready);
  // Never outlives a test that forgot it: gives up after a minute.
  for (int round = 0; round < 6000 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES;
       ++round) {
    Sleep(10);
  }
  CloseHandle(log);
  return 0;
}
