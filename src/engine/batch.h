// The batch conversion driver: what Convert runs. It converts the queue's rows one after another
// on the window thread, keeping the window alive through the front-end's message pump, and
// reaches the window only through BatchWindow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/conversion_state.h"
#include "settings/completion_options.h"
#include "settings/conversion_choices.h"
#include "system/wait.h"

namespace skellivar {

enum class BatchButton { AddFiles, Convert, ClearAll, Remove, Stop };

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
  bool operator==(const RowResult&) const = default;
};

// What the driver uses of the main window. Every front-end implements it.
class BatchWindow {
 public:
  virtual ~BatchWindow() = default;
  virtual int RowCount() = 0;
  virtual std::string RowSourcePath(int row) = 0;
  virtual void SetRowResult(int row, const RowResult& result) = 0;
  virtual std::string OutputFolderText() = 0;
  virtual int PresetIndex() = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void SetButtonEnabled(BatchButton button, bool enabled) = 0;
  virtual std::string ApplicationTitle() = 0;
  // A modal warning with one OK button, no owner window, `caption` as its title.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Handles every pending window message, then returns.
  virtual void ProcessMessages() = 0;
  // Handles every pending window message, then blocks until another one arrives, `object` is
  // signalled (system/wait.h) or `milliseconds` have passed, handles what arrived and returns.
  // A front-end blocks in its toolkit's own event wait; this default, for windows without one,
  // handles messages every few milliseconds while it waits.
  virtual void WaitForMessages(std::int32_t milliseconds, WaitObject object);
  // True once the application has been asked to end.
  virtual bool ApplicationTerminating() = 0;
};

// What tests replace: nothing a test runs may power a machine off or make a sound.
struct EngineSeams {
  std::function<bool(unsigned flags)> power_off;           // default: PowerOffComputer
  std::function<void(const std::string& wav)> play_sound;  // default: PlaySoundFile
};

// How long the encoder may take to write anything to its log.
inline constexpr double kEncoderStartBoundSeconds = 30.0;

// Where the engine finds things; empty means the program's own places (tests point elsewhere).
struct EngineConfig {
  std::string app_folder;    // default: AppFolder(); the encoder is app_folder/ffmpeg/ffmpeg[.exe]
  std::string log_path;      // default: LogFilePath()
  std::string lock_path;     // default: BatchLock::DefaultPath()
  std::string state_folder;  // default: StateFolder()
  // Tests write small parts with these. 0 means the default.
  int part_seconds = 0;             // default: PartSeconds() of the preset
  int worst_case_part_seconds = 0;  // default: WorstCasePartSeconds() of the preset
  std::int64_t largest_part = 0;    // default: kLargestCardFile
  // Tests of an encoder that never writes wait for a shorter bound.
  double encoder_start_bound_seconds = kEncoderStartBoundSeconds;
  // How long an encoder that has told its failure may write nothing before it counts as hung.
  std::int32_t failed_encoder_silence_ms = 0;  // default: 30 s
};

enum class BatchResult {
  Finished,             // the batch ran (all rows, or until Stop or a close request)
  NoFiles,              // "There are no files to convert!" was shown
  NoDestination,        // "The destination folder does not exist!" was shown
  AlreadyRunning,       // a batch of this copy is still ending: ignored
  OtherCopyConverting,  // another copy of the program holds the batch lock; kOtherCopyMessage shown
};

inline constexpr const char* kNoFilesMessage = "There are no files to convert!";
inline constexpr const char* kNoDestinationMessage = "The destination folder does not exist!";
inline constexpr const char* kOtherCopyMessage =
    "Another copy of Skellivar is converting files. Please wait until it has finished.";

class BatchDriver {
 public:
  // `completion` gives the settings dialog's options as they stand when the batch ends; `choices`
  // its conversion choices as they stand when a batch starts (empty: the defaults).
  BatchDriver(BatchWindow& window, std::function<CompletionOptions()> completion,
              std::function<ConversionChoices()> choices, EngineSeams seams = {},
              EngineConfig config = {});
  ~BatchDriver();
  BatchDriver(const BatchDriver&) = delete;
  BatchDriver& operator=(const BatchDriver&) = delete;

  // The Convert command. Returns when the batch has ended.
  BatchResult Convert();
  // The Stop command: raises StopRequested, enables Add and Convert, disables Stop.
  void RequestStop();
  // The main window was asked to close: raises CloseRequested.
  void RequestClose();
  bool Running() const;

  ConversionState& State();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skellivar
