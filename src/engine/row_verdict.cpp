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

}  // namespace

namespace batch_detail {

// Its output exists, and the user keeps such outputs as they are.
bool Skipped(const ConversionRow& row) { return !row.output && row.failure.empty(); }

RowResult ResultWithState(RowState state) { return RowResult{state, {}, {}, 0}; }

RowResult FailedResult(ConversionRow& row) {
  return RowResult{RowState::Failed, row.failure,
                   row.FinishedLog().LastLines(static_cast<int>(kFailedRowLogLines)), 0};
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
using batch_detail::HeldByAnotherOutput;
using batch_detail::IgnoringErrors;
using batch_detail::ResultWithState;
using batch_detail::Skipped;

// As the row's judging sees it, once the run has ended.
bool BatchDriver::Impl::RunLeftAConvertedOutput(EngineContext& context, ConversionRow& row) {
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
  struct RecordEnder {
    Impl& impl;
    ConversionRow& row;
    ~RecordEnder() {
      if (!row.encoder_writes_output) return;
      // A record left behind is cleared when the next batch starts.
      IgnoringErrors([this] { row_record::End(StateFolderOf(impl.config), *row.output); });
    }
  } record_ender{*this, row};
  std::vector<std::string> files = row.output ? row.output->Written() : std::vector<std::string>{};
  const auto discard = [&files] {
    DeleteAll(files);
    files.clear();
  };
  if (row.OutputUnfinished() || TotalSize(files) <= kLargestFailedOutput) {
    discard();
    row.RecordFailure(kCannotConvert);
  }
  // Only when even parts short enough for any picture outgrew a card: the files are no use.
  if (AnyLargerThan(files, LargestPart())) {
    discard();
    row.RecordFailure(kTooLargeForCard);
  }
  // A close request ends the encoder as Stop does; its cut-short output must not pass for a
  // converted file.
  if (state.stop_requested || row.encoder_cut_short) {
    discard();
    SetRowResult(row, ResultWithState(RowState::Stopped));
    return;
  }
  if (row.failure.empty()) row.RecordFailure(row.FinishedLog().failure);
  // A failed row's output is kept only as a whole film: a cut-short one under the final name
  // would pass for the converted source.
  if (!row.failure.empty() && !ShowsWholeOutput(row.FinishedLog())) discard();
  if (!files.empty()) files = KeepOutput(row, files);
  produced_outputs.insert(produced_outputs.end(), files.begin(), files.end());
  if (!row.failure.empty()) {
    SetRowResult(row, FailedResult(row));
    return;
  }
  RowResult converted = ResultWithState(RowState::Converted);
  converted.parts = static_cast<int>(files.size());
  SetRowResult(row, converted);
}

// Gives the written files their final names, replacing the earlier output of those names, then
// deletes what the history knows as that output's other files. A failed row's output replaces
// nothing: with an earlier output in its way it is deleted. Returns the files kept.
std::vector<std::string> BatchDriver::Impl::KeepOutput(ConversionRow& row,
                                                       const std::vector<std::string>& written) {
  const int parts = static_cast<int>(written.size());
  const std::string state_folder = StateFolderOf(config);
  OutputHistory history = OutputHistory::Load(state_folder, row.output->Folder());
  if (HeldByAnotherOutput(*row.output, parts, history)) {
    row.output = FreeOutputFiles(
        row.output->Folder(), FileNameWithoutExt(row.source),
        [&](const OutputFiles& naming) {
          return NamingTaken(naming, history) || HeldByAnotherOutput(naming, parts, history);
        },
        row.output->Temporary().Token());
  }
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
  std::vector<std::string> stale = history.FilesOf(*row.output);
  std::erase_if(stale, [&finals](const std::string& file) {
    return std::any_of(finals.begin(), finals.end(),
                       [&file](const std::string& name) { return SameFilePath(file, name); });
  });
  std::vector<std::string> kept;
  for (std::size_t part = 0; part < written.size(); ++part) {
    row_record::AddFinalName(state_folder, *row.output, written[part], finals[part]);
    if (!RenameReplacing(written[part], finals[part])) {
      DeleteAll({written.begin() + static_cast<std::ptrdiff_t>(part), written.end()});
      row.RecordFailure(kCannotConvert);
      break;
    }
    kept.push_back(finals[part]);
  }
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
