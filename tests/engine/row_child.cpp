// A program that converts one file through the batch driver and a headless window, for the test
// that kills a program mid-conversion. Arguments: the app folder (with the encoder double), the
// output folder, the state folder, the batch lock, the log and the source; then, optionally, how
// many encoders may run at once.
#include <cstdlib>

#include "engine/batch.h"
#include "fake_window.h"

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) return 2;
  skellivar::test_support::FakeCaller window;
  window.output_folder = argv[2];
  window.AddRow(argv[6]);
  if (argc == 8) window.choices.files_at_once = std::atoi(argv[7]);
  skellivar::EngineConfig config;
  config.app_folder = argv[1];
  config.state_folder = argv[3];
  config.lock_path = argv[4];
  config.log_path = argv[5];
  skellivar::EngineSeams seams;
  seams.power_off = [](unsigned) { return false; };
  seams.play_sound = [](const std::string&) {};
  skellivar::BatchDriver driver(
      window, [] { return skellivar::CompletionOptions{}; }, seams, config);
  driver.Convert();
  return 0;
}
