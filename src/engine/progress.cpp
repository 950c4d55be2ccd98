#include "engine/progress.h"

#include <string>

#include "system/files.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {

namespace {

constexpr std::int32_t kLookPauseMs = 1000;
// The log keeps every report since the start; the newest stands among the last lines.
constexpr int kLinesExamined = 3;

}  // namespace

void UpdateProgress(EngineContext& context) {
  if (context.StopOrCloseRequested()) return;
  WaitPumping(kLookPauseMs, context.Pump());
  LookAtProgress(context);
}

void LookAtProgress(EngineContext& context) {
  const std::string newest = LastLines(ReadFileText(context.LogPath()), kLinesExamined);
  if (newest.empty()) return;
  const std::string media_time = CutAtFirstDot(TextBetween(newest, "time=", " bitrate="));
  if (media_time.empty()) return;
  try {
    context.window.SetProgressPosition(ClockToSeconds(media_time));
  } catch (const ConversionError&) {
    // "time=N/A", or a report cut short while the encoder writes it: the next look will do.
  }
}

}  // namespace skellivar
