// Windows counts the processors of every processor group: a machine with more than 64 has
// several, and GetSystemInfo would give those of one group only.
#include <windows.h>

#include "system/machine.h"

namespace skellivar {

namespace {

int LogicalProcessors() {
  const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? static_cast<int>(count) : 1;
}

std::int64_t AvailableMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return static_cast<std::int64_t>(status.ullAvailPhys);
}

}  // namespace

MachineFigures ThisMachine() {
  return {.logical_processors = LogicalProcessors(), .available_memory = AvailableMemory()};
}

}  // namespace skellivar
