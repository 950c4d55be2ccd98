#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/output_files.h"

namespace skellivar {

namespace {

// Where the folder cannot tell its own limit, the limit of every file system Linux mounts for
// videos.
constexpr long kUsualLongestName = 255;

}  // namespace

namespace {

// The process's start in clock ticks since the system started: the 22nd field of
// /proc/self/stat, the 20th after the command's name, which ends at the last ')'. 0 where there
// is no /proc.
std::uint64_t ProcessStart() {
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string text(4096, '\0');
  const ssize_t got = read(fd, text.data(), text.size());
  close(fd);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::size_t at = name_end + 1;
  for (int field = 0; field < 19 && at != std::string::npos; ++field) {
    at = text.find(' ', at + 1);
  }
  if (at == std::string::npos) return 0;
  return std::strtoull(text.c_str() + at + 1, nullptr, 10);
}

}  // namespace

std::string ProcessToken() {
  // The same token for the process's whole life.
  static const std::string token =
      ProcessTokenOf(static_cast<std::uint64_t>(getpid()), ProcessStart());
  return token;
}

bool FitsAsFilePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  long longest_name = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest_name <= 0) longest_name = kUsualLongestName;
  return path.size() < PATH_MAX && static_cast<long>(name.size()) <= longest_name;
}

}  // namespace skellivar
