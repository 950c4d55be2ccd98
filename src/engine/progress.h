// Following the encoded media time in the encoder's log.
#pragma once

#include <vector>

#include "engine/row_context.h"

namespace skellivar {

// One row of a batch as the batch's progress bar counts it: its own progress (a max of 0 while
// its log has not told its duration), whether it has ended, and the duration learnt before the
// batch started, if any (0 when none), which counts until the row's log tells its own.
struct BatchRowProgress {
  RowProgress progress;
  bool ended = false;
  int learnt_duration = 0;
};

// The bar over a batch of several rows at once: the source time converted by the ended and the
// running rows against the whole batch's, in seconds. An ended row counts whole; a row whose
// duration is not known counts at the average of the known ones (one second while none is).
RowProgress BatchBar(const std::vector<BatchRowProgress>& rows);

// Waits about a second, then moves the progress position to the newest report's media time; a
// running encoder whose log has stood still for the bound of a hung one is recorded as having
// stopped responding, which has the runner end it.
// Returns at once when Stop or a close request is set. The wait ends early when the row's
// encoder ends: the look is then left to the runner's next call, which finds the encoder ended
// and looks at the finished log at once.
void UpdateProgress(RowContext& context, ConversionRow& row);

// As UpdateProgress, for a run whose media time is not the row's progress (the join of a row
// converted in chunks copies what its chunks converted): the failure shown and a hung encoder
// are watched as there, and the position stays.
void WatchRunWithoutProgress(RowContext& context, ConversionRow& row);

// The look itself, without the wait: the newest report among the log's last lines, read afresh,
// the position moved when that report holds a clock; a failure phrase there is recorded, which
// has the runner end the encoder. The look reads the log's end, and the whole log at most once,
// when the end does not settle it.
void LookAtProgress(RowContext& context, ConversionRow& row);

}  // namespace skellivar
