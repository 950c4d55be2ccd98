// What the machine offers a batch: its processors and its free memory.
#pragma once

#include <cstdint>

namespace skellivar {

struct MachineFigures {
  int logical_processors = 1;         // those this process may run on; at least 1
  std::int64_t available_memory = 0;  // bytes of physical memory free for new programs
};

// This machine as it is now. A figure the system does not give stays at its default (memory: 0,
// which the caller takes as unknown).
MachineFigures ThisMachine();

}  // namespace skellivar
