#include "engine/start_watch.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/log_reading.h"
#include "engine/log_view.h"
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
bool EncoderHasWritten(const ConversionRow& row) { return WrittenSize(row.log_path) > 0; }

enum class StartOutcome { Written, NeverWrote, BatchEnding };

StartOutcome WaitForEncoderOutput(RowContext& context, const ConversionRow& row,
                                  const EncoderRunningQuery& encoder_running) {
  const std::uint32_t start = TickCount();
  LookSteps steps;
  for (;;) {
    // Asked before looking, so an encoder that wrote and then ended counts as having written.
    const bool ended = !encoder_running();
    if (EncoderHasWritten(row)) return StartOutcome::Written;
    if (ended) return StartOutcome::NeverWrote;
    if (context.BatchIsEnding()) return StartOutcome::BatchEnding;
    const std::uint32_t elapsed_ms = TickCount() - start;
    if (elapsed_ms / 1000.0 >= context.config.knobs.encoder_start_bound_seconds) {
      return StartOutcome::NeverWrote;
    }
    context.WaitForWindowOrEncoder(row, steps.Next());
  }
}

// What the watch judges: the whole log once the encoder has ended, else only what will read the
// same in the finished log, so that how far the encoder has got at a look decides nothing.
LogView JudgedLog(const std::string& log, bool encoder_ended) {
  return ViewOfLog(encoder_ended ? log : std::string(SettledLog(log)));
}

// The engine's own refusal of an input it cannot follow: nothing the encoder makes of it is
// wanted, so it is ended at once.
void Refuse(ConversionRow& row, const std::string& reason,
            const std::function<void()>& end_encoder) {
  row.RecordFailure(reason);
  row.encoder_given_up = true;
  if (end_encoder) end_encoder();
}

// The log is read again only when it has grown, and then at once. Returns the log as judged once
// it describes the input (its duration line is whole: the encoder writes its parts one by one) or
// shows a failure, or once the encoder has ended without either (the duration step then judges
// the finished log); nullopt when the batch is ending, or when the encoder has stopped responding
// (an input that never comes: a hung network share) and has been refused.
std::optional<LogView> WaitForInputDescription(RowContext& context, ConversionRow& row,
                                               const EncoderRunningQuery& encoder_running,
                                               const std::function<void()>& end_encoder) {
  std::int64_t size_read = -1;
  LookSteps steps;
  for (;;) {
    // Asked before reading, so that an ended encoder's log is read whole.
    const bool ended = !encoder_running();
    const std::int64_t size = WrittenSize(row.log_path);
    if (size != size_read || ended) {
      size_read = size;
      LogView log = JudgedLog(ReadFileText(row.log_path), ended);
      if (ended || log.duration || !log.failure.empty()) return log;
    }
    if (context.BatchIsEnding()) return std::nullopt;
    if (context.LogStoodStill(row, size)) {
      Refuse(row, kEncoderStoppedResponding, end_encoder);
      return std::nullopt;
    }
    context.WaitForWindowOrEncoder(row, steps.Next());
  }
}

void GiveUp(ConversionRow& row, const std::string& failure,
            const std::function<void()>& end_encoder) {
  row.RecordFailure(failure);
  if (end_encoder) end_encoder();
}

// "N/A" wins over a failure phrase, a failure phrase over a readable duration. Without a
// duration line (an encoder that ended, or stopped, before describing its input) the log's
// failure, such as a source it may not read, is still what the row shows.
void ReadDuration(RowContext& context, ConversionRow& row, const LogView& log,
                  const std::function<void()>& end_encoder) {
  row.duration_text = CutAtFirstDot(log.duration.value_or(std::string()));
  const std::string& duration = row.duration_text;
  if (duration == kDurationNotKnown) return Refuse(row, kDurationUnknown, end_encoder);
  if (!log.failure.empty()) return GiveUp(row, log.failure, end_encoder);
  if (duration.empty()) return Refuse(row, kDurationEmpty, end_encoder);
  int seconds = 0;
  try {
    seconds = ClockToSeconds(duration);
  } catch (const InvalidClockText&) {
    return Refuse(row, kDurationUnknown, end_encoder);
  }
  context.SetProgressMax(row, seconds);
}

}  // namespace

void WatchEncoderStart(RowContext& context, ConversionRow& row,
                       const EncoderRunningQuery& encoder_running,
                       const std::function<void()>& end_encoder) {
  switch (WaitForEncoderOutput(context, row, encoder_running)) {
    case StartOutcome::BatchEnding:
      return;
    case StartOutcome::NeverWrote:
      row.RecordFailure(kCannotStartEncoder);
      row.encoder_given_up = true;
      return;
    case StartOutcome::Written:
      break;
  }
  if (!row.failure.empty()) return;
  const std::optional<LogView> log =
      WaitForInputDescription(context, row, encoder_running, end_encoder);
  if (log) ReadDuration(context, row, *log, end_encoder);
}

}  // namespace skellivar
