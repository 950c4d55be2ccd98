/*
 * Sums kernel and user time of the process or the calling thread; a failed query gives 0.
 */
#include <windows.h>

#include "cpu_time.h"

namespace skellivar::test_support {

namespace {

double Seconds(const FILETIME& t) {
  // FILETIME holds two 32-bit halves: a high half of 1 and a low half of 0 are 4,294,967,296
  // ticks, about 429.5 s.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<double>(ticks) / 1e7;  // 100 ns ticks
}

}  // namespace

double ProcessCpuSeconds() {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  return Seconds(kernel) + Seconds(user);
}

double ThreadCpuSeconds() {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  return Seconds(kernel) + Seconds(user);
}

}  // namespace skellivar::test_support
