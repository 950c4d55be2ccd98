/*
 * Finds children in a snapshot of the system's processes and reads their memory and times through
 * process handles. For processor time, Notice opens a handle and keeps it until the destructor,
 * and Seconds adds up what the handles tell. The three vectors run in parallel: one index means
 * the same process in each, so they must grow together.
 */
#include <windows.h>
// After windows.h:
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

#include "child_memory.h"
#include "system/wide_text.h"

namespace skellivar::test_support {

std::vector<std::uint32_t> ChildProcessIds(const std::string& file_name) {
  const std::wstring wanted = Widen(file_name);
  std::vector<std::uint32_t> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() &&
        lstrcmpiW(entry.szExeFile, wanted.c_str()) == 0) {
      children.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return children;
}

std::int64_t PeakResidentBytes(std::uint32_t process_id) {
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  if (process == nullptr) return 0;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  const std::int64_t peak = GetProcessMemoryInfo(process, &counters, sizeof(counters))
                                ? static_cast<std::int64_t>(counters.PeakWorkingSetSize)
                                : 0;
  CloseHandle(process);
  return peak;
}

namespace {

double CpuSecondsOf(std::intptr_t handle) {
  const auto seconds = [](const FILETIME& time) {
    // A FILETIME counts units of 100 ns in two halves: high 0 and low 25000000 make 2.5 seconds.
    const ULONGLONG ticks =
        (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7;
  };
  FILETIME created{}, ended{}, kernel{}, user{};
  // A failed read counts as 0, which the callers' std::max turns into the last time known.
  if (!GetProcessTimes(reinterpret_cast<HANDLE>(handle), &created, &ended, &kernel, &user)) {
    return 0;
  }
  return seconds(kernel) + seconds(user);
}

}  // namespace

ChildrenCpuTime::~ChildrenCpuTime() {
  for (const std::intptr_t handle : handles_) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// The handle keeps the ended process's times readable on Windows. Wine gives another process's
// times only while it runs, so the largest time read at each look is kept as well.
void ChildrenCpuTime::Notice(std::uint32_t process_id) {
  // Looking up by id is sound because Windows does not give an id to another process while a
  // handle to the first is open.
  const auto it = std::find(noticed_.begin(), noticed_.end(), process_id);
  if (it != noticed_.end()) {
    const std::size_t at = static_cast<std::size_t>(it - noticed_.begin());
    latest_[at] = std::max(latest_[at], CpuSecondsOf(handles_[at]));
    return;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  // Nothing is recorded on failure, so a later call with the same id tries again.
  if (process == nullptr) return;
  noticed_.push_back(process_id);
  handles_.push_back(reinterpret_cast<std::intptr_t>(process));
  latest_.push_back(CpuSecondsOf(handles_.back()));
}

double ChildrenCpuTime::Seconds() const {
  double total = 0;
  for (std::size_t at = 0; at < handles_.size(); ++at) {
    // A fresh reading is taken without being stored, so time used since the last Notice counts
    // too: 1.5 noticed and 2.0 now adds 2.0, while a failed read adds 1.5.
    total += std::max(latest_[at], CpuSecondsOf(handles_[at]));
  }
  return total;
}

}  // namespace skellivar::test_support
