// The batch lock as an flock on a file in the user's private temporary folder: the kernel drops
// it when the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "system/batch_lock.h"
#include "system/paths.h"

namespace skellivar {

namespace {

// Whether the open file is still the one at `path`: its last holder may have deleted it between
// the open and the lock.
bool StillAt(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

struct BatchLock::Impl {
  int fd = -1;
  std::string path;
  bool delete_file = false;
  ~Impl() {
    if (fd >= 0) {
      if (delete_file) unlink(path.c_str());
      // Unlocked before closing: a child started at this moment by another thread may still
      // hold a copy of the descriptor until it executes, and would keep the lock meanwhile.
      flock(fd, LOCK_UN);
      close(fd);
    }
  }
};

std::string BatchLock::DefaultPath() { return TempFolder() + "skellivar.lock"; }

// A file is deleted only by its holder, before it lets go; whoever opened it meanwhile finds it
// gone once it has the lock, and tries the path again.
std::optional<BatchLock> BatchLock::TryAcquire(const std::string& path) {
  // Each time round, the file was deleted by a holder that has let go: its path is free.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (impl->fd < 0 || flock(impl->fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    if (StillAt(impl->fd, path)) return BatchLock(std::move(impl));
  }
  return std::nullopt;
}

void BatchLock::DeleteFileOnRelease() { impl_->delete_file = true; }

BatchLock::BatchLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BatchLock::BatchLock(BatchLock&&) noexcept = default;
BatchLock& BatchLock::operator=(BatchLock&&) noexcept = default;
BatchLock::~BatchLock() = default;

}  // namespace skellivar
