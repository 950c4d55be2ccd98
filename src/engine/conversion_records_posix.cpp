/*
 * Reads and sets a file's modification time through stat and utimensat, as one count of
 * nanoseconds since 1970, so that a time read here can be given back unchanged.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/conversion_records.h"

namespace skellivar {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

std::optional<std::int64_t> LastWriteTime(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanosecondsPerSecond +
         info.st_mtim.tv_nsec;
}

bool SetLastWriteTime(const std::string& path, std::int64_t time) {
  struct timespec times[2] = {};
  // UTIME_OMIT leaves the access time alone; the zeroed entry would set it to 1970.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(time / kNanosecondsPerSecond);
  times[1].tv_nsec = static_cast<long>(time % kNanosecondsPerSecond);
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace skellivar
