// Keeps a file from being deleted or renamed by anyone, root included, for as long as the guard
// lives: how a test makes a row's files outlast its clean-up, the way a folder made read-only does
// for a user who is not root (root ignores a folder's permissions).
#pragma once

#include <string>

namespace skellivar::test_support {

class DeletionGuard {
 public:
  // Linux: the file's immutable attribute (chattr +i), which needs CAP_LINUX_IMMUTABLE and a file
  // system that keeps it (ext4 does). Windows: an open of the file that shares no deletion.
  explicit DeletionGuard(const std::string& path);
  ~DeletionGuard();  // lets the file go
  DeletionGuard(const DeletionGuard&) = delete;
  DeletionGuard& operator=(const DeletionGuard&) = delete;

  // Whether the file is held; a test skips when it cannot be.
  bool Holds() const { return held_; }
  void Release();

 private:
  std::string path_;
  bool held_ = false;
  void* handle_ = nullptr;  // Windows: the open handle
};

}  // namespace skellivar::test_support
