// The batch lock as a byte-range lock on a file in the user's temporary folder: Windows drops it
// when the handle is closed or the process ends, however it ends.
#include <windows.h>

#include "system/batch_lock.h"
#include "system/paths.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// Whether the file's last holder deleted it between our open and our lock: a file marked for
// deletion goes once its last handle is closed.
bool DeletePending(HANDLE file) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof(info)) &&
         info.DeletePending;
}

}  // namespace

struct BatchLock::Impl {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool delete_file = false;
  ~Impl() {
    if (file != INVALID_HANDLE_VALUE) {
      if (delete_file) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
      }
      CloseHandle(file);  // releases the lock with it
    }
  }
};

std::string BatchLock::DefaultPath() { return TempFolder() + "skellivar.lock"; }

// A file is deleted only by its holder, before it lets go.
std::optional<BatchLock> BatchLock::TryAcquire(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  // A file marked for deletion cannot be opened again: while it lingers, its path counts as held.
  impl->file = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (impl->file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  OVERLAPPED whole_file{};
  if (!LockFileEx(impl->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                  MAXDWORD, &whole_file) ||
      DeletePending(impl->file)) {
    return std::nullopt;
  }
  return BatchLock(std::move(impl));
}

void BatchLock::DeleteFileOnRelease() { impl_->delete_file = true; }

BatchLock::BatchLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BatchLock::BatchLock(BatchLock&&) noexcept = default;
BatchLock& BatchLock::operator=(BatchLock&&) noexcept = default;
BatchLock::~BatchLock() = default;

}  // namespace skellivar
