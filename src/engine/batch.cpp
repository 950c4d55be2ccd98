#include "engine/batch.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/conversion_records.h"
#include "engine/conversion_row.h"
#include "engine/encoder_args.h"
#include "engine/engine_context.h"
#include "engine/failure.h"
#include "engine/files_at_once.h"
#include "engine/log_reading.h"
#include "engine/log_view.h"
#include "engine/output_estimate.h"
#include "engine/output_files.h"
#include "engine/progress.h"
#include "engine/row_worker.h"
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

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unexpected error";
  }
}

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

// Its output exists, and the user keeps such outputs as they are.
bool Skipped(const ConversionRow& row) { return !row.output && row.failure.empty(); }

RowResult ResultWithState(RowState state) { return RowResult{state, {}, {}, 0}; }

RowResult FailedResult(ConversionRow& row) {
  RowResult result{RowState::Failed, row.failure,
                   row.FinishedLog().LastLines(static_cast<int>(kFailedRowLogLines)), 0};
  result.log_path = row.log_path;
  return result;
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

// How long the window thread waits for news of its rows before it looks again whether the
// application is ending.
constexpr std::int32_t kRowNewsWaitMs = 250;

// The log of the running row in `slot`: slot 0 keeps the plain name, so that one row at a time
// writes where it always has; the others get "-2", "-3" and so on before the extension.
std::string SlotLogPath(const std::string& path, int slot) {
  if (slot == 0) return path;
  const std::size_t name = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  const std::size_t at =
      dot == std::string::npos || (name != std::string::npos && dot < name) ? path.size() : dot;
  return path.substr(0, at) + "-" + std::to_string(slot + 1) + path.substr(at);
}

// The output's name without ".avi", in lower case: names compared as loosely as any file system
// compares them.
std::string LooseStem(const OutputFiles& files) {
  std::string stem = files.Plain();
  if (stem.size() >= 4) stem.resize(stem.size() - 4);
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem;
}

// Whether one output's names could be numbered differently once the other has ended: when either
// name begins with the other ("clip" and "clip (2)", "clip" and "clip part 1").
bool NamesMayMeet(const OutputFiles& first, const OutputFiles& second) {
  const std::string a = LooseStem(first);
  const std::string b = LooseStem(second);
  return a.rfind(b, 0) == 0 || b.rfind(a, 0) == 0;
}

// A row running on its own thread, with the running row's log slot.
struct RunningRow {
  std::unique_ptr<RowOnItsThread> on_thread;
  int slot = 0;
  std::size_t place = 0;  // its place among the batch's rows
};

}  // namespace

struct BatchDriver::Impl {
  Impl(BatchCaller& caller_in, std::function<CompletionOptions()> completion_in,
       EngineSeams seams_in, EngineConfig config_in)
      : caller(caller_in),
        completion(std::move(completion_in)),
        seams(std::move(seams_in)),
        config(std::move(config_in)),
        surroundings(caller),
        caller_context{state, surroundings, config} {
    if (!seams.power_off) seams.power_off = PowerOffComputer;
    if (!seams.play_sound) seams.play_sound = PlaySoundFile;
  }

  BatchResult Convert();
  void RunBatch();
  void ConvertRow(int index);
  void StartRow(EngineContext& context, ConversionRow& row);
  void EndRow(EngineContext& context, ConversionRow& row);
  void ConvertAtOnce(const std::vector<int>& rows,
                     const std::vector<std::optional<int>>& learnt_durations, int at_once);
  bool NamedLikeARunningRow(int index, const std::vector<RunningRow>& on_threads);
  void StartOnItsThread(RowMailbox& mailbox, int index, std::size_t place,
                        std::vector<RunningRow>& on_threads);
  bool TakeNews(RowMailbox& mailbox, std::vector<RunningRow>& on_threads,
                std::vector<BatchRowProgress>& bar);
  std::optional<OutputFiles> OutputFilesFor(const ConversionRow& row);
  bool NamingTaken(const OutputFiles& files, const OutputHistory& history) const;
  std::vector<std::string> KeepOutput(ConversionRow& row, const std::vector<std::string>& written);
  void RunRow(EngineContext& context, ConversionRow& row);
  void RunInParts(EngineContext& context, ConversionRow& row, int preset, int part_seconds);
  static bool RunLeftAConvertedOutput(EngineContext& context, ConversionRow& row);
  std::int64_t LargestPart() const;
  void SettleRowResult(ConversionRow& row);
  void SetRowResult(ConversionRow& row, const RowResult& result);
  void FinishBatch();

