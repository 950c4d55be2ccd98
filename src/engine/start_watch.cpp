#include "engine/start_watch.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/failure.h"
#include "engine/log_reading.h"
#include "system/files.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {

namespace {

// How often the log's size is looked at while the encoder starts: often at first, when the
// description usually comes, then less and less often, for an encoder that is slow to start.
// The sooner the description is seen, the sooner a short clip's row is done.
constexpr std::int32_t kFirstLogLookStepMs = 5;
constexpr std::int32_t kLongestLogLookStepMs = 40;

// The pause before the next look at the log's size, each longer than the last up to a bound.
class LookSteps {
 public:
  std::int32_t Next() { return step_ = std::min(step_ * 2, kLongestLogLookStepMs); }

 private:
  std::int32_t step_ = kFirstLogLookStepMs / 2;
};

constexpr std::string_view kDurationNotKnown = "N/A";

// The log file itself is created before the encoder runs, so the encoder has started once it
// has written anything into it. The size comes from an open of the file rather than a directory
// search, which may lag behind a file that another process is still writing.
bool EncoderHasWritten(const EngineContext& context) { return WrittenSize(context.LogPath()) > 0; }

enum class StartOutcome { Written, NeverWrote, BatchEnding };

StartOutcome WaitForEncoderOutput(EngineContext& context, const EncoderRunning& encoder_running) {
  const std::uint32_t start = TickCount();
  LookSteps steps;
  for (;;) {
    // Asked before looking, so an encoder that wrote and then ended counts as having written.
    const bool ended = !encoder_running();
    if (EncoderHasWritten(context)) return StartOutcome::Written;
    if (ended) return StartOutcome::NeverWrote;
    if (context.BatchIsEnding()) return StartOutcome::BatchEnding;
    const std::uint32_t elapsed_ms = TickCount() - start;
    if (elapsed_ms / 1000.0 >= context.config.encoder_start_bound_seconds) {
      return StartOutcome::NeverWrote;
    }
    context.WaitForWindowOrEncoder(steps.Next());
  }
}

// What the watch judges: the whole log once the encoder has ended, else only what will read the
// same in the finished log, so that how far the encoder has got at a look decides nothing.
std::string JudgedLog(const std::string& log, bool encoder_ended) {
  return encoder_ended ? log : std::string(SettledLog(log));
}

// Described once the duration line is whole: the encoder writes its parts one by one.
bool LogDescribesInput(const std::string& log) { return InputDurationText(log).has_value(); }

// The log is read again only when it has grown, and then at once. Returns the log as judged once
// it describes the input or shows a failure, or once the encoder has ended without either (the
// duration step then judges the finished log); nullopt when the batch is ending.
std::optional<std::string> WaitForInputDescription(EngineContext& context,
                                                   const EncoderRunning& encoder_running) {
  std::int64_t size_read = -1;
  LookSteps steps;
  for (;;) {
    // Asked before reading, so that an ended encoder's log is read whole.
    const bool ended = !encoder_running();
    const std::int64_t size = WrittenSize(context.LogPath());
    if (size != size_read || ended) {
      size_read = size;
      std::string log = JudgedLog(ReadFileText(context.LogPath()), ended);
      if (ended || LogDescribesInput(log) || !FindEncoderFailure(log).empty()) return log;
    }
    if (context.BatchIsEnding()) return std::nullopt;
    context.WaitForWindowOrEncoder(steps.Next());
  }
}

// The engine's own refusal of an input it cannot follow: nothing the encoder makes of it is
// wanted, so it is ended at once.
void Refuse(EngineContext& context, const std::string& reason,
            const std::function<void()>& end_encoder) {
  context.RecordFailure(reason);
  context.encoder_given_up = true;
  if (end_encoder) end_encoder();
}

void GiveUp(EngineContext& context, const std::string& failure,
            const std::function<void()>& end_encoder) {
  context.RecordFailure(failure);
  if (end_encoder) end_encoder();
}

// "N/A" wins over a failure phrase, a failure phrase over a readable duration. Without a
// duration line (an encoder that ended, or stopped, before describing its input) the log's
// failure, such as a source it may not read, is still what the row shows.
void ReadDuration(EngineContext& context, const std::string& log,
                  const std::function<void()>& end_encoder) {
  context.state.DurationText = CutAtFirstDot(InputDurationText(log).value_or(std::string()));
  const std::string& duration = context.state.DurationText;
  if (duration == kDurationNotKnown) return Refuse(context, kDurationUnknown, end_encoder);
  if (const std::string failure = FindEncoderFailure(log); !failure.empty()) {
    return GiveUp(context, failure, end_encoder);
  }
  if (duration.empty()) return Refuse(context, kDurationEmpty, end_encoder);
  int seconds = 0;
  try {
    seconds = ClockToSeconds(duration);
  } catch (const InvalidClockText&) {
    return Refuse(context, kDurationUnknown, end_encoder);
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
      context.encoder_given_up = true;
      return;
    case StartOutcome::Written:
      break;
  }
  if (!context.state.EncoderError.empty()) return;
  const std::optional<std::string> log = WaitForInputDescription(context, encoder_running);
  if (log) ReadDuration(context, *log, end_encoder);
}

}  // namespace skellivar
