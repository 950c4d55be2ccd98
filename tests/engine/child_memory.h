// The resident memory and processor time of this process's children, for the benchmarks'
// figures.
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

// The processor time of this process's children, in seconds. Linux sums it for the children that
// have ended and been collected, whatever this is told; Windows keeps no such sum, so this holds
// each child it is told of (Notice, at every look) and adds up theirs: a child that ends before it
// is noticed is left out. Wine tells another process's times only while it runs, and not as they
// are: the benchmarks say so.
class ChildrenCpuTime {
 public:
  ChildrenCpuTime() = default;
  ~ChildrenCpuTime();
  ChildrenCpuTime(const ChildrenCpuTime&) = delete;
  ChildrenCpuTime& operator=(const ChildrenCpuTime&) = delete;

  void Notice(std::uint32_t process_id);
  double Seconds() const;

 private:
  std::vector<std::uint32_t> noticed_;
  std::vector<std::intptr_t> handles_;
  std::vector<double> latest_;
};

}  // namespace skellivar::test_support