  BatchCaller& caller;
  std::function<CompletionOptions()> completion;
  EngineSeams seams;
  EngineConfig config;
  CallerThreadRow surroundings;
  ConversionState state;
  // The context of a row converted on the caller's thread.
  EngineContext caller_context;
  // While several rows run at once: where their news arrives, and how they learn of Stop.
  RowMailbox* mailbox = nullptr;
  // The rows' durations learnt as the batch started, by row: what the parts are evened out by.
  // Written before any row starts, only read after.
  std::map<int, int> learnt_seconds;
  // The caller's conversion choices, as they stood when the batch started.
  ConversionChoices choices;
  // The files this batch's outputs have left so far: a later row never replaces one of them.
  std::vector<std::string> produced_outputs;
  // Part of this batch's row tokens (RowToken).
  int batch_serial = 0;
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

  if (caller.RowCount() <= 0) {
    caller.ShowMessage(kNoFilesMessage);
    return BatchResult::NoFiles;
  }
  if (!DirectoryExists(caller.OutputFolder())) {
    caller.ShowMessage(kNoDestinationMessage);
    return BatchResult::NoDestination;
  }
  // Two copies would share the one log and end each other's encoders.
  std::optional<BatchLock> lock = BatchLock::TryAcquire(caller_context.LockPath());
  if (!lock) {
    caller.ShowMessage(kOtherCopyMessage);
    return BatchResult::OtherCopyConverting;
  }
  const KeepAwake keep_awake;
  // Without its records a crashed row's files would stay and another output's parts could be
  // taken for this one's: the user is told once, before anything is converted.
  std::optional<BatchLock> own_records;
  try {
    const std::string state_folder = StateFolderOf(config);
    own_records = HoldRowRecords(state_folder);
    CleanUpInterruptedRows(state_folder);
    batch_serial = row_record::FirstFreeBatch(state_folder);
  } catch (...) {
    caller.ShowMessage(NoStateFolderMessage(config.state_folder.empty() ? StateFolderPath()
                                                                        : config.state_folder));
    return BatchResult::NoStateFolder;
  }
  RunBatch();
  return BatchResult::Finished;
}

void BatchDriver::Impl::RunBatch() {
  caller.ShowBatchRunning(true);
  // The caller learns of the end however the batch ends.
  struct EndShown {
    BatchCaller& caller;
    ~EndShown() {
      try {
        caller.ShowBatchRunning(false);
      } catch (...) {
        // Nothing left to tell the user with: the window itself is failing.
      }
    }
  } end_shown{caller};

  state.stop_requested = false;
  state.close_requested = false;
  produced_outputs.clear();
  choices = caller.Choices();
  const std::vector<int> rows = RowsToConvert(caller);
  // No and Stop alike end the batch before any row has changed, with no completion action.
  const BatchOutlook outlook = CheckRoomForOutputs(caller, caller_context, rows);
  if (!outlook.convert) return;
  learnt_seconds.clear();
  for (std::size_t place = 0; place < rows.size() && place < outlook.durations.size(); ++place) {
    if (outlook.durations[place]) learnt_seconds[rows[place]] = *outlook.durations[place];
  }
  const int at_once =
      choices.files_at_once == kAutomaticFilesAtOnce && config.automatic_files_at_once > 0
          ? config.automatic_files_at_once
          : FilesAtOnce(choices.files_at_once, caller.PresetIndex());
  if (at_once > 1) {
    ConvertAtOnce(rows, outlook.durations, at_once);
  } else {
    for (int row : rows) {
      if (state.close_requested || state.stop_requested) break;
      ConvertRow(row);
    }
  }
  FinishBatch();
}

// What is not done yet, in queue order; when everything is, all of it again.
std::vector<int> RowsToConvert(BatchCaller& caller) {
  const int count = caller.RowCount();
  std::vector<int> rows;
  for (int row = 0; row < count; ++row) {
    if (!caller.RowConverted(row)) rows.push_back(row);
  }
  if (rows.empty()) {
    for (int row = 0; row < count; ++row) rows.push_back(row);
  }
  return rows;
}

void BatchDriver::Impl::ConvertRow(int index) {
  ConversionRow row;
  row.index = index;
  row.log_path = caller_context.DefaultLogPath();
  StartRow(caller_context, row);
  try {
    RunRow(caller_context, row);
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
  }
  EndRow(caller_context, row);
}

// On the caller's thread: the row's source and output names, fixed as it starts.
void BatchDriver::Impl::StartRow(EngineContext& context, ConversionRow& row) {
  try {
    context.StartRun(row);
    row.source = caller.RowSourcePath(row.index);
    if (!PathExists(row.source)) row.RecordFailure(kCannotFindFile);
    // A pipe or a device would keep the encoder waiting for input that may never come.
    if (!IsRegularFile(row.source)) row.RecordFailure(kNotAFile);
    row.output = OutputFilesFor(row);
    row.preset = caller.PresetIndex();
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
  }
  // A skipped row never converts: "Converting..." would show, and the console would print, a
  // conversion that does not happen.
  if (Skipped(row)) return;
  try {
    SetRowResult(row, ResultWithState(RowState::Converting));
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
  }
}

