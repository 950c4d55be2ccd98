#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch_driver_impl.h"
#include "engine/conversion_records.h"
#include "engine/failure.h"
#include "engine/log_reading.h"
#include "engine/log_view.h"
#include "engine/output_files.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

// How much of the encoder's log a failed row keeps for the user to read.
constexpr std::size_t kFailedRowLogLines = 20;
// A successful conversion leaves more than this; anything smaller is a failed attempt.
constexpr std::int64_t kLargestFailedOutput = 5000;

// The encoder's furthest report may stand a frame or a sound packet short of the input's end; an
// output that ends further short than this was cut short.
constexpr std::int64_t kLargestWholeOutputShortfallMs = 1000;

// Whether the log shows the encoder got to the end of its input. Neither time known, it did not.
bool ShowsWholeOutput(const LogView& log) {
  const std::optional<std::int64_t> duration =
      log.duration ? ClockMilliseconds(*log.duration) : std::nullopt;
  return duration && log.encoded_ms &&
         *duration - *log.encoded_ms <= kLargestWholeOutputShortfallMs;
}

// The sizes of the files together, or -1 when there are none.
std::int64_t TotalSize(const std::vector<std::string>& files) {
  if (files.empty()) return -1;
  std::int64_t total = 0;
  for (const std::string& file : files) total += std::max<std::int64_t>(FileSizeOf(file), 0);
  return total;
}

RowResult ConvertedResult(const std::vector<std::string>& kept) {
  RowResult converted{RowState::Converted, {}, {}, 0};
  converted.parts = static_cast<int>(kept.size());
  converted.outputs = kept;
  return converted;
}

// Ends the row's record of its files under way, however its judging is left.
struct RowRecordEnder {
  const EngineConfig& config;
  ConversionRow& row;
  ~RowRecordEnder() {
    if (!row.encoder_writes_output) return;
    // A record left behind is cleared when the next batch starts.
    batch_detail::IgnoringErrors([this] { row_record::End(StateFolderOf(config), *row.output); });
  }
};

// The files the history knows as this output's, other than the final names it now takes.
std::vector<std::string> OtherFilesOf(const OutputHistory& history, const OutputFiles& output,
                                      const std::vector<std::string>& finals) {
  std::vector<std::string> others = history.FilesOf(output);
  std::erase_if(others, [&finals](const std::string& file) {
    return std::any_of(finals.begin(), finals.end(),
                       [&file](const std::string& name) { return SameFilePath(file, name); });
  });
  return others;
}

// Renames each written part to its final name, noted in the row's record first. A rename that
// fails deletes the parts not renamed yet and fails the row. Returns the final names kept.
std::vector<std::string> RenameToFinals(ConversionRow& row, const std::string& state_folder,
                                        const std::vector<std::string>& written,
                                        const std::vector<std::string>& finals) {
  std::vector<std::string> kept;
  for (std::size_t part = 0; part < written.size(); ++part) {
    row_record::AddFinalName(state_folder, *row.output, written[part], finals[part]);
    if (!RenameReplacing(written[part], finals[part])) {
      batch_detail::DeleteAll({written.begin() + static_cast<std::ptrdiff_t>(part), written.end()});
      row.RecordFailure(kCannotConvert);
      break;
    }
    kept.push_back(finals[part]);
  }
  return kept;
}

}  // namespace

namespace batch_detail {

// Its output exists, and the user keeps such outputs as they are.
bool Skipped(const ConversionRow& row) { return !row.output && row.failure.empty(); }

RowResult ResultWithState(RowState state) { return RowResult{state, {}, {}, 0}; }

RowResult FailedResult(ConversionRow& row) {
  RowResult result{RowState::Failed, row.failure,
                   row.FinishedLog().LastLines(static_cast<int>(kFailedRowLogLines)), 0};
  result.log_path = row.log_path;
  return result;
}

void DeleteAll(const std::vector<std::string>& files) {
  for (const std::string& file : files) ForceDelete(file);
}

bool AnyLargerThan(const std::vector<std::string>& files, std::int64_t largest) {
  return std::any_of(files.begin(), files.end(),
                     [largest](const std::string& file) { return FileSizeOf(file) > largest; });
}

}  // namespace batch_detail

