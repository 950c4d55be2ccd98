/*
 * Holds a file through a handle kept open from the constructor until Release, which the destructor
 * also runs.
 */
#include <windows.h>

#include <string>

#include "deletion_guard.h"
#include "system/wide_text.h"

namespace skellivar::test_support {

DeletionGuard::DeletionGuard(const std::string& path) : path_(path) {
  const HANDLE file =
      CreateFileW(Widen(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  held_ = file != INVALID_HANDLE_VALUE;
  if (held_) handle_ = file;
}

DeletionGuard::~DeletionGuard() { Release(); }

void DeletionGuard::Release() {
  if (held_) CloseHandle(static_cast<HANDLE>(handle_));
  // Makes a second call, such as the destructor's after an explicit Release, close nothing.
  held_ = false;
  handle_ = nullptr;
}

}  // namespace skellivar::test_support
