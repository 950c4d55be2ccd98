#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/output_files.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// The longest name a Windows file system takes, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

}  // namespace

namespace {

// The process's creation time in 100-ns units, 0 when the system does not tell.
std::uint64_t ProcessStart() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

std::string ProcessToken() {
  // The same token for the process's whole life.
  static const std::string token = ProcessTokenOf(GetCurrentProcessId(), ProcessStart());
  return token;
}

// The program's file calls take plain paths, which Windows limits to MAX_PATH with the
// terminating zero: a longer one fails in every call, the encoder's working folder included.
bool FitsAsFilePath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const std::size_t delimiter = wide.find_last_of(L"\\/");
  const std::size_t name =
      delimiter == std::wstring::npos ? wide.size() : wide.size() - delimiter - 1;
  return wide.size() < MAX_PATH && name <= kLongestName;
}

}  // namespace skellivar
