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

// A script for the encoder double: it describes an input of one minute, writes more output
// than a failed attempt leaves, and then runs until it is ended.
inline constexpr const char* kEncoderThatRunsUntilEnded =
    "err Input #0, avi, from 'in':\\n  Duration: 00:01:00.00, start: 0.000000, bitrate: 1 kb/s\\n"
    "  Stream #0:0: Video: h264, 320x240\\n  Stream #0:1: Audio: aac, 48000 Hz\\n\n"
    "err Output #0, avi, to 'out':\\n\n"
    "err frame=   24 fps=0.0 q=2.0 size=     256kB time=00:00:01.00 bitrate=1.0kbits/s\\r\n"
    "output 20000\n"
    "hang\n";

}  // namespace skellivar::test_support
