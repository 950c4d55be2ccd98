// The batch lock as a byte-range lock on a file in the user's temporary folder: Windows drops it
// when the handle is closed or the process ends, however it ends.
#include <windows.h>

#include "system/batch_lock.h"
#include "system/paths.h"
#include "system/wide_text.h"

namespace skellivar {

struct BatchLock::Impl {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);  // releases the lock with it
    }
  }
};

std::string BatchLock::DefaultPath() { return TempFolder() + "skellivar.lock"; }

// The file is never deleted: removing it while another copy waits to open it would let two
// copies lock two different files.
std::optional<BatchLock> BatchLock::TryAcquire(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  impl->file = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (impl->file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  OVERLAPPED whole_file{};
  if (!LockFileEx(impl->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                  MAXDWORD, &whole_file)) {
    return std::nullopt;
  }
  return BatchLock(std::move(impl));
}

BatchLock::BatchLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BatchLock::BatchLock(BatchLock&&) noexcept = default;
BatchLock& BatchLock::operator=(BatchLock&&) noexcept = default;
BatchLock::~BatchLock() = default;

}  // namespace skellivar
