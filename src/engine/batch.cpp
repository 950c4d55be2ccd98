#include "engine/batch.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/encoder_args.h"
#include "engine/engine_context.h"
#include "engine/failure.h"
#include "engine/output_folder.h"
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

RowResult RowIn(RowState state) { return RowResult{state, {}, {}}; }

// The log's last lines, oldest first.
std::vector<std::string> LogTail(const std::string& log_path) {
  const std::string newest_first =
      LastLines(ReadFileText(log_path), static_cast<int>(kFailedRowLogLines));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < newest_first.size();) {
    const std::size_t end = newest_first.find("\r\n", start);
    lines.push_back(newest_first.substr(start, end - start));
    start = end == std::string::npos ? newest_first.size() : end + 2;
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

RowResult FailedRow(const std::string& reason, const std::string& log_path) {
  return RowResult{RowState::Failed, reason, LogTail(log_path)};
}

}  // namespace

struct BatchDriver::Impl {
  Impl(BatchWindow& window_in, CompletionSettings& completion_in, EngineSeams seams_in,
       EngineConfig config_in)
      : window(window_in),
        completion(completion_in),
        seams(std::move(seams_in)),
        config(std::move(config_in)),
        context{state, window, config},
        attachments(StandardAttachments(context)) {
    if (!seams.power_off) seams.power_off = PowerOffComputer;
    if (!seams.play_sound) seams.play_sound = PlaySoundFile;
  }

  BatchResult Convert();
  void RunBatch();
  void ConvertRow(int row);
  std::string OutputPathFor(const std::string& source);
  void RunRow(const std::string& source, const std::string& output);
  void JudgeRow(int row, const std::string& output);
  void FinishBatch();
  void SetQueueButtons(bool enabled);

  BatchWindow& window;
  CompletionSettings& completion;
  EngineSeams seams;
  EngineConfig config;
  ConversionState state;
  EngineContext context;
  RunnerAttachments attachments;
  // The outputs this batch has left so far: a later row never replaces one of them.
  std::vector<std::string> produced_outputs;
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

  state.StopRequested = false;
  state.CloseRequested = false;
  produced_outputs.clear();
  const int rows = window.RowCount();
  for (int row = 0; row < rows; ++row) {
    if (state.CloseRequested || state.StopRequested) break;
    ConvertRow(row);
  }
  FinishBatch();
}

void BatchDriver::Impl::ConvertRow(int row) {
  std::string output;
  try {
    window.SetRowResult(row, RowIn(RowState::Converting));
    state.EncoderError.clear();
    context.encoder_cut_short = false;
    context.encoder_failed = false;
    window.SetProgressPosition(0);
    window.SetProgressMax(0);
    // The start watch must see this run's log, not the last one's.
    ForceDelete(context.LogPath());
    const std::string source = window.RowSourcePath(row);
    if (!FileExists(source) && !DirectoryExists(source)) context.RecordFailure(kCannotFindFile);
    // A pipe or a device would keep the encoder waiting for input that may never come.
    if (!IsRegularFile(source)) context.RecordFailure(kNotAFile);
    output = OutputPathFor(source);
    RunRow(source, output);
  } catch (...) {
    context.RecordFailure(ErrorText(std::current_exception()));
  }
  try {
    JudgeRow(row, output);
    if (!output.empty() && FileExists(output)) produced_outputs.push_back(output);
    window.SetProgressPosition(0);
  } catch (...) {
    context.RecordFailure(ErrorText(std::current_exception()));
    try {
      window.SetRowResult(row, FailedRow(state.EncoderError, context.LogPath()));
    } catch (...) {
      // The window cannot show it either; the batch goes on.
    }
  }
}

std::string BatchDriver::Impl::OutputPathFor(const std::string& source) {
  return FreeOutputPath(window.OutputFolderText(), FileNameWithoutExt(source), produced_outputs);
}

void BatchDriver::Impl::RunRow(const std::string& source, const std::string& output) {
  const std::string encoder_folder = context.EncoderFolder();
  ChildProcess::Launch launch;
  launch.executable = encoder_folder + kEncoderFileName;
  launch.arguments = EncoderArgumentList(window.PresetIndex(), source, output);
  launch.working_folder = encoder_folder;
  launch.log_path = context.LogPath();
  RunEncoder(context, launch, attachments);
}

// A cut-short AVI has no index and does not play: named "Converted-…" it would be taken for a
// good file.
void BatchDriver::Impl::JudgeRow(int row, const std::string& output) {
  const bool unfinished = context.encoder_cut_short || context.encoder_failed;
  if (!output.empty() && (unfinished || FileSizeOf(output) <= kLargestFailedOutput)) {
    ForceDelete(output);
    context.RecordFailure(kCannotConvert);
  }
  // A close request ends the encoder as Stop does; its cut-short output must not pass for a
  // converted file.
  if (state.StopRequested || context.encoder_cut_short) {
    window.SetRowResult(row, RowIn(RowState::Stopped));
    if (!output.empty()) ForceDelete(output);
    return;
  }
  if (state.EncoderError.empty()) {
    context.RecordFailure(FindEncoderFailure(ReadFileText(context.LogPath())));
  }
  window.SetRowResult(row, state.EncoderError.empty()
                               ? RowIn(RowState::Converted)
                               : FailedRow(state.EncoderError, context.LogPath()));
}

// A refused power-off or a sound that cannot play is not reported.
void BatchDriver::Impl::FinishBatch() {
  try {
    if (completion.PowerOffWhenDone()) seams.power_off(kPowerOffFlags);
  } catch (...) {
  }
  try {
    if (completion.PlaySoundWhenDone()) {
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

BatchDriver::BatchDriver(BatchWindow& window, CompletionSettings& completion, EngineSeams seams,
                         EngineConfig config)
    : impl_(std::make_unique<Impl>(window, completion, std::move(seams), std::move(config))) {}

BatchDriver::~BatchDriver() = default;

BatchResult BatchDriver::Convert() { return impl_->Convert(); }

void BatchDriver::RequestStop() {
  impl_->state.StopRequested = true;
  impl_->window.SetButtonEnabled(BatchButton::AddFiles, true);
  impl_->window.SetButtonEnabled(BatchButton::Convert, true);
  impl_->window.SetButtonEnabled(BatchButton::Stop, false);
}

void BatchDriver::RequestClose() { impl_->state.CloseRequested = true; }

bool BatchDriver::Running() const { return impl_->running; }

ConversionState& BatchDriver::State() { return impl_->state; }

}  // namespace skellivar