// On the caller's thread, once the row's run has ended.
void BatchDriver::Impl::EndRow(EngineContext& context, ConversionRow& row) {
  try {
    SettleRowResult(row);
    context.SetProgressPosition(row, 0);
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
    try {
      SetRowResult(row, FailedResult(row));
    } catch (...) {
      // The window cannot show it either; the batch goes on.
    }
  }
}

// Rows start in queue order as soon as there is room, each on its own thread; the window thread
// keeps the window alive, shows what the rows tell and judges each row once it has ended. A row
// whose output could take a running row's name waits until that row has ended, so that the names
// are those a batch of one row at a time gives.
void BatchDriver::Impl::ConvertAtOnce(const std::vector<int>& rows,
                                      const std::vector<std::optional<int>>& learnt_durations,
                                      int at_once) {
  RowMailbox row_mailbox;
  mailbox = &row_mailbox;
  std::vector<BatchRowProgress> bar(rows.size());
  for (std::size_t place = 0; place < bar.size() && place < learnt_durations.size(); ++place) {
    bar[place].learnt_duration = learnt_durations[place].value_or(0);
  }
  std::vector<RunningRow> on_threads;
  // However the loop is left, no row's thread outlives it: an error ends them as Stop does.
  struct RowsEnded {
    Impl& impl;
    std::vector<RunningRow>& on_threads;
    ~RowsEnded() {
      if (!on_threads.empty()) {
        impl.state.stop_requested = true;
        impl.mailbox->EndBatch(false);
      }
      for (RunningRow& row : on_threads) row.on_thread->Join();
      impl.mailbox = nullptr;
    }
  } rows_ended{*this, on_threads};
  std::size_t next = 0;
  for (;;) {
    if (!row_mailbox.ApplicationTerminating() && caller.ApplicationTerminating()) {
      row_mailbox.EndBatch(true);
    }
    while (next < rows.size() && on_threads.size() < static_cast<std::size_t>(at_once) &&
           !caller_context.BatchIsEnding() && !NamedLikeARunningRow(rows[next], on_threads)) {
      StartOnItsThread(row_mailbox, rows[next], next, on_threads);
      ++next;
    }
    if (on_threads.empty()) break;
    if (!TakeNews(row_mailbox, on_threads, bar)) {
      caller.WaitForMessages(kRowNewsWaitMs, row_mailbox.Arrived());
    }
  }
  caller.ShowProgress({BatchBar(bar).max, 0});
}

bool BatchDriver::Impl::NamedLikeARunningRow(int index, const std::vector<RunningRow>& on_threads) {
  if (on_threads.empty()) return false;
  try {
    ConversionRow probe;
    probe.index = index;
    probe.source = caller.RowSourcePath(index);
    const std::optional<OutputFiles> output = OutputFilesFor(probe);
    if (!output) return false;
    return std::any_of(on_threads.begin(), on_threads.end(), [&output](const RunningRow& other) {
      return other.on_thread->row.output && NamesMayMeet(*output, *other.on_thread->row.output);
    });
  } catch (...) {
    return false;  // the row's own start records what went wrong
  }
}

void BatchDriver::Impl::StartOnItsThread(RowMailbox& row_mailbox, int index, std::size_t place,
                                         std::vector<RunningRow>& on_threads) {
  int slot = 0;
  while (std::any_of(on_threads.begin(), on_threads.end(),
                     [slot](const RunningRow& row) { return row.slot == slot; })) {
    ++slot;
  }
  RunningRow started{std::make_unique<RowOnItsThread>(state, config, row_mailbox), slot, place};
  ConversionRow& row = started.on_thread->row;
  row.index = index;
  row.log_path = SlotLogPath(caller_context.DefaultLogPath(), slot);
  StartRow(started.on_thread->context, row);
  started.on_thread->Start([this](EngineContext& context, ConversionRow& own) {
    try {
      RunRow(context, own);
    } catch (...) {
      own.RecordFailure(ErrorText(std::current_exception()));
    }
  });
  on_threads.push_back(std::move(started));
}

// Shows the news in the order it came. True when a row has ended: there is room for the next.
bool BatchDriver::Impl::TakeNews(RowMailbox& row_mailbox, std::vector<RunningRow>& on_threads,
                                 std::vector<BatchRowProgress>& bar) {
  bool ended = false;
  for (const RowNews& news : row_mailbox.Take()) {
    const auto it = std::find_if(
        on_threads.begin(), on_threads.end(),
        [&news](const RunningRow& row) { return row.on_thread->row.index == news.row; });
    // What an ended row's judging still posted counts no more.
    if (it == on_threads.end()) continue;
    BatchRowProgress& counted = bar[it->place];
    if (news.ended) {
      it->on_thread->Join();
      EndRow(it->on_thread->context, it->on_thread->row);
      counted.ended = true;
      on_threads.erase(it);
      ended = true;
    } else {
      counted.progress = news.progress;
      caller.ShowRowProgress(news.row, news.progress);
    }
    caller.ShowProgress(BatchBar(bar));
  }
  return ended;
}

