/*
 * Walks /proc and compares the target of each entry's exe link with the canonical form of the
 * wanted path.
 */
#include <filesystem>
#include <system_error>

#include "running_programs.h"
#include "scratch.h"

namespace skellivar::test_support {

bool ProgramRunsFrom(const std::string& path) {
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(U8Path(path), error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::error_code unreadable;  // another user's process, or one that has just gone
    const std::filesystem::path executable =
        std::filesystem::read_symlink(entry.path() / "exe", unreadable);
    // An entry without a readable exe link is passed over, and the walk goes on.
    if (!unreadable && executable == wanted) return true;
  }
  return false;
}

}  // namespace skellivar::test_support
