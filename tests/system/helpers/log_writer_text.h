// What the log writer helper writes: encoder-like reports with every kind of line break and
// bytes that must come back unchanged (a NUL, a byte that is not UTF-8).
#pragma once

#include <string_view>

namespace skellivar::test_support {

inline constexpr char kLogWriterTextBytes[] =
    "Duration: 00:01:23.45, start: 0.000000\r\n"
    "frame=   10 time=00:00:01.00 bitrate= 1.0kbits/s\r"
    "frame=   20 time=00:00:02.00 bitrate= 1.0kbits/s\n"
    "\xff\0 raw bytes\r\n";
inline constexpr std::string_view kLogWriterText(kLogWriterTextBytes,
                                                 sizeof(kLogWriterTextBytes) - 1);

}  // namespace skellivar::test_support
