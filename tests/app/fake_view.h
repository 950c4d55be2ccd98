// The one stand-in for a front-end in the app tests: records what the model shows and lets a
// test act from inside the message pump, as a user's click would arrive.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_model.h"

namespace skellivar::test_support {

// The lists grow in call order and nothing here empties them, so a test that cares about one step
// clears the list first or compares sizes before and after. Fields such as `go_on` and
// `window_active` are the answers the model gets when it asks; a test may change them at any time,
// even from inside a callback.
class FakeView : public MainWindowView {
 public:
  void ShowRowsFrom(int first_row) override { shown_from.push_back(first_row); }
  void ShowRowResult(int row) override {
    // Calling an empty std::function throws std::bad_function_call, so the check lets a test leave
    // the callback unset.
    if (on_result) on_result(row);
  }
  void ScrollRowIntoView(int row) override { scrolled_to.push_back(row); }
  std::string OutputFolderText() override { return output_folder; }
  // What is set here is what OutputFolderText returns next, as in a real text box, so one field
  // serves both directions.
  void SetOutputFolderText(const std::string& text) override { output_folder = text; }
  int PresetIndex() override { return preset; }
  void SetPresetIndex(int index) override { preset = index; }
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
  void SetButtonEnabled(BatchButton button, bool enabled) override {
    // Each call is kept, even one that repeats the state a button already has, so an expected list
    // must include the repeats.
    button_changes.push_back({button, enabled});
  }
  void ShowMessage(const std::string& text, const std::string&) override {
    messages.push_back(text);
  }
  void ShowBatchStatus(const std::string& text) override { batch_status.push_back(text); }
  void ShowDesktopProgress(const DesktopProgress& progress) override {
    taskbar.push_back(progress);
  }
  void SetWindowTitle(const std::string& title) override { titles.push_back(title); }
  bool WindowActive() override { return window_active; }
  void NotifyBatchEnded(const std::string& text) override { notifications.push_back(text); }
  bool AskToGoOn(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return go_on;
  }
  void ProcessMessages() override {
    if (on_pump) on_pump();
  }
  // A fixed no: a test that wants a batch to end early has to go through the model.
  bool Quitting() override { return false; }
  void ShowPowerOffCountdown(int seconds_left) override { countdown.push_back(seconds_left); }
  bool PowerOffCountdownCancelled() override { return cancel_countdown; }
  void ClosePowerOffCountdown() override { ++countdown_closes; }

  std::string output_folder;
  int preset = 0;
  std::vector<int> shown_from;
  std::vector<std::pair<BatchButton, bool>> button_changes;
  std::vector<int> scrolled_to;
  std::vector<std::string> messages;
  std::vector<std::string> batch_status;
  std::vector<DesktopProgress> taskbar;
  std::vector<std::string> titles;
  bool window_active = true;
  std::vector<std::string> notifications;
  std::vector<std::string> questions;  // asked through AskToGoOn, answered with `go_on`
  bool go_on = true;
  std::vector<int> countdown;
  // A count rather than a flag, so that closing the countdown twice would show.
  int countdown_closes = 0;
  bool cancel_countdown = false;
  std::function<void()> on_pump;
  std::function<void(int row)> on_result;
};

}  // namespace skellivar::test_support
