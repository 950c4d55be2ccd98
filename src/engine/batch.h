// The batch conversion driver: what Convert runs. It converts the queue's rows on the window
// thread, keeping the window alive through the caller's message pump, and reaches everything
// outside the engine only through BatchCaller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/completion_options.h"
#include "settings/conversion_choices.h"
#include "system/power.h"
#include "system/sound.h"
#include "system/wait.h"

namespace skellivar {

// Where a queued file stands. The window makes its status text from this; the driver never
// deals in texts.
enum class RowState {
  Ready,
  Converting,
  Converted,
  Failed,
  Stopped,
  Interrupted,  // it was converting when the program ended before it did
  Skipped,      // its output exists from an earlier batch, and the user keeps such outputs
};

struct RowResult {
  RowState state = RowState::Ready;
  std::string reason;                 // Failed: what went wrong, as the status shows it
  std::vector<std::string> log_tail;  // Failed: the encoder log's last lines, kept for the user
  int parts = 0;  // Converted: how many files the output was written as (1: the plain-named one)
  // Converting, while several rows run at once: how far the row has got, 0 to 100; else -1.
  int percent = -1;
  std::string log_path = {};  // Failed: where the encoder's log was written
  // Converted: the files kept, in part order (several only for an output written in parts).
  std::vector<std::string> outputs = {};
  bool operator==(const RowResult&) const = default;
};

// How far a row, or the whole batch, has got: `position` of `max`, both in seconds of source
// time. A max of 0 means not known yet.
struct RowProgress {
  int max = 0;
  int position = 0;
  // Of `position`: what an interrupted run converted and kept (kept_pieces.h), no work of this run.
  int kept = 0;
  bool operator==(const RowProgress&) const = default;
};

// What the driver needs of whoever runs the batch (the main window's model, or a test), in the
// engine's terms. Called on the thread that called Convert only.
class BatchCaller {
 public:
  virtual ~BatchCaller() = default;
  // What the batch converts, asked as it starts: the rows, where the outputs go, the preset and
  // the conversion choices.
  virtual int RowCount() = 0;
  virtual std::string RowSourcePath(int row) = 0;
  // Whether the row reads "Converted" from an earlier batch.
  virtual bool RowConverted(int row) = 0;
  virtual std::string OutputFolder() = 0;
  virtual int PresetIndex() = 0;
  virtual ConversionChoices Choices() = 0;
  // True as the batch starts converting, false once it has ended, whatever ended it.
  virtual void BatchRunningChanged(bool running) = 0;
  virtual void ShowRowResult(int row, const RowResult& result) = 0;
  // The progress bar: with one row at a time, the running row's media time against its
  // duration; with several, the batch's source time converted against its whole.
  virtual void ShowProgress(const RowProgress& bar) = 0;
  // One running row's progress, whether it runs alone or beside others.
  virtual void ShowRowProgress(int row, const RowProgress& progress) = 0;
  // A warning the user must acknowledge, in a modal box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A warning the user may go on past, in a modal Yes/No box: true to go on.
  virtual bool AskToGoOn(const std::string& text) = 0;
  // A row's source duration in seconds, learnt as the batch starts (after
  // BatchRunningChanged(true)) and before the row runs.
  virtual void RowDurationLearnt(int row, int seconds) = 0;
  // Handles every pending window message, then returns.
  virtual void ProcessMessages() = 0;
  // Handles every pending window message, then blocks until another one arrives, `object` is
  // signalled (system/wait.h) or `milliseconds` have passed, handles what arrived and returns.
  // A front-end blocks in its toolkit's own event wait; this default, for callers without one,
  // handles messages every few milliseconds while it waits.
  virtual void WaitForMessages(std::int32_t milliseconds, WaitObject object);
  // True once the application has been asked to end.
  virtual bool Quitting() = 0;
  // Asked as a batch with power-off chosen ends: true powers the machine off. The window's
  // model counts down first; a caller without a countdown powers off at once.
  virtual bool AgreesToPowerOff() { return true; }
};

// Tests only: nothing a test runs may power a machine off or make a sound. The defaults are the
// real ones.
struct EngineSeams {
  std::function<bool(unsigned flags)> power_off = PowerOffComputer;
  std::function<void(const std::string& wav)> play_sound = PlaySoundFile;
};

// How long the encoder may take to write anything to its log.
inline constexpr double kEncoderStartBoundSeconds = 30.0;

// Tests only: bounds and sizes shortened so that a case takes seconds, and Automatic fixed so that
// what a test sees does not depend on its machine. 0: the program's own, named beside each.
struct EngineTestKnobs {
  int automatic_files_at_once = 0;  // 0: FilesAtOnce from the machine's processors and memory
  int part_seconds = 0;             // 0: PartSeconds() of the preset
  int worst_case_part_seconds = 0;  // 0: WorstCasePartSeconds() of the preset
  std::int64_t largest_part = 0;    // 0: kLargestCardFile
  // How long the encoder may take to write anything to its log.
  double encoder_start_bound_seconds = kEncoderStartBoundSeconds;
  // How long an encoder that has told its failure may write nothing before it counts as hung.
  std::int32_t failed_encoder_silence_ms = 0;  // 0: kFailedEncoderSilenceMs, 30 s
  // How long a running encoder's log may stand still before the encoder counts as hung.
  std::int32_t hung_encoder_silence_ms = 0;  // 0: kHungEncoderSilenceMs, 60 s
  // How long the encoder may take to describe a source as the batch starts.
  std::int32_t duration_probe_bound_ms = 0;  // 0: kDurationProbeBoundMs
};

// Tests only: where the engine finds things; empty: the program's own places.
struct EngineConfig {
  std::string app_folder;    // AppFolder(); the encoder is app_folder/ffmpeg/ffmpeg[.exe]
  std::string log_path;      // LogFilePath()
  std::string lock_path;     // BatchLock::DefaultPath()
  std::string state_folder;  // StateFolder()
  EngineTestKnobs knobs;
};

enum class BatchResult {
  Finished,             // the batch ran (all rows, or until Stop or a close request)
  NoFiles,              // "There are no files to convert!" was shown
  NoDestination,        // "The destination folder does not exist!" was shown
  AlreadyRunning,       // a batch of this copy is still ending: ignored
  OtherCopyConverting,  // another copy of the program holds the batch lock; kOtherCopyMessage shown
  NoStateFolder,        // the records of conversions cannot be kept; NoStateFolderMessage shown
  Declined,             // the caller's user said no to converting again what was converted
};

inline constexpr const char* kNoFilesMessage = "There are no files to convert!";
inline constexpr const char* kNoDestinationMessage = "The destination folder does not exist!";
inline constexpr const char* kOtherCopyMessage =
    "Another copy of Skellivar is converting files. Please wait until it has finished.";
// The folder where the records of conversions are kept cannot be created or written to.
std::string NoStateFolderMessage(const std::string& folder);

// The rows a batch converts: those not converted yet, in queue order; all of them again when
// every row is.
std::vector<int> RowsToConvert(BatchCaller& caller);

class BatchDriver {
 public:
  // `completion` gives the settings dialog's options as they stand when the batch ends.
  BatchDriver(BatchCaller& caller, std::function<CompletionOptions()> completion,
              EngineSeams seams = {}, EngineConfig config = {});
  ~BatchDriver();
  BatchDriver(const BatchDriver&) = delete;
  BatchDriver& operator=(const BatchDriver&) = delete;

  // The Convert command. Returns when the batch has ended.
  BatchResult Convert();
  // The Stop command: ends every running encoder and starts no further row.
  void RequestStop();
  // The main window was asked to close: the running rows finish, and no further row starts.
  void RequestClose();
  bool Running() const;
  // At the program's start: deletes what conversions cut short by a crash left, unless another
  // copy is converting. Never throws: a state folder that cannot be read leaves the files as
  // they are.
  void ClearInterruptedConversions();
  // An interrupted row's status while pieces of its source are kept for its next Convert
  // (kept_pieces.h); none while nothing is. Never throws.
  std::optional<std::string> KeptPiecesText(const std::string& source) const;
  // A row taken out of the queue: the pieces kept for its source go. Never throws.
  void ForgetKeptPieces(const std::string& source);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skellivar
