#include <windows.h>

#include <string>

#include "engine/output_files.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// The longest name a Windows file system takes, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

}  // namespace

std::string ProcessToken() { return std::to_string(GetCurrentProcessId()); }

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
