#include "engine/progress.h"

#include <algorithm>
#include <string>

#include "system/files.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {

namespace {

constexpr std::int32_t kLookPauseMs = 1000;
// The log keeps every report since the start; the newest stands among the last lines.
constexpr int kLinesExamined = 3;

// Where a line of the whole text begins: after an LF, or after a CR that no LF follows (a CR LF
// pair is one break). Npos when no line begins at or after `from`.
std::size_t LineStartFrom(std::string_view text, std::size_t from) {
  for (std::size_t at = std::max<std::size_t>(from, 1); at < text.size(); ++at) {
    if (text[at - 1] == '\n' || (text[at - 1] == '\r' && text[at] != '\n')) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string NewestLines(std::string_view log, int count, std::size_t first_tail) {
  for (std::size_t tail = std::max<std::size_t>(first_tail, 1); tail < log.size(); tail *= 4) {
    const std::size_t start = LineStartFrom(log, log.size() - tail);
    if (start == std::string_view::npos) continue;
    // From a line start on, the tail splits into the same lines as the whole log does there.
    std::string lines = LastLines(log.substr(start), count);
    if (std::count(lines.begin(), lines.end(), '\n') >= count) return lines;
  }
  return LastLines(log, count);
}

void UpdateProgress(EngineContext& context) {
  if (context.StopOrCloseRequested()) return;
  WaitPumping(kLookPauseMs, context.Pump());
  LookAtProgress(context);
}

void LookAtProgress(EngineContext& context) {
  const std::string newest = NewestLines(ReadFileText(context.LogPath()), kLinesExamined);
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
