// The run state of the batch: one instance for the program's life, owned by the batch driver,
// used on the window thread only.
#pragma once

#include <string>

namespace skellivar {

struct ConversionState {
  bool CloseRequested = false;  // the main window was asked to close
  bool StopRequested = false;   // Stop was clicked
  std::string EncoderError;     // the row's first recorded failure; empty = none
  std::string DurationText;     // the input's duration as the start watch read it
};

}  // namespace skellivar
