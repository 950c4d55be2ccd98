#include "engine/batch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/conversion_records.h"
#include "engine/conversion_row.h"
#include "engine/encoder_args.h"
#include "engine/engine_context.h"
#include "engine/failure.h"
#include "engine/output_files.h"
#include "engine/runner.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/keep_awake.h"
#include "system/paths.h"
#include "system/power.h"
#include "system/sound.h"
#include "system/text.h"

namespace skellivar {

namespace {

// How much of the encoder's log a failed row keeps for the user to read.
constexpr std::size_t kFailedRowLogLines = 20;
// A successful conversion leaves more than this; anything smaller is a failed attempt.
constexpr std::int64_t kLargestFailedOutput = 5000;

constexpr BatchButton kQueueButtons[] = {BatchButton::AddFiles, BatchButton::Convert,
                                         BatchButton::ClearAll, BatchButton::Remove};

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unexpected error";
  }
}

RowResult ResultWithState(RowState state) { return RowResult{state, {}, {}, 0}; }

RowResult FailedResult(ConversionRow& row) {
  return RowResult{RowState::Failed, row.failure,
                   row.FinishedLog().LastLines(static_cast<int>(kFailedRowLogLines)), 0};
}

// The sizes of the files together, or -1 when there are none.
std::int64_t TotalSize(const std::vector<std::string>& files) {
  if (files.empty()) return -1;
  std::int64_t total = 0;
  for (const std::string& file : files) total += std::max<std::int64_t>(FileSizeOf(file), 0);
  return total;
}

void DeleteAll(const std::vector<std::string>& files) {
  for (const std::string& file : files) ForceDelete(file);
}

bool AnyLargerThan(const std::vector<std::string>& files, std::int64_t largest) {
  return std::any_of(files.begin(), files.end(),
                     [largest](const std::string& file) { return FileSizeOf(file) > largest; });
}

// An earlier batch's output counts as one when the history does not know its files as another
// output's: "Converted-Holiday part 1.avi" may be the whole output of "Holiday part 1.mp4".
bool EarlierOutputExists(const OutputFiles& files, const OutputHistory& history) {
  const std::vector<std::string> existing = files.Existing();
  return std::any_of(existing.begin(), existing.end(), [&](const std::string& file) {
    const std::optional<std::string> stem = history.StemOf(file);
    return !stem || *stem == files.Stem();
  });
}

// Whether keeping an output of `parts` files under this naming would replace a file that the
// history knows as another output's.
bool HeldByAnotherOutput(const OutputFiles& files, int parts, const OutputHistory& history) {
  const std::vector<std::string> names = files.Final(parts);
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    const std::optional<std::string> stem = history.StemOf(name);
    return stem && *stem != files.Stem() && FileExists(name);
  });
}

}  // namespace

struct BatchDriver::Impl {
  Impl(BatchWindow& window_in, std::function<CompletionOptions()> completion_in,
       std::function<ConversionChoices()> choices_in, EngineSeams seams_in, EngineConfig config_in)
      : window(window_in),
        completion(std::move(completion_in)),
        choices(std::move(choices_in)),
        seams(std::move(seams_in)),
        config(std::move(config_in)),
        context{state, window, config} {
    if (!seams.power_off) seams.power_off = PowerOffComputer;
    if (!seams.play_sound) seams.play_sound = PlaySoundFile;
    if (!choices) choices = [] { return ConversionChoices{}; };
  }

  BatchResult Convert();
  void RunBatch();
  void ConvertRow(int index);
  std::optional<OutputFiles> OutputFilesFor(const ConversionRow& row);
  bool NamingTaken(const OutputFiles& files, const OutputHistory& history) const;
  std::vector<std::string> KeepOutput(ConversionRow& row, const std::vector<std::string>& written);
  void RunRow(ConversionRow& row);
  void RunInParts(ConversionRow& row, int preset, int part_seconds);
  static bool RunLeftAConvertedOutput(EngineContext& context, ConversionRow& row);
  std::int64_t LargestPart() const;
  void SettleRowResult(ConversionRow& row);
  void FinishBatch();
  void SetQueueButtons(bool enabled);

  BatchWindow& window;
  std::function<CompletionOptions()> completion;
  std::function<ConversionChoices()> choices;
  EngineSeams seams;
  EngineConfig config;
  ConversionState state;
  EngineContext context;
  // The files this batch's outputs have left so far: a later row never replaces one of them.
  std::vector<std::string> produced_outputs;
  // What becomes of an output an earlier batch left, as the user chose when this batch started.
  ExistingOutput existing_output = ExistingOutput::Replace;
  bool running = false;
};

