// Running the encoder for one row and supervising it until it has ended, keeping the window
// alive meanwhile.
#pragma once

#include <functional>
#include <string>

#include "engine/row_context.h"
#include "system/process.h"

namespace skellivar {

// Asks whether the encoder started for this row is still running.
using EncoderRunningQuery = std::function<bool()>;
// Ends the encoder started for this row, and only that one, and waits until it has gone.
using EndEncoder = std::function<void()>;

// The three steps the runner takes around the encoder it supervises. One left empty returns at
// once and does nothing.
struct SupervisionSteps {
  // Once per started encoder, before the first supervision cycle.
  std::function<void(const EncoderRunningQuery& encoder_running, const EndEncoder& end_encoder)>
      watch_encoder_start;
  // Once per cycle, after the encoder's state has been read; supplies the cycle's pause.
  std::function<void()> update_progress;
  // Ends the given encoder, the one this runner started for the row.
  std::function<void(ChildProcess& encoder)> end_encoder;
};

// The engine's own for `row`: the start watch, the progress step, and ending the row's encoder
// while the window is kept alive.
SupervisionSteps SupervisionStepsFor(RowContext& context, ConversionRow& row);

// Starts the encoder unless a failure is already recorded, then cycles until it has ended or
// the application is terminating; an encoder still running then is ended (it would not outlive
// the program anyway) and counts as cut short. Records "Cannot start FFMPEG" when the encoder
// cannot be started. When it ends with a failure status that neither Stop nor a close request
// caused, it records the failure phrase of the log, else "Cannot convert this file" (unless a
// failure is already recorded), and marks the row's output as broken. An error raised inside
// the cycle ends the encoder this runner started, then reaches the caller.
void RunEncoder(RowContext& context, ConversionRow& row, const ChildProcess::Launch& launch,
                const SupervisionSteps& steps);

}  // namespace skellivar
