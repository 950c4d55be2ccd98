// The console program's view of the main window: each row's status goes to standard output as a
// line, the guards' messages to standard error, and the interrupt keys become the Stop command
// and the close request (and cancel the power-off countdown).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window_model.h"
#include "cli/console.h"

namespace skellivar {

struct ConsoleOutput {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  // A terminal gets the running row's progress bar, redrawn in place; anything else gets only
  // whole lines, one per status change.
  bool out_is_terminal = false;
};

// The name every line the program writes on standard error begins with.
inline constexpr const char* kCliProgramName = "skellivar-cli";

// One line on standard error, after the program's name; `text` may name a file or quote an
// argument: it is written as PrintableText gives it.
void ReportError(const ConsoleOutput& output, const std::string& text);

class ConsoleView : public MainWindowView {
 public:
  // `wait` blocks until an interrupt, the object or the time (WaitForInterrupt; by default the
  // object or the time alone, for interrupts that only `interrupts` tells of).
  using InterruptWait = std::function<void(std::int32_t milliseconds, WaitObject object)>;
  ConsoleView(std::string output_folder, int preset, ConsoleOutput output,
              std::function<InterruptCounts()> interrupts, InterruptWait wait = {});

  // Where Ctrl+C and termination requests go (until then they wait), and whose queue is shown.
  void Connect(MainWindowModel& model);
  // The queue whose rows are shown.
  void Show(const FileQueue& queue) { queue_ = &queue; }

  void ShowRowsFrom(int first_row) override;
  void ShowRowResult(int row) override;
  void ScrollRowIntoView(int row) override;
  std::string OutputFolderText() override;
  void SetOutputFolderText(const std::string& text) override;
  int PresetIndex() override;
  void SetPresetIndex(int index) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void SetButtonEnabled(BatchButton button, bool enabled) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ShowBatchStatus(const std::string& text) override;
  void ShowDesktopProgress(const DesktopProgress& progress) override;
  void SetWindowTitle(const std::string& title) override;
  bool WindowActive() override;
  void NotifyBatchEnded(const std::string& text) override;
  bool AskToGoOn(const std::string& text, const std::string& caption) override;
  void ProcessMessages() override;
  void WaitForMessages(std::int32_t milliseconds, WaitObject object) override;
  bool Quitting() override;
  void ShowPowerOffCountdown(int seconds_left) override;
  bool PowerOffCountdownCancelled() override;
  void ClosePowerOffCountdown() override;

 private:
  void DrawLiveLine(std::string line);
  void DrawProgress();
  void EraseLiveLine();
  unsigned InterruptsSoFar();

  const FileQueue* queue_ = nullptr;
  MainWindowModel* model_ = nullptr;
  std::string output_folder_;
  int preset_;
  ConsoleOutput output_;
  std::function<InterruptCounts()> interrupts_;
  InterruptWait wait_;

  InterruptCounts handled_;
  bool stop_sent_ = false;
  bool close_sent_ = false;

  std::set<int> running_rows_;  // the rows showing "Converting..."
  int progress_max_ = 0;
  int progress_position_ = 0;
  std::string live_line_;  // what stands on the terminal's last line now, redrawn in place
  std::optional<unsigned> countdown_start_;  // interrupts so far when the countdown began
};

// The progress line: a bar and the media time against the duration (the source time of the
// whole batch while several rows run at once), then the batch's time left when there is one.
std::string ProgressLine(int position, int max, const std::string& time_left = {});

// `text` with every byte a terminal would act on written out: a file name may hold escape
// sequences and line breaks. LF, CR and tab read \n, \r and \t; the other C0 controls, DEL, the
// C1 controls (U+0080 to U+009F) and bytes that are not UTF-8 read \xNN for each byte.
// Backslashes stay as they are: Windows paths are full of them.
std::string PrintableText(std::string_view text);

}  // namespace skellivar