BatchResult BatchDriver::Impl::Convert() {
  // Stop enables Convert while the stopped batch is still ending inside its message processing.
  if (running) return BatchResult::AlreadyRunning;
  running = true;
  struct RunningFlag {
    bool& flag;
    ~RunningFlag() { flag = false; }
  } running_flag{running};

  if (window.RowCount() <= 0) {
    window.ShowMessage(kNoFilesMessage, window.ApplicationTitle());
    return BatchResult::NoFiles;
  }
  if (!DirectoryExists(window.OutputFolderText())) {
    window.ShowMessage(kNoDestinationMessage, window.ApplicationTitle());
    return BatchResult::NoDestination;
  }
  // Two copies would share the one log and end each other's encoders.
  std::optional<BatchLock> lock = BatchLock::TryAcquire(context.LockPath());
  if (!lock) {
    window.ShowMessage(kOtherCopyMessage, window.ApplicationTitle());
    return BatchResult::OtherCopyConverting;
  }
  const KeepAwake keep_awake;
  // A state folder that cannot be used fails each row that needs it, with its reason.
  std::optional<BatchLock> own_records;
  try {
    const std::string state_folder = StateFolderOf(config);
    own_records = HoldRowRecords(state_folder);
    CleanUpInterruptedRows(state_folder);
  } catch (...) {
  }
  RunBatch();
  return BatchResult::Finished;
}

void BatchDriver::Impl::RunBatch() {
  SetQueueButtons(false);
  window.SetButtonEnabled(BatchButton::Stop, true);
  // The buttons come back however the batch ends.
  struct ButtonsRestorer {
    Impl& impl;
    ~ButtonsRestorer() {
      try {
        impl.SetQueueButtons(true);
        impl.window.SetButtonEnabled(BatchButton::Stop, false);
      } catch (...) {
        // Nothing left to tell the user with: the window itself is failing.
      }
    }
  } buttons_restorer{*this};

  state.stop_requested = false;
  state.close_requested = false;
  produced_outputs.clear();
  existing_output = choices().existing_output;
  const int rows = window.RowCount();
  for (int row = 0; row < rows; ++row) {
    if (state.close_requested || state.stop_requested) break;
    ConvertRow(row);
  }
  FinishBatch();
}

void BatchDriver::Impl::ConvertRow(int index) {
  ConversionRow row;
  row.index = index;
  row.log_path = context.DefaultLogPath();
  try {
    context.SetRowResult(row, ResultWithState(RowState::Converting));
    context.StartRun(row);
    row.source = window.RowSourcePath(index);
    if (!FileExists(row.source) && !DirectoryExists(row.source)) {
      row.RecordFailure(kCannotFindFile);
    }
    // A pipe or a device would keep the encoder waiting for input that may never come.
    if (!IsRegularFile(row.source)) row.RecordFailure(kNotAFile);
    row.output = OutputFilesFor(row);
    if (row.output) RunRow(row);
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
  }
  try {
    SettleRowResult(row);
    context.SetProgressPosition(row, 0);
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
    try {
      context.SetRowResult(row, FailedResult(row));
    } catch (...) {
      // The window cannot show it either; the batch goes on.
    }
  }
}

// The batch's own outputs are never replaced; an earlier batch's are when the user keeps both.
bool BatchDriver::Impl::NamingTaken(const OutputFiles& files, const OutputHistory& history) const {
  const bool made_by_batch =
      std::any_of(produced_outputs.begin(), produced_outputs.end(),
                  [&files](const std::string& path) { return files.Names(path); });
  return made_by_batch ||
         (existing_output == ExistingOutput::KeepBoth && EarlierOutputExists(files, history));
}

// None when the row is skipped: its output exists and the user keeps such outputs as they are.
std::optional<OutputFiles> BatchDriver::Impl::OutputFilesFor(const ConversionRow& row) {
  const std::string folder = window.OutputFolderText();
  const OutputHistory history = OutputHistory::Load(StateFolderOf(config), folder);
  OutputFiles files = FreeOutputFiles(
      folder, FileNameWithoutExt(row.source),
      [&](const OutputFiles& naming) { return NamingTaken(naming, history); }, RowToken(row.index));
  // A row that cannot convert shows why, whatever exists.
  if (existing_output == ExistingOutput::Skip && row.failure.empty() &&
      EarlierOutputExists(files, history)) {
    return std::nullopt;
  }
  return files;
}

// The output goes out in parts that a FAT card holds; one that fits in the first part is given
// the plain name afterwards. Whether it fits is known only at the end: the duration the log
// tells may be missing or wrong, and the picture decides the size as much as the length does.
// Parts cut for the preset's own rate fit any film; a picture detailed enough to outgrow one
// is rare, and is then converted again, whole, in parts short enough for any picture. The
// progress bar starts over for that run.
void BatchDriver::Impl::RunRow(ConversionRow& row) {
  if (!row.failure.empty()) return;
  const int preset = window.PresetIndex();
  RunInParts(row, preset, config.part_seconds > 0 ? config.part_seconds : PartSeconds(preset));
  if (!AnyLargerThan(row.output->Written(), LargestPart()) ||
      !RunLeftAConvertedOutput(context, row)) {
    return;
  }
  context.StartRun(row);
  RunInParts(row, preset,
             config.worst_case_part_seconds > 0 ? config.worst_case_part_seconds
                                                : WorstCasePartSeconds(preset));
}