using batch_detail::AnyLargerThan;
using batch_detail::DeleteAll;
using batch_detail::EarlierOutputExists;
using batch_detail::FailedResult;
using batch_detail::ResultWithState;
using batch_detail::Skipped;

// As the row's judging sees it, once the run has ended.
bool BatchDriver::Impl::RunLeftAConvertedOutput(RowContext& context, ConversionRow& row) {
  return row.failure.empty() && !context.StopOrCloseRequested() && !row.OutputUnfinished() &&
         row.FinishedLog().failure.empty();
}

// A cut-short AVI has no index and does not play: named "Converted-…" it would be taken for a
// good file. Only what this row's encoder wrote is judged and, when it is not kept, deleted: an
// earlier batch's output stays until a kept one replaces it.
void BatchDriver::Impl::SettleRowResult(ConversionRow& row) {
  if (Skipped(row)) {
    SetRowResult(row, ResultWithState(RowState::Skipped));
    return;
  }
  const RowRecordEnder record_ender{config, row};
  std::vector<std::string> files = UsableOutput(row);
  const auto discard = [&files] {
    DeleteAll(files);
    files.clear();
  };
  // A close request ends the encoder as Stop does; its cut-short output must not pass for a
  // converted file.
  if (state.stop_requested || row.encoder_cut_short) {
    discard();
    SetRowResult(row, ResultWithState(RowState::Stopped));
    return;
  }
  if (row.failure.empty()) row.RecordFailure(row.FinishedLog().failure);
  // A failed row keeps only a whole film: a cut-short one would pass for the converted source.
  if (!row.failure.empty() && !ShowsWholeOutput(row.FinishedLog())) discard();
  if (!files.empty()) files = KeepOutput(row, files);
  produced_outputs.insert(produced_outputs.end(), files.begin(), files.end());
  SetRowResult(row, row.failure.empty() ? ConvertedResult(files) : FailedResult(row));
}

// What the encoder wrote, unless it is no use: an unfinished or tiny output fails the row, and
// so do parts that outgrew a card although they were short enough for any picture.
std::vector<std::string> BatchDriver::Impl::UsableOutput(ConversionRow& row) const {
  std::vector<std::string> files = row.output ? row.output->Written() : std::vector<std::string>{};
  if (row.OutputUnfinished() || TotalSize(files) <= kLargestFailedOutput) {
    DeleteAll(files);
    files.clear();
    row.RecordFailure(kCannotConvert);
  }
  if (AnyLargerThan(files, LargestPart())) {
    DeleteAll(files);
    files.clear();
    row.RecordFailure(kTooLargeForCard);
  }
  return files;
}

// Gives the written files their final names, replacing the earlier output of those names, then
// deletes what the history knows as that output's other files. A failed row's output replaces
// nothing: with an earlier output in its way it is deleted. Returns the files kept.
std::vector<std::string> BatchDriver::Impl::KeepOutput(ConversionRow& row,
                                                       const std::vector<std::string>& written) {
  const int parts = static_cast<int>(written.size());
  const std::string state_folder = StateFolderOf(config);
  OutputHistory history = OutputHistory::Load(state_folder, row.output->Folder());
  AvoidAnotherOutputsNames(row, parts, history);
  if (!row.failure.empty() && EarlierOutputExists(*row.output, history)) {
    DeleteAll(written);
    return {};
  }
  const std::vector<std::string> finals = row.output->Final(parts);
  if (!std::all_of(finals.begin(), finals.end(), FitsAsFilePath)) {
    DeleteAll(written);
    row.RecordFailure(kOutputNameTooLong);
    return {};
  }
  const std::vector<std::string> stale = OtherFilesOf(history, *row.output, finals);
  const std::vector<std::string> kept = RenameToFinals(row, state_folder, written, finals);
  if (kept.size() == finals.size()) DeleteAll(stale);
  history.Record(*row.output, kept, row.source);
  history.Save();
  return kept;
}

void BatchDriver::Impl::SetRowResult(ConversionRow& row, const RowResult& result) {
  row.result = result;
  caller.ShowRowResult(row.index, result);
}

}  // namespace skellivar
