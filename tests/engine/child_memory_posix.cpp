/*
 * Reads the children's figures from /proc and getrusage. A process counts as a child when both its
 * name and its parent's id match, and a file that is missing or cut short yields no match or a
 * zero. The processor time comes from the kernel's own sum, so the class keeps no state here.
 */
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "child_memory.h"

namespace skellivar::test_support {

namespace {

// The parent's id from /proc/<id>/stat: the fourth field, after the name in parentheses (which
// may hold blanks of its own).
long ParentOf(const std::filesystem::path& process) {
  std::ifstream stat(process / "stat");
  std::string text;
  std::getline(stat, text);
  // The last parenthesis is sought because a name may hold one too: in "42 (a) b) S 7" the state
  // read is S and the parent 7.
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(text.substr(name_end + 2));
  char state = 0;
  long parent = -1;
  fields >> state >> parent;
  return parent;
}

}  // namespace

std::vector<std::uint32_t> ChildProcessIds(const std::string& file_name) {
  // The kernel keeps the first 15 bytes of a program's name.
  const std::string comm = file_name.substr(0, 15);
  std::vector<std::uint32_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::string command;
    std::getline(std::ifstream(entry.path() / "comm"), command);
    // A process that ends after it was listed leaves an empty stat, so its parent reads as -1 and
    // it is not taken.
    if (command == comm && ParentOf(entry.path()) == static_cast<long>(getpid())) {
      children.push_back(static_cast<std::uint32_t>(std::stoul(name)));
    }
  }
  return children;
}

std::int64_t PeakResidentBytes(std::uint32_t process_id) {
  std::ifstream status("/proc/" + std::to_string(process_id) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The figure is in kB: "VmHWM: 5120 kB" gives 5120 * 1024 = 5242880 bytes.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

ChildrenCpuTime::~ChildrenCpuTime() = default;

void ChildrenCpuTime::Notice(std::uint32_t) {}

double ChildrenCpuTime::Seconds() const {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace skellivar::test_support
