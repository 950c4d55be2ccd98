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
  // and when the process ends, however it ends.
  static std::optional<BatchLock> TryAcquire(const std::string& path);

  BatchLock(BatchLock&&) noexcept;
  BatchLock& operator=(BatchLock&&) noexcept;
  ~BatchLock();

 private:
  struct Impl;
  explicit BatchLock(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace skellivar
