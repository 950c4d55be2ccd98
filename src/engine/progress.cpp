#include "engine/progress.h"

#include <string>
#include <string_view>

#include "engine/failure.h"
#include "engine/log_reading.h"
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

std::size_t LinesIn(std::string_view last_lines) {
  std::size_t lines = 0;
  for (std::size_t at = last_lines.find("\r\n"); at != std::string_view::npos;
       at = last_lines.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

bool IsWholeLog(const std::string& tail) {
  return static_cast<std::int64_t>(tail.size()) < kTailBytes;
}

// The last lines as LastLines gives them for the whole log, from the log's end alone where that
// holds them whole: when one more line stands before them in it, whole or cut.
std::string NewestLines(const std::string& tail, const std::string& log_path) {
  if (IsWholeLog(tail)) return LastLines(tail, kLinesExamined);
  if (LinesIn(LastLines(tail, kLinesExamined + 1)) > kLinesExamined) {
    return LastLines(tail, kLinesExamined);
  }
  return LastLines(ReadFileText(log_path), kLinesExamined);
}

void ShowMediaTime(EngineContext& context, const std::string& newest) {
  const std::string media_time = CutAtFirstDot(TextBetween(newest, "time=", " bitrate="));
  if (media_time.empty()) return;
  try {
    context.window.SetProgressPosition(ClockToSeconds(media_time));
  } catch (const InvalidClockText&) {
    // "time=N/A", or a report cut short while the encoder writes it: the next look will do.
  }
}

// An encoder may tell a failure after it has described its input and then go on, or hang: the
// failure is recorded here, and the runner ends it. Only the whole log tells an echoed name or a
// description's line from the encoder's own message, so it is read when the end shows a phrase.
void RecordFailureShown(EngineContext& context, const std::string& tail) {
  if (!context.state.EncoderError.empty() || !HoldsFailurePhrase(tail)) return;
  context.RecordFailure(FindEncoderFailure(SettledLog(ReadFileText(context.LogPath()))));
}

}  // namespace

void UpdateProgress(EngineContext& context) {
  if (context.StopOrCloseRequested()) return;
  if (context.EncoderRunning() && context.WaitWhileEncoderRuns(kLookPauseMs)) return;
  if (context.StopOrCloseRequested()) return;
  LookAtProgress(context);
}

void LookAtProgress(EngineContext& context) {
  const std::string tail = ReadFileTail(context.LogPath(), kTailBytes);
  ShowMediaTime(context, NewestLines(tail, context.LogPath()));
  RecordFailureShown(context, tail);
}

}  // namespace skellivar
