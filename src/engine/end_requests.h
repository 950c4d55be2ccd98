// What the user asked of the running batch: one instance for the program's life, owned by the
// batch driver, set on the window thread and read by every running row's thread. What belongs
// to one row is its ConversionRow.
#pragma once

#include <atomic>

namespace skellivar {

struct EndRequests {
  std::atomic<bool> close_requested = false;  // the main window was asked to close
  std::atomic<bool> stop_requested = false;   // Stop was clicked
};

}  // namespace skellivar
