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

}  // namespace skellivar::test_support
