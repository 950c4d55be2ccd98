/*
 * Reads and sets a file's last write time as a FILETIME value, a 64-bit count of 100-nanosecond
 * steps that is joined from its two 32-bit halves and split the same way.
 */
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/conversion_records.h"
#include "system/wide_text.h"

namespace skellivar {

std::optional<std::int64_t> LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  // The high half is widened before the shift, as shifting a 32-bit value by 32 bits is undefined.
  return static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
}

bool SetLastWriteTime(const std::string& path, std::int64_t time) {
  // Asking only to write attributes, and sharing everything, lets this open a file that others are
  // reading or writing.
  const HANDLE file = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written{};
  written.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) & 0xFFFFFFFFu);
  written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) >> 32);
  const bool set = SetFileTime(file, nullptr, nullptr, &written) != 0;
  CloseHandle(file);
  return set;
}

}  // namespace skellivar