// The batch's own outputs are never replaced; an earlier batch's are when the user keeps both.
bool BatchDriver::Impl::NamingTaken(const OutputFiles& files, const OutputHistory& history) const {
  const bool made_by_batch =
      std::any_of(produced_outputs.begin(), produced_outputs.end(),
                  [&files](const std::string& path) { return files.Names(path); });
  return made_by_batch || (choices.existing_output == ExistingOutput::KeepBoth &&
                           EarlierOutputExists(files, history));
}

// None when the row is skipped: its output exists and the user keeps such outputs as they are.
std::optional<OutputFiles> BatchDriver::Impl::OutputFilesFor(const ConversionRow& row) {
  const std::string folder = caller.OutputFolder();
  const OutputHistory history = OutputHistory::Load(StateFolderOf(config), folder);
  OutputFiles files = FreeOutputFiles(
      folder, FileNameWithoutExt(row.source),
      [&](const OutputFiles& naming) { return NamingTaken(naming, history); },
      RowToken(row.index, batch_serial));
  // A row that cannot convert shows why, whatever exists.
  if (choices.existing_output == ExistingOutput::Skip && row.failure.empty() &&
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
void BatchDriver::Impl::RunRow(EngineContext& context, ConversionRow& row) {
  if (!row.failure.empty() || !row.output) return;
  const int preset = row.preset;
  const auto learnt = learnt_seconds.find(row.index);
  const int duration = learnt == learnt_seconds.end() ? 0 : learnt->second;
  RunInParts(context, row, preset,
             EvenPartSeconds(duration,
                             config.part_seconds > 0 ? config.part_seconds : PartSeconds(preset)));
  if (!AnyLargerThan(row.output->Written(), LargestPart()) ||
      !RunLeftAConvertedOutput(context, row)) {
    return;
  }
  context.StartRun(row);
  RunInParts(
      context, row, preset,
      EvenPartSeconds(duration, config.worst_case_part_seconds > 0 ? config.worst_case_part_seconds
                                                                   : WorstCasePartSeconds(preset)));
}

// The encoder writes under the row's temporary names, in the output folder so that the final
// names are a rename away; an earlier output stays as it is until the row keeps its own.
void BatchDriver::Impl::RunInParts(EngineContext& context, ConversionRow& row, int preset,
                                   int part_seconds) {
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
  if (Skipped(row)) {
    SetRowResult(row, ResultWithState(RowState::Skipped));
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

// A refused power-off or a sound that cannot play is not reported.
void BatchDriver::Impl::FinishBatch() {
  try {
    if (completion().power_off) seams.power_off(kPowerOffFlags);
  } catch (...) {
  }
  try {
    if (completion().play_sound) {
      const std::string sound =
          caller_context.AppFolder() + "sound" + kPathDelimiter + "music-box-big-daddy.wav";
      if (FileExists(sound)) seams.play_sound(sound);
    }
  } catch (...) {
  }
}

std::string NoStateFolderMessage(const std::string& folder) {
  return "Skellivar keeps the records of its conversions in the folder " + folder +
         ", but it cannot write there. Nothing was converted.";
}

void BatchCaller::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  WaitPumpingFor(milliseconds, object, [this] { ProcessMessages(); });
}

BatchDriver::BatchDriver(BatchCaller& caller, std::function<CompletionOptions()> completion,
                         EngineSeams seams, EngineConfig config)
    : impl_(std::make_unique<Impl>(caller, std::move(completion), std::move(seams),
                                   std::move(config))) {}

BatchDriver::~BatchDriver() = default;

BatchResult BatchDriver::Convert() { return impl_->Convert(); }

void BatchDriver::RequestStop() {
  impl_->state.stop_requested = true;
  if (impl_->mailbox != nullptr) impl_->mailbox->EndBatch(false);
}

void BatchDriver::RequestClose() {
  impl_->state.close_requested = true;
  if (impl_->mailbox != nullptr) impl_->mailbox->EndBatch(false);
}

void BatchDriver::ClearInterruptedConversions() {
  try {
    CleanUpInterruptedRowsWhenIdle(impl_->config);
  } catch (...) {
    // The next batch tries again, under its lock.
  }
}

bool BatchDriver::Running() const { return impl_->running; }

ConversionState& BatchDriver::State() { return impl_->state; }

}  // namespace skellivar
