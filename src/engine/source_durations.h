// The sources' durations learnt before a batch converts them: the encoder describes each source
// given alone, with no output (it writes the description, then ends with a failure status since
// there is nothing to write), a few at a time, each bounded, on the window thread with the
// window kept alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/row_context.h"

namespace skellivar {

// Describing a source takes the encoder a fraction of a second (0.1 to 0.25 s on a busy machine),
// nearly all of it the encoder's own start; no row starts before every source is described, so
// a batch describes as many at once as it will run encoders, and at least this many.
inline constexpr int kDurationProbesAtOnce = 4;
// A source that takes longer than this to describe (a slow network share, a file the encoder
// searches through) is left unknown rather than holding up the batch's start.
inline constexpr std::int32_t kDurationProbeBoundMs = 5000;

// A long queue is described for this long at most: the sources not reached by then stay unknown,
// and the batch starts.
inline constexpr std::int32_t kDurationProbingBudgetMs = 10000;

// What describing a source told: its whole seconds (nullopt when not learnt) and the encoder's
// description of it, its container and streams, as EncoderLogReading gives it (empty when not
// learnt): what its chunks depend on.
struct SourceOutline {
  std::optional<int> seconds;
  std::string description;
  bool operator==(const SourceOutline&) const = default;
};

// Told each duration as it is learnt: the source's place in the list, whole seconds.
using DurationLearnt = std::function<void(std::size_t place, int seconds)>;

// The whole seconds of each source's duration, as the encoder of `context` describes it (the
// fraction cut, as the progress bar counts); nullopt for a source that is no regular file, that
// the encoder does not describe with a readable duration, or whose description outlasts the
// bound (context.config.knobs.duration_probe_bound_ms, else kDurationProbeBoundMs): that encoder is
// ended through its own handle. Up to `at_once` encoders describe at once (at least
// kDurationProbesAtOnce): the batch passes the encoders it will run. They run in
// `working_folder` and write their logs beside the batch's log, removed once read. Stop, a close
// request or the application's end ends the encoders still running and returns what was learnt so
// far. No further source is started once kDurationProbingBudgetMs have passed.
std::vector<SourceOutline> LearnSourceDurations(RowContext& context,
                                                const std::vector<std::string>& sources,
                                                const std::string& working_folder,
                                                const DurationLearnt& learnt,
                                                int at_once = kDurationProbesAtOnce);

}  // namespace skellivar
