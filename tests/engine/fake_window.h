// A headless main window for the engine's tests: it records what the driver shows and lets a
// test act from inside the message pump, as a user's click would arrive.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/file_queue.h"
#include "engine/batch.h"

namespace skellivar::test_support {

struct ButtonChange {
  BatchButton button;
  bool enabled;
  bool operator==(const ButtonChange&) const = default;
};

struct ProgressChange {
  char what;  // 'M' for Max, 'P' for Position
  int value;
  bool operator==(const ProgressChange&) const = default;
};

struct ShownMessage {
  std::string text;
  std::string caption;
  bool operator==(const ShownMessage&) const = default;
};

class FakeWindow : public BatchWindow {
 public:
  // Rows start as the queue adds them: "Ready...".
  void AddRow(const std::string& source) {
    sources.push_back(source);
    statuses.push_back("Ready...");
  }

  int RowCount() override { return static_cast<int>(sources.size()); }
  std::string RowSourcePath(int row) override {
    if (source_error_row == row) throw std::runtime_error("The queue row cannot be read");
    return sources.at(static_cast<std::size_t>(row));
  }
  // The status is recorded as the windows show it.
  void SetRowResult(int row, const RowResult& result) override {
    results[row] = result;
    const std::string status = StatusText(result);
    statuses.at(static_cast<std::size_t>(row)) = status;
    if (on_status) on_status(row, status);
  }
  std::string OutputFolderText() override { return output_folder; }
  int PresetIndex() override { return preset; }
  void SetProgressMax(int max) override {
    progress_max = max;
    progress.push_back({'M', max});
  }
  void SetProgressPosition(int position) override {
    progress_position = position;
    progress.push_back({'P', position});
  }
  void SetButtonEnabled(BatchButton button, bool enabled) override {
    buttons[button] = enabled;
    button_changes.push_back({button, enabled});
  }
  std::string ApplicationTitle() override { return "Skellivar"; }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }
  void ProcessMessages() override {
    ++pumps;
    if (on_pump) on_pump();
  }
  bool ApplicationTerminating() override { return terminating; }

  // The main window's state at start: Stop disabled, the rest enabled.
  std::map<BatchButton, bool> buttons = {{BatchButton::AddFiles, true},
                                         {BatchButton::Convert, true},
                                         {BatchButton::ClearAll, true},
                                         {BatchButton::Remove, true},
                                         {BatchButton::Stop, false}};
  std::vector<std::string> sources;
  std::vector<std::string> statuses;
  std::map<int, RowResult> results;  // the last result reported for each row
  std::string output_folder;
  int preset = 0;
  int progress_max = 0;
  int progress_position = 0;
  std::vector<ProgressChange> progress;
  std::vector<ButtonChange> button_changes;
  std::vector<ShownMessage> messages;
  bool terminating = false;
  int pumps = 0;
  std::optional<int> source_error_row;
  std::function<void()> on_pump;
  std::function<void(int row, const std::string& status)> on_status;
};

}  // namespace skellivar::test_support
