// Whether a batch's outputs will fit where they go, asked as Convert is pressed: Wii users often
// convert straight onto an SD card. The outputs' size is estimated from the sources' durations
// at the preset's nominal rate, the rate the parts are cut by; ordinary films stay close to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/batch.h"
#include "engine/row_context.h"
#include "engine/source_durations.h"

namespace skellivar {

// The bytes outputs of sources of these durations (whole seconds) take at the preset's nominal
// rate.
std::int64_t EstimatedOutputSize(const std::vector<int>& seconds, int preset);

// "The converted files need about 7.2 GB, but the folder has 3.9 GB free." when `needed` exceeds
// `free_space`, nothing when it does not or the free space is not known (-1). Sizes as the queue
// shows them (SizeToText, with `decimal_separator`), to a tenth of their unit: the need rounded
// up and the free space down, so that the two figures never read as fitting.
std::optional<std::string> NoRoomWarning(std::int64_t needed, std::int64_t free_space,
                                         std::string_view decimal_separator);

// What the start of a batch found out: whether it converts, and what describing the sources
// told, by the row's place in the rows looked at.
struct BatchOutlook {
  bool convert = false;
  std::vector<SourceOutline> sources;
  // The sources' seconds alone (nullopt where none was learnt).
  std::vector<std::optional<int>> Durations() const;
};

// The most the outputs of these sources take at once while they convert with `encoders` at once:
// all of them, and the pieces of the largest row converted in chunks, which exist beside its
// output until its join has copied them. `kept_shares`, by place: the share of a row's pieces an
// interrupted run kept (kept_pieces.h), already on the disk and so only the rest still to come.
std::int64_t PeakOutputSize(const std::vector<SourceOutline>& sources, int preset, int encoders,
                            const std::vector<double>& kept_shares = {});

// As a batch starts: learns the durations of its rows (telling each one through
// RowDurationLearnt), with as many encoders describing at once as the batch will run
// (`encoders`, at least kDurationProbesAtOnce), and, when their outputs (PeakOutputSize, with
// `encoders` at once) will not fit in the free space of the output folder, asks the user through
// AskToGoOn whether to convert anyway. Does not convert when the user said No, or Stop, a close
// request or the application's end came while the durations were being learnt. An estimate that
// cannot be made keeps no one from converting.
BatchOutlook CheckRoomForOutputs(BatchCaller& caller, RowContext& context,
                                 const std::vector<int>& rows, int encoders);

}  // namespace skellivar
