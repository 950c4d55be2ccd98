// Small file helpers of the console program's tests. Paths are UTF-8.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "system/files.h"

namespace skellivar::test_support {

inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline void WriteBytes(const std::string& path, std::size_t size) {
  std::ofstream(FsPath(path), std::ios::binary) << std::string(size, 'v');
}

// The file's text with CR LF read as LF: Windows programs end their lines so in files.
inline std::string ReadLines(const std::string& path) {
  std::string text = ReadFileText(path);
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

// Takes the batch's summary line, the last the program prints, off `out` and returns it without
// its line end; "" when the output ends with another line.
inline std::string TakeSummary(std::string& out) {
  const std::size_t before = out.size() >= 2 ? out.rfind('\n', out.size() - 2) : std::string::npos;
  const std::size_t start = before == std::string::npos ? 0 : before + 1;
  if (out.compare(start, 10, "Converted ") != 0) return {};
  std::string line = out.substr(start);
  out.erase(start);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace skellivar::test_support
