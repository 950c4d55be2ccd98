// One start of the Windows program inside a test: the real windows, with the program's settings
// kept private (saved, emptied and put back), an encoder double and a log of the test's own,
// the dialogs answered by the test, and nothing opened in the shell, played or powered off.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "encoder_scripts.h"
#include "saved_settings_sandbox.h"
#include "ui/win32/main_window.h"

namespace skellivar::test_support {

// What the window told the desktop (its taskbar button, the notification area), in order.
struct DesktopCalls {
  int buttons_created = 0;
  std::vector<DesktopProgress> progress;
  std::vector<std::string> notifications;
  bool dropped = false;  // the window let go of its feedback
};

class FrontEndRig {
 public:
  FrontEndRig();
  ~FrontEndRig();
  FrontEndRig(const FrontEndRig&) = delete;
  FrontEndRig& operator=(const FrontEndRig&) = delete;

  // Creates the windows as the program starts them, shows the main window and queues `files`.
  std::unique_ptr<MainWindow> Start(const std::vector<std::string>& files = {});

  // A source file of `bytes` bytes in the test's own folder; returns its path.
  std::string AddSource(const std::string& name, std::size_t bytes = 100) const;
  // An existing folder of the test's own for the converted files, with a trailing delimiter.
  std::string OutputFolder() const;
  // Puts a completion sound in place, so that the batch's completion actions show.
  void InstallSound() const;
  const std::string& Scratch() const { return settings_.Scratch(); }

  // How the test answers the dialogs: nothing set means the real dialogs are shown.
  bool real_dialogs = false;
  std::vector<std::string> files_to_pick;
  std::optional<std::string> folder_to_pick;
  // What the program asked for.
  std::vector<HWND> dialog_owners;
  // The folders the Add and Add Folder dialogs were opened on ("": the dialog's own).
  std::vector<std::string> add_start_folders;
  std::vector<std::string> opened;
  std::vector<std::string> sounds_played;
  std::vector<unsigned> power_offs;
  // The taskbar and the notification area are only recorded, unless a test wants the real shell.
  bool real_desktop_feedback = false;
  DesktopCalls desktop;
  // How long the power-off countdown lasts; a test that lets it run out sets a short one.
  std::chrono::milliseconds power_off_countdown{2000};
  // Once set, the model's clock moves on by this much each time it is read (0: it stands still);
  // until then it is the real one.
  std::optional<std::chrono::milliseconds> clock_tick;

  EncoderFixture encoder;

 private:
  MainWindowSeams Seams();
  SavedSettingsSandbox settings_;
  bool com_ready_;
  std::chrono::steady_clock::time_point clock_now_;
};

inline HWND Item(const MainWindow& window, MainControl control) { return window.Control(control); }
// The queued paths, top to bottom: the File column shows each shortened to its width.
inline std::vector<std::string> QueuedPaths(const MainWindow& window) {
  std::vector<std::string> paths;
  for (int row = 0; row < window.Queue().Count(); ++row)
    paths.push_back(window.Queue().Row(row).path);
  return paths;
}
inline HWND SettingsItem(MainWindow& window, SettingsControl control) {
  return window.Settings().Control(control);
}

}  // namespace skellivar::test_support
