// A window program without a window, for the test that kills the program mid-batch: it restores
// the saved queue, adds its sources and converts them one at a time. Arguments: the app folder
// (with the encoder), the output folder, the state folder, the batch lock, the log, the saved
// queue, then the sources.
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_model.h"

namespace {

class HeadlessView : public skellivar::MainWindowView {
 public:
  explicit HeadlessView(std::string output_folder) : output_folder_(std::move(output_folder)) {}
  void ShowRowsFrom(int) override {}
  void ShowRowResult(int) override {}
  void ScrollRowIntoView(int) override {}
  std::string OutputFolderText() override { return output_folder_; }
  void SetOutputFolderText(const std::string&) override {}
  int PresetIndex() override { return 0; }
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
  void SetButtonEnabled(skellivar::BatchButton, bool) override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  void ProcessMessages() override {}
  bool ApplicationTerminating() override { return false; }
  void ShowPowerOffCountdown(int) override {}
  bool PowerOffCountdownCancelled() override { return false; }
  void ClosePowerOffCountdown() override {}

 private:
  std::string output_folder_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) return 2;
  HeadlessView view(argv[2]);
  skellivar::AppSeams seams;
  seams.engine.power_off = [](unsigned) { return false; };
  seams.engine.play_sound = [](const std::string&) {};
  seams.config.app_folder = argv[1];
  seams.config.state_folder = argv[3];
  seams.config.lock_path = argv[4];
  seams.config.log_path = argv[5];
  seams.saved_queue = argv[6];
  skellivar::MainWindowModel model(
      view, [] { return skellivar::CompletionOptions{.play_sound = false}; },
      [] { return skellivar::ConversionChoices{.files_at_once = 1}; }, seams);
  if (!model.RestoreQueue().empty()) return 3;
  model.AddFiles(std::vector<std::string>(argv + 7, argv + argc));
  model.Convert();
  return 0;
}
