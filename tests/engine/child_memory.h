// The resident memory of this process's children, for the benchmarks' figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skellivar::test_support {

// The processes this process started from an executable named `file_name` ("ffmpeg",
// "ffmpeg.exe") that still run.
std::vector<std::uint32_t> ChildProcessIds(const std::string& file_name);

// The most resident memory the process has held so far, in bytes (Linux: VmHWM; Windows: the
// peak working set); 0 once it has gone.
std::int64_t PeakResidentBytes(std::uint32_t process_id);

}  // namespace skellivar::test_support
