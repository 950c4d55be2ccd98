// Running the encoder for one row and supervising it until it has ended, keeping the window
// alive meanwhile.
#pragma once

#include <functional>
#include <string>

#include "engine/engine_context.h"
#include "system/process.h"

namespace skellivar {

// Asks whether the encoder started for this row is still running.
using EncoderRunning = std::function<bool()>;

// The runner's three attachment points. One left empty returns at once and does nothing.
struct RunnerAttachments {
  // Once per started encoder, before the first supervision cycle.
  std::function<void(const EncoderRunning& encoder_running)> watch_encoder_start;
  // Once per cycle, after the encoder's state has been read; supplies the cycle's pause.
  std::function<void()> update_progress;
  // Ends every process started from the given executable.
  std::function<void(const std::string& image_path)> kill_encoder;
};

// The start watch, the progress step and KillEncoder of the process module.
RunnerAttachments StandardAttachments(EngineContext& context);

// Starts the encoder unless a failure is already recorded, then cycles until it has ended or
// the application is terminating. Records "Cannot start FFMPEG" when the encoder cannot be
// started, and "Cannot convert this file" when it ends with a failure status that neither Stop
// nor a close request caused (unless a failure is already recorded). An error raised inside
// the cycle ends the encoder this runner started, then reaches the caller.
void RunEncoder(EngineContext& context, const ChildProcess::Launch& launch,
                const RunnerAttachments& attachments);

}  // namespace skellivar
