#include "engine/progress.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/failure.h"
#include "engine/log_reading.h"
#include "engine/log_view.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::int32_t kLookPauseMs = 1000;
// The log keeps every report since the start; the newest stands among the last lines.
constexpr int kLinesExamined = 3;
// A report line is about a hundred bytes: the log's end this long holds the last lines whole in
// all but odd logs, which are then read whole.
constexpr std::int64_t kTailBytes = 16 * 1024;

bool IsWholeLog(const std::string& tail) {
  return static_cast<std::int64_t>(tail.size()) < kTailBytes;
}

// What one look reads: the log's end, and the whole log only where the end does not settle the
// look, read then once for every question.
class ProgressLook {
 public:
  explicit ProgressLook(std::string log_path)
      : log_path_(std::move(log_path)), tail_(ReadFileTail(log_path_, kTailBytes)) {}

  // The last lines as LastLines gives them for the whole log, from the log's end alone where
  // that holds them whole: when one more line stands before them in it, whole or cut.
  std::vector<std::string> NewestLines() {
    if (IsWholeLog(tail_)) return LastLines(tail_, kLinesExamined);
    if (LastLines(tail_, kLinesExamined + 1).size() > static_cast<std::size_t>(kLinesExamined)) {
      return LastLines(tail_, kLinesExamined);
    }
    return LastLines(WholeLog(), kLinesExamined);
  }

  // Only the whole log tells an echoed name or a description's line from the encoder's own
  // message, so it is read when the end shows a phrase.
  std::string FailureShown() {
    if (!HoldsFailurePhrase(tail_)) return {};
    return ViewOfLog(std::string(SettledLog(WholeLog()))).failure;
  }

 private:
  const std::string& WholeLog() {
    if (!whole_) whole_ = IsWholeLog(tail_) ? tail_ : ReadFileText(log_path_);
    return *whole_;
  }

  std::string log_path_;
  std::string tail_;
  std::optional<std::string> whole_;
};

// The newest of the lines that holds a report.
std::string NewestReport(const std::vector<std::string>& lines) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->find("time=") != std::string::npos) return *line;
  }
  return {};
}

void ShowMediaTime(RowContext& context, ConversionRow& row, const std::string& newest) {
  const std::string media_time = CutAtFirstDot(TextBetween(newest, "time=", " bitrate="));
  if (media_time.empty()) return;
  try {
    context.SetProgressPosition(row, ClockToSeconds(media_time));
  } catch (const InvalidClockText&) {
    // "time=N/A", or a report cut short while the encoder writes it: the next look will do.
  }
}

}  // namespace

namespace {

// The row's duration as far as it is known: its log's, else the one learnt before; 0 for none.
int KnownDuration(const BatchRowProgress& row) {
  return row.progress.max > 0 ? row.progress.max : std::max(row.learnt_duration, 0);
}

// An encoder waiting for input that never comes (a hung network share) writes no more reports:
// it is given up on, and the runner ends it. Only a running encoder is judged so.
void GiveUpOnHungEncoder(RowContext& context, ConversionRow& row) {
  if (row.encoder == nullptr || !row.encoder->Running() || !row.failure.empty()) return;
  if (!context.LogStoodStill(row, WrittenSize(row.log_path))) return;
  row.RecordFailure(kEncoderStoppedResponding);
  row.encoder_given_up = true;
}

}  // namespace

RowProgress BatchBar(const std::vector<BatchRowProgress>& rows) {
  double known_seconds = 0;
  int known = 0;
  for (const BatchRowProgress& row : rows) {
    if (KnownDuration(row) > 0) {
      known_seconds += KnownDuration(row);
      ++known;
    }
  }
  const double average = known > 0 ? known_seconds / known : 1.0;
  double total = 0;
  double done = 0;
  for (const BatchRowProgress& row : rows) {
    const double length = KnownDuration(row) > 0 ? KnownDuration(row) : average;
    total += length;
    done +=
        row.ended ? length : std::clamp(static_cast<double>(row.progress.position), 0.0, length);
  }
  return {static_cast<int>(std::lround(total)), static_cast<int>(std::lround(done))};
}

namespace {

// Waits as UpdateProgress does; true when the look is due.
bool WaitForLook(RowContext& context, ConversionRow& row) {
  if (context.StopOrCloseRequested()) return false;
  if (RowContext::EncoderRunning(row) && context.WaitWhileEncoderRuns(row, kLookPauseMs)) {
    return false;
  }
  return !context.StopOrCloseRequested();
}

}  // namespace

void UpdateProgress(RowContext& context, ConversionRow& row) {
  if (!WaitForLook(context, row)) return;
  LookAtProgress(context, row);
  GiveUpOnHungEncoder(context, row);
}

void WatchRunWithoutProgress(RowContext& context, ConversionRow& row) {
  if (!WaitForLook(context, row)) return;
  ProgressLook look(row.log_path);
  if (row.failure.empty()) row.RecordFailure(look.FailureShown());
  GiveUpOnHungEncoder(context, row);
}

// An encoder may tell a failure after it has described its input and then go on, or hang: the
// failure is recorded here, and the runner ends it.
void LookAtProgress(RowContext& context, ConversionRow& row) {
  ProgressLook look(row.log_path);
  ShowMediaTime(context, row, NewestReport(look.NewestLines()));
  if (row.failure.empty()) row.RecordFailure(look.FailureShown());
}

}  // namespace skellivar
