// The per-user lock that keeps two copies of the program from converting at the same time
// (they would share the one log and end each other's encoders).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace skellivar {

class BatchLock {
 public:
  // The lock file every copy of one user uses: TempFolder() + "skellivar.lock".
  static std::string DefaultPath();
  // Takes the lock at `path`; nullopt while another process holds it. Released on destruction
  // and when the process ends, however it ends. A lock whose file its holder deleted is never
  // taken: the lock is then taken on the file the path names now.
  static std::optional<BatchLock> TryAcquire(const std::string& path);

  // The lock's file is deleted as the lock is released, while it is still held: for a lock that
  // belongs to one process only, whose file would otherwise outlive it.
  void DeleteFileOnRelease();

  BatchLock(BatchLock&&) noexcept;
  BatchLock& operator=(BatchLock&&) noexcept;
  ~BatchLock();

 private:
  struct Impl;
  explicit BatchLock(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace skellivar
