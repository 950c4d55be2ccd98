/*
 * Estimates the disk space a batch's outputs need and has the user asked when the folder offers
 * less. CheckRoomForOutputs learns the sources' durations, PeakOutputSize turns them into bytes
 * and NoRoomWarning compares these with the free space. The result is BatchOutlook::convert, which
 * stays false unless the end of CheckRoomForOutputs is reached. Sources, kept shares and rows are
 * matched by their place in their vectors.
 */
#include "engine/output_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_records.h"
#include "engine/encoder_args.h"
#include "engine/kept_pieces.h"
#include "engine/row_pieces.h"
#include "engine/source_durations.h"
#include "system/files.h"
#include "system/regional.h"
#include "system/text.h"

namespace skellivar {

namespace {

// SizeToText's unit for the size: the largest one the size exceeds.
std::int64_t UnitOf(std::int64_t bytes) {
  for (const std::int64_t unit :
       {std::int64_t{1} << 30, std::int64_t{1} << 20, std::int64_t{1024}}) {
    if (bytes > unit) return unit;
  }
  return 1;
}

enum class Rounding { Up, Down };

// The size moved to a whole tenth of its unit, plus a byte: SizeToText then writes that tenth
// ("7.2 GB") and stays in the unit even at a whole number of them ("1 GB", not "1024 MB").
std::int64_t ToTenthOfUnit(std::int64_t bytes, Rounding rounding) {
  const std::int64_t unit = UnitOf(bytes);
  if (unit == 1) return bytes;
  // The remainder is taken before multiplying by 10, so that even a huge size cannot overflow.
  const std::int64_t rest_tenths = bytes % unit * 10;
  std::int64_t tenths = bytes / unit * 10 + rest_tenths / unit;
  if (rounding == Rounding::Up && rest_tenths % unit != 0) ++tenths;
  // 1600 bytes have the unit 1024 and 15 whole tenths with a rest. Up makes that 16 tenths, 1024 +
  // 614 + 1 = 1639 bytes; Down keeps 15, 1024 + 512 + 1 = 1537. The added byte also makes up for
  // the fraction the last division drops (614.4 to 614).
  return tenths / 10 * unit + tenths % 10 * unit / 10 + 1;
}

}  // namespace

std::int64_t EstimatedOutputSize(const std::vector<int>& seconds, int preset) {
  std::int64_t total_seconds = 0;
  for (int each : seconds) total_seconds += each;
  return total_seconds * NominalBytesPerSecond(preset);
}

std::optional<std::string> NoRoomWarning(std::int64_t needed, std::int64_t free_space,
                                         std::string_view decimal_separator) {
  if (free_space < 0 || needed <= free_space) return std::nullopt;
  return "The converted files need about " +
         SizeToText(ToTenthOfUnit(needed, Rounding::Up), decimal_separator) +
         ", but the folder has " +
         SizeToText(ToTenthOfUnit(free_space, Rounding::Down), decimal_separator) + " free.";
}

std::vector<std::optional<int>> BatchOutlook::Durations() const {
  std::vector<std::optional<int>> durations;
  for (const SourceOutline& source : sources) durations.push_back(source.seconds);
  return durations;
}

std::int64_t PeakOutputSize(const std::vector<SourceOutline>& sources, int preset, int encoders,
                            const std::vector<double>& kept_shares) {
  std::vector<int> known;
  int largest_chunked = 0;
  for (std::size_t place = 0; place < sources.size(); ++place) {
    const SourceOutline& source = sources[place];
    // A source of unknown length adds nothing, so the estimate can come out too low but never
    // blocks the batch by itself.
    if (!source.seconds) continue;
    known.push_back(*source.seconds);
    if (!ChunksOf(source.seconds, source.description, encoders).empty()) {
      const double kept = place < kept_shares.size() ? kept_shares[place] : 0.0;
      // Rounded up to whole seconds: 1001 seconds with half of the pieces kept leave 501 to come.
      const int to_come = static_cast<int>(std::ceil(*source.seconds * (1.0 - kept)));
      largest_chunked = std::max(largest_chunked, to_come);
    }
  }
  // The pieces count as one more output. Sources of 3600 and 1800 seconds, both chunked with
  // nothing kept, give 3600 + 1800 + 3600 = 9000 seconds; without a chunked source this adds 0.
  known.push_back(largest_chunked);
  return EstimatedOutputSize(known, preset);
}

BatchOutlook CheckRoomForOutputs(BatchCaller& caller, RowContext& context,
                                 const std::vector<int>& rows, int encoders) {
  BatchOutlook outlook;
  // Sized ahead of the try, so that one empty outline per row remains when learning the durations
  // throws.
  outlook.sources.resize(rows.size());
  std::optional<std::string> warning;
  try {
    std::vector<std::string> sources;
    for (int row : rows) sources.push_back(caller.RowSourcePath(row));
    const std::string folder = caller.OutputFolder();
    outlook.sources = LearnSourceDurations(
        context, sources, folder,
        [&](std::size_t place, int seconds) { caller.RowDurationLearnt(rows[place], seconds); },
        encoders);
    const KeptPieces kept(StateFolderOf(context.config));
    std::vector<double> kept_shares;
    for (const std::string& source : sources) {
      kept_shares.push_back(kept.ShareKept(source).value_or(0.0));
    }
    warning =
        NoRoomWarning(PeakOutputSize(outlook.sources, caller.PresetIndex(), encoders, kept_shares),
                      FreeSpaceOf(folder), DecimalSeparator());
  } catch (...) {
    // Without an estimate the batch converts as it always has.
  }
  if (context.BatchIsEnding()) return outlook;
  // No warning, also when an exception kept it from being made, means going on without a question.
  const bool go_on = !warning || caller.AskToGoOn(*warning);
  // The box handles the window's messages too: a close request may have come meanwhile.
  outlook.convert = go_on && !context.BatchIsEnding();
  return outlook;
}

}  // namespace skellivar
