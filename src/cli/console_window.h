// The console program's stand-in for the main window: the rows are the files given, statuses go
// to standard output as lines, the guards' messages to standard error, and the interrupt keys
// become the Stop command and the close request.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "engine/batch.h"

namespace skellivar {

struct ConsoleOutput {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  // A terminal gets the running row's progress bar, redrawn in place; anything else gets only
  // whole lines, one per status change.
  bool out_is_terminal = false;
};

class ConsoleWindow : public BatchWindow {
 public:
  // `files` are queued in order; a file already queued (by the window's rule) is skipped.
  ConsoleWindow(const std::vector<std::string>& files, std::string output_folder, int preset,
                ConsoleOutput output, std::function<InterruptCounts()> interrupts);

  // Where Ctrl+C and termination requests go; until then they wait.
  void ConnectDriver(BatchDriver& driver) { driver_ = &driver; }

  // True when every row's last status is "Converted".
  bool AllConverted() const;

  int RowCount() override;
  std::string RowSourcePath(int row) override;
  void SetRowStatus(int row, const std::string& status) override;
  std::string OutputFolderText() override;
  int PresetIndex() override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void SetButtonEnabled(BatchButton button, bool enabled) override;
  std::string ApplicationTitle() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ProcessMessages() override;
  bool ApplicationTerminating() override;

 private:
  struct Row {
    std::string path;
    std::string status;
  };

  void DrawProgress();
  void EraseProgress();

  std::vector<Row> rows_;
  std::string output_folder_;
  int preset_;
  ConsoleOutput output_;
  std::function<InterruptCounts()> interrupts_;
  BatchDriver* driver_ = nullptr;

  InterruptCounts handled_;
  bool stop_sent_ = false;
  bool close_sent_ = false;

  int running_row_ = -1;  // the row showing "Converting...", else -1
  int progress_max_ = 0;
  int progress_position_ = 0;
  std::string progress_line_;  // what stands on the terminal's last line now
};

// The progress line of a running row: a bar and the media time against the duration.
std::string ProgressLine(int position, int max);

}  // namespace skellivar
