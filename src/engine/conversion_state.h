// What the user asked of the running batch: one instance for the program's life, owned by the
// batch driver, used on the window thread only. What belongs to one row is its ConversionRow.
#pragma once

namespace skellivar {

struct ConversionState {
  bool close_requested = false;  // the main window was asked to close
  bool stop_requested = false;   // Stop was clicked
};

}  // namespace skellivar
