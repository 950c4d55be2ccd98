// The console program: a batch of the files given, through the same driver as the windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/console_view.h"
#include "engine/batch.h"

namespace skellivar {

// Exit statuses.
inline constexpr int kExitAllConverted = 0;      // converted, or skipped for an existing output
inline constexpr int kExitSomeNotConverted = 1;  // failed, stopped, or never reached
inline constexpr int kExitUsage = 2;  // usage error, a guard of the batch, or an unusable set-up
                                      // (temporary folder, settings store)
inline constexpr int kExitOtherCopy = 3;  // another copy holds the batch lock

struct CliEnvironment {
  ConsoleOutput output;
  std::function<InterruptCounts()> interrupts = [] { return InterruptCounts{}; };
  ConsoleView::InterruptWait wait_for_interrupt;  // default: the object or the time alone
  AppSeams seams;  // default: the real power-off and sound, the program's own places
};

// Runs the command line (without the program name) and returns the exit status.
int RunCli(const std::vector<std::string>& arguments, CliEnvironment environment);

}  // namespace skellivar
