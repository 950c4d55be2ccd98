/*
 * Holds a file by setting its immutable flag in the constructor and clearing it in Release, which
 * the destructor also runs.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "deletion_guard.h"

namespace skellivar::test_support {

namespace {

// Sets or clears the immutable attribute; true when it now stands as asked.
bool SetImmutable(const std::string& path, bool immutable) {
  // Read-only, since an immutable file cannot be opened for writing, even to clear the flag.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (set) {
    // The flags are written back whole, so the others must be carried over.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return set;
}

}  // namespace

DeletionGuard::DeletionGuard(const std::string& path) : path_(path) {
  held_ = SetImmutable(path_, true);
}

DeletionGuard::~DeletionGuard() { Release(); }

void DeletionGuard::Release() {
  if (held_) SetImmutable(path_, false);
  held_ = false;
}

}  // namespace skellivar::test_support
