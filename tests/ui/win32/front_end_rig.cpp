/*
 * Starts the real main window with its outward calls swapped for recorders. Start has Seams build
 * the replacements from the rig's switches and hands them to the program's own start function. The
 * switches and the countdown length are read at that moment, while the picked files, the picked
 * folder and the clock step are looked up at each call and may change later. The replacements
 * point back into the rig, so it must outlive the window.
 */
#include "front_end_rig.h"

#include <commctrl.h>
#include <objbase.h>

#include <fstream>
#include <memory>

#include "system/files.h"
#include "system/paths.h"
#include "system/wide_text.h"
#include "ui/win32/program_start.h"

namespace skellivar::test_support {

namespace {

class RecordedFeedback final : public DesktopFeedback {
 public:
  explicit RecordedFeedback(DesktopCalls& calls) : calls_(calls) {}
  // Destruction is itself recorded, which lets a test see when the window lets go of its feedback.
  ~RecordedFeedback() override { calls_.dropped = true; }
  RecordedFeedback(const RecordedFeedback&) = delete;
  RecordedFeedback& operator=(const RecordedFeedback&) = delete;

  void TaskbarButtonCreated() override { ++calls_.buttons_created; }
  void ShowDesktopProgress(const DesktopProgress& progress) override {
    calls_.progress.push_back(progress);
  }
  void NotifyBatchEnded(const std::string& text) override { calls_.notifications.push_back(text); }

 private:
  DesktopCalls& calls_;
};

}  // namespace

FrontEndRig::FrontEndRig()
    : com_ready_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
}

FrontEndRig::~FrontEndRig() {
  // Only a successful CoInitializeEx is balanced, and that includes the case where COM was already
  // initialised on this thread.
  if (com_ready_) CoUninitialize();
}

MainWindowSeams FrontEndRig::Seams() {
  MainWindowSeams seams;
  // Left unset, these seams leave the window with its real dialogs.
  if (!real_dialogs) {
    seams.pick_video_files = [this](HWND owner, const std::string& start_folder) {
      dialog_owners.push_back(owner);
      add_start_folders.push_back(start_folder);
      return files_to_pick;
    };
    seams.pick_folder = [this](HWND owner) {
      dialog_owners.push_back(owner);
      return folder_to_pick;
    };
    seams.pick_folder_to_add = [this](HWND owner, const std::string& start_folder) {
      dialog_owners.push_back(owner);
      add_start_folders.push_back(start_folder);
      return folder_to_pick;
    };
  }
  seams.open_in_shell = [this](const std::string& target) { opened.push_back(target); };
  if (!real_desktop_feedback) {
    seams.desktop_feedback = [this](HWND) -> std::unique_ptr<DesktopFeedback> {
      return std::make_unique<RecordedFeedback>(desktop);
    };
  }
  seams.app.engine.play_sound = [this](const std::string& wav) { sounds_played.push_back(wav); };
  seams.app.engine.power_off = [this](unsigned flags) {
    power_offs.push_back(flags);
    // Reports success although nothing is switched off.
    return true;
  };
  seams.app.config.app_folder = encoder.app_folder();
  seams.app.config.log_path = encoder.log_path();
  seams.app.config.lock_path = encoder.app_folder() + "skellivar.lock";
  seams.app.config.knobs.automatic_files_at_once = 1;
  seams.app.power_off_countdown = power_off_countdown;
  // With a step of 250 ms the readings are 250, 500, 750 ms from the clock's zero, unrelated to
  // the real time read before the step was set.
  seams.app.clock = [this] {
    return clock_tick ? clock_now_ += *clock_tick : std::chrono::steady_clock::now();
  };
  return seams;
}

std::unique_ptr<MainWindow> FrontEndRig::Start(const std::vector<std::string>& files) {
  return StartMainWindow(files, SW_SHOWNORMAL, Seams());
}

// A folder within the name must exist already, since only the file is created.
std::string FrontEndRig::AddSource(const std::string& name, std::size_t bytes) const {
  const std::string path = Scratch() + name;
  std::ofstream(Widen(path).c_str(), std::ios::binary) << std::string(bytes, 'v');
  return path;
}

std::string FrontEndRig::OutputFolder() const {
  const std::string folder = Scratch() + "out\\";
  ForceDirectories(folder);
  return folder;
}

void FrontEndRig::InstallSound() const {
  const std::string folder = encoder.app_folder() + "sound\\";
  ForceDirectories(folder);
  // Just enough for the file to exist; it holds no playable sound.
  std::ofstream(Widen(folder + "music-box-big-daddy.wav").c_str(), std::ios::binary) << "RIFF";
}

}  // namespace skellivar::test_support