// The encoder writes under the row's temporary names, in the output folder so that the final
// names are a rename away; an earlier output stays as it is until the row keeps its own.
void BatchDriver::Impl::RunInParts(ConversionRow& row, int preset, int part_seconds) {
  const OutputFiles& output = *row.output;
  // Better told now than after the whole conversion.
  if (!FitsAsFilePath(output.Plain())) {
    row.RecordFailure(kOutputNameTooLong);
    return;
  }
  ChildProcess::Launch launch;
  launch.executable = context.EncoderFolder() + kEncoderFileName;
  launch.arguments =
      PartedEncoderArgumentList(preset, row.source, output.Temporary().PartPattern(), part_seconds);
  launch.working_folder = output.Folder();
  launch.log_path = row.log_path;
  row_record::Begin(StateFolderOf(config), row.source, output);
  row.encoder_writes_output = true;
  // The first run's, when the row converts again in shorter parts.
  DeleteAll(output.Written());
  RunEncoder(context, row, launch, SupervisionStepsFor(context, row));
}

// As the row's judging sees it, once the run has ended.
bool BatchDriver::Impl::RunLeftAConvertedOutput(EngineContext& context, ConversionRow& row) {
  return row.failure.empty() && !context.StopOrCloseRequested() && !row.OutputUnfinished() &&
         row.FinishedLog().failure.empty();
}

std::int64_t BatchDriver::Impl::LargestPart() const {
  return config.largest_part > 0 ? config.largest_part : kLargestCardFile;
}

// A cut-short AVI has no index and does not play: named "Converted-…" it would be taken for a
// good file. Only what this row's encoder wrote is judged and, when it is not kept, deleted: an
// earlier batch's output stays until a kept one replaces it.
void BatchDriver::Impl::SettleRowResult(ConversionRow& row) {
  if (!row.output && row.failure.empty()) {
    context.SetRowResult(row, ResultWithState(RowState::Skipped));
    return;
  }
  struct RecordEnder {
    Impl& impl;
    ConversionRow& row;
    ~RecordEnder() {
      if (!row.encoder_writes_output) return;
      try {
        row_record::End(StateFolderOf(impl.config), *row.output);
      } catch (...) {
        // Left behind, it is cleared when the next batch starts.
      }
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
    context.SetRowResult(row, ResultWithState(RowState::Stopped));
    return;
  }
  if (row.failure.empty()) row.RecordFailure(row.FinishedLog().failure);
  if (!files.empty()) files = KeepOutput(row, files);
  produced_outputs.insert(produced_outputs.end(), files.begin(), files.end());
  if (!row.failure.empty()) {
    context.SetRowResult(row, FailedResult(row));
    return;
  }
  RowResult converted = ResultWithState(RowState::Converted);
  converted.parts = static_cast<int>(files.size());
  context.SetRowResult(row, converted);
}

// Gives the written files their final names, replacing the earlier output of those names, then
// deletes what the history knows as that output's other files. Returns the files kept.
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
  row_record::AddFinalNames(state_folder, *row.output, finals);
  std::vector<std::string> kept;
  for (std::size_t part = 0; part < written.size(); ++part) {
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

// A refused power-off or a sound that cannot play is not reported.
void BatchDriver::Impl::FinishBatch() {
  try {
    if (completion().power_off) seams.power_off(kPowerOffFlags);
  } catch (...) {
  }
  try {
    if (completion().play_sound) {
      const std::string sound =
          context.AppFolder() + "sound" + kPathDelimiter + "music-box-big-daddy.wav";
      if (FileExists(sound)) seams.play_sound(sound);
    }
  } catch (...) {
  }
}

void BatchDriver::Impl::SetQueueButtons(bool enabled) {
  for (BatchButton button : kQueueButtons) window.SetButtonEnabled(button, enabled);
}

void BatchWindow::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  WaitPumpingFor(milliseconds, object, [this] { ProcessMessages(); });
}

BatchDriver::BatchDriver(BatchWindow& window, std::function<CompletionOptions()> completion,
                         std::function<ConversionChoices()> choices, EngineSeams seams,
                         EngineConfig config)
    : impl_(std::make_unique<Impl>(window, std::move(completion), std::move(choices),
                                   std::move(seams), std::move(config))) {}

BatchDriver::~BatchDriver() = default;

BatchResult BatchDriver::Convert() { return impl_->Convert(); }

void BatchDriver::RequestStop() {
  impl_->state.stop_requested = true;
  impl_->window.SetButtonEnabled(BatchButton::AddFiles, true);
  impl_->window.SetButtonEnabled(BatchButton::Convert, true);
  impl_->window.SetButtonEnabled(BatchButton::Stop, false);
}

void BatchDriver::RequestClose() { impl_->state.close_requested = true; }

bool BatchDriver::Running() const { return impl_->running; }

ConversionState& BatchDriver::State() { return impl_->state; }

}  // namespace skellivar
