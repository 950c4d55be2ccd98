// The batch lock as an flock on a file in the user's private temporary folder: the kernel drops
// it when the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "system/batch_lock.h"
#include "system/paths.h"

namespace skellivar {

struct BatchLock::Impl {
  int fd = -1;
  ~Impl() {
    if (fd >= 0) {
      // Unlocked before closing: a child started at this moment by another thread may still
      // hold a copy of the descriptor until it executes, and would keep the lock meanwhile.
      flock(fd, LOCK_UN);
      close(fd);
    }
  }
};

std::string BatchLock::DefaultPath() { return TempFolder() + "skellivar.lock"; }

// The file is never deleted: removing it while another copy waits to open it would let two
// copies lock two different files.
std::optional<BatchLock> BatchLock::TryAcquire(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  impl->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (impl->fd < 0 || flock(impl->fd, LOCK_EX | LOCK_NB) != 0) {
    return std::nullopt;
  }
  return BatchLock(std::move(impl));
}

BatchLock::BatchLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BatchLock::BatchLock(BatchLock&&) noexcept = default;
BatchLock& BatchLock::operator=(BatchLock&&) noexcept = default;
BatchLock::~BatchLock() = default;

}  // namespace skellivar
