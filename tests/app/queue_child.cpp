// A window program without a window, for the test that kills the program mid-batch: it restores
// the saved queue, adds its sources and converts them one at a time. Arguments: the app folder
// (with the encoder), the output folder, the state folder, the batch lock, the log, the saved
// queue, then the sources.
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_model.h"
#include "fake_view.h"

int main(int argc, char** argv) {
  if (argc < 8) return 2;
  skellivar::test_support::FakeView view;
  view.output_folder = argv[2];
  skellivar::AppSeams seams;
  seams.engine.power_off = [](unsigned) { return false; };
  seams.engine.play_sound = [](const std::string&) {};
  seams.config.app_folder = argv[1];
  seams.config.state_folder = argv[3];
  seams.config.lock_path = argv[4];
  seams.config.log_path = argv[5];
  seams.saved_queue_path = argv[6];
  skellivar::MainWindowModel model(
      view, [] { return skellivar::CompletionOptions{.play_sound = false}; },
      [] { return skellivar::ConversionChoices{.files_at_once = 1}; },
      skellivar::QueueLife::KeptBetweenRuns, seams);
  if (!model.RestoreQueue().empty()) return 3;
  model.AddFiles(std::vector<std::string>(argv + 7, argv + argc));
  model.Convert();
  return 0;
}
