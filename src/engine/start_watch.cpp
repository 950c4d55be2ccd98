#include "engine/start_watch.h"

#include <cstdint>
#include <string>

#include "engine/failure.h"
#include "engine/log_reading.h"
#include "system/files.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {

namespace {

constexpr std::int32_t kStartLookPauseMs = 500;
constexpr std::int32_t kDescriptionLookPauseMs = 1000;
constexpr std::string_view kDurationNotKnown = "N/A";

// Stop, a close request or the application's end must reach the runner, which ends the encoder.
bool BatchIsEnding(const EngineContext& context) {
  return context.StopOrCloseRequested() || context.window.ApplicationTerminating();
}

// The log file itself is created before the encoder runs, so the encoder has started once it
// has written anything into it. Read through an open file rather than a directory search,
// whose size may lag behind a file that another process is still writing.
bool EncoderHasWritten(const EngineContext& context) {
  return !ReadFileText(context.LogPath()).empty();
}

enum class StartOutcome { Written, NeverWrote, BatchEnding };

StartOutcome WaitForEncoderOutput(EngineContext& context, const EncoderRunning& encoder_running) {
  const std::uint32_t start = TickCount();
  for (;;) {
    // Asked before looking, so an encoder that wrote and then ended counts as having written.
    const bool ended = !encoder_running();
    if (EncoderHasWritten(context)) return StartOutcome::Written;
    if (ended) return StartOutcome::NeverWrote;
    if (BatchIsEnding(context)) return StartOutcome::BatchEnding;
    const std::uint32_t elapsed_ms = TickCount() - start;
    WaitPumping(kStartLookPauseMs, context.Pump());
    if (elapsed_ms / 1000.0 >= kEncoderStartBoundSeconds) return StartOutcome::NeverWrote;
  }
}

// Described once the duration line is whole: the encoder writes its parts one by one.
bool LogDescribesInput(const EngineContext& context) {
  return InputDurationText(ReadFileText(context.LogPath())).has_value();
}

bool LogShowsFailure(const EngineContext& context) {
  return !FindEncoderFailure(ReadFileText(context.LogPath())).empty();
}

enum class DescriptionOutcome { Ready, BatchEnding };

// Ready also when the encoder has ended without describing its input: the duration step then
// judges the finished log.
DescriptionOutcome WaitForInputDescription(EngineContext& context,
                                           const EncoderRunning& encoder_running) {
  for (;;) {
    WaitPumping(kDescriptionLookPauseMs, context.Pump());
    const bool ended = !encoder_running();
    if (LogDescribesInput(context) || LogShowsFailure(context)) return DescriptionOutcome::Ready;
    if (ended) return DescriptionOutcome::Ready;
    if (BatchIsEnding(context)) return DescriptionOutcome::BatchEnding;
  }
}

void GiveUp(EngineContext& context, const std::string& failure,
            const std::function<void()>& end_encoder) {
  context.RecordFailure(failure);
  if (end_encoder) end_encoder();
}

// "N/A" wins over a failure phrase, a failure phrase over a readable duration. Without a
// duration line (an encoder that ended, or stopped, before describing its input) the log's
// failure, such as a source it may not read, is still what the row shows.
void ReadDuration(EngineContext& context, const std::function<void()>& end_encoder) {
  context.state.DurationText =
      CutAtFirstDot(InputDurationText(ReadFileText(context.LogPath())).value_or(std::string()));
  const std::string& duration = context.state.DurationText;
  if (duration == kDurationNotKnown) return GiveUp(context, kDurationUnknown, end_encoder);
  if (LogShowsFailure(context)) {
    return GiveUp(context, FindEncoderFailure(ReadFileText(context.LogPath())), end_encoder);
  }
  if (duration.empty()) return GiveUp(context, kDurationEmpty, end_encoder);
  int seconds = 0;
  try {
    seconds = ClockToSeconds(duration);
  } catch (const ConversionError&) {
    return GiveUp(context, kDurationUnknown, end_encoder);
  }
  context.window.SetProgressMax(seconds);
}

}  // namespace

void WatchEncoderStart(EngineContext& context, const EncoderRunning& encoder_running,
                       const std::function<void()>& end_encoder) {
  switch (WaitForEncoderOutput(context, encoder_running)) {
    case StartOutcome::BatchEnding:
      return;
    case StartOutcome::NeverWrote:
      context.RecordFailure(kCannotStartEncoder);
      return;
    case StartOutcome::Written:
      break;
  }
  if (!context.state.EncoderError.empty()) return;
  if (WaitForInputDescription(context, encoder_running) == DescriptionOutcome::BatchEnding) return;
  ReadDuration(context, end_encoder);
}

}  // namespace skellivar
