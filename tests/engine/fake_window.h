// The engine's caller for its tests: a headless stand-in for the main window's model that records
// what the driver shows and lets a test act from inside the message pump, as a user's click
// would arrive.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/batch.h"
#include "engine/end_requests.h"
#include "engine/row_context.h"

namespace skellivar::test_support {

// A result in the status column's words, so that the engine's tests read as the windows do
// without the application's library (which words the windows use is app's StatusText's test).
inline std::string StatusWords(const RowResult& result) {
  switch (result.state) {
    case RowState::Ready:
      return "Ready...";
    case RowState::Converting:
      return result.percent < 0 ? "Converting..."
                                : "Converting... " + std::to_string(result.percent) + "%";
    case RowState::Converted:
      return "Converted";
    case RowState::Failed:
      return "Error: " + result.reason;
    case RowState::Stopped:
      return "Stopped";
    case RowState::Interrupted:
      return "Interrupted";
    case RowState::Skipped:
      return "Skipped: already converted";
  }
  return {};
}

class FakeCaller : public BatchCaller {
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
  bool RowConverted(int row) override {
    return results.count(row) > 0 && results.at(row).state == RowState::Converted;
  }
  std::string OutputFolder() override { return output_folder; }
  int PresetIndex() override { return preset; }
  ConversionChoices Choices() override { return choices; }
  void BatchRunningChanged(bool running) override { batch_running.push_back(running); }
  // The status is recorded as the windows show it.
  void ShowRowResult(int row, const RowResult& result) override {
    results[row] = result;
    const std::string status = StatusWords(result);
    statuses.at(static_cast<std::size_t>(row)) = status;
    if (on_status) on_status(row, status);
  }
  void ShowProgress(const RowProgress& bar) override {
    progress_max = bar.max;
    progress_position = bar.position;
    progress.push_back(bar);
  }
  void ShowRowProgress(int row, const RowProgress& row_progress) override {
    rows_progress[row].push_back(row_progress);
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskToGoOn(const std::string& text) override {
    questions.push_back(text);
    return go_on;
  }
  void RowDurationLearnt(int row, int seconds) override { durations[row] = seconds; }
  void ProcessMessages() override {
    ++pumps;
    if (on_pump) on_pump();
  }
  bool Quitting() override { return terminating; }

  // How often the bar's maximum was set to `max` (the start watch sets it once a run).
  int TimesMaxSetTo(int max) const {
    int times = 0;
    for (std::size_t i = 0; i < progress.size(); ++i) {
      if (progress[i].max == max && (i == 0 || progress[i - 1].max != max)) ++times;
    }
    return times;
  }

  std::vector<std::string> sources;
  std::vector<std::string> statuses;
  std::map<int, RowResult> results;  // the last result reported for each row
  std::string output_folder;
  int preset = 0;
  ConversionChoices choices;
  std::vector<bool> batch_running;
  int progress_max = 0;
  int progress_position = 0;
  std::vector<RowProgress> progress;                      // the progress bar, each change
  std::map<int, std::vector<RowProgress>> rows_progress;  // each row's own, with several at once
  std::vector<std::string> messages;
  std::vector<std::string> questions;  // asked through AskToGoOn, answered with `go_on`
  bool go_on = true;
  std::map<int, int> durations;  // learnt before the rows ran
  bool terminating = false;
  int pumps = 0;
  std::optional<int> source_error_row;
  std::function<void()> on_pump;
  std::function<void(int row, const std::string& status)> on_status;
};

// A row's context on the window thread, as the driver gives one, its caller a FakeCaller: for
// tests of the runner's and the watch's steps without a batch.
struct CallerThreadContext {
  FakeCaller window;
  CallerThreadHost host{window};
  EndRequests state;
  EngineConfig config;
  RowContext context{state, host, config};
};

}  // namespace skellivar::test_support
