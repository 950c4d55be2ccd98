#include <limits.h>
#include <unistd.h>

#include <string>

#include "engine/output_files.h"

namespace skellivar {

namespace {

// Where the folder cannot tell its own limit, the limit of every file system Linux mounts for
// videos.
constexpr long kUsualLongestName = 255;

}  // namespace

std::string ProcessToken() { return std::to_string(getpid()); }

bool FitsAsFilePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  long longest_name = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest_name <= 0) longest_name = kUsualLongestName;
  return path.size() < PATH_MAX && static_cast<long>(name.size()) <= longest_name;
}

}  // namespace skellivar
