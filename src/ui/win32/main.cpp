// Skellivar for Windows: one copy per session, one window thread.
// `Skellivar.exe clip.mp4 holiday.mkv` queues the files, in this copy or in the one already
// running.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <exception>
#include <string>
#include <vector>

#include "app/brand.h"
#include "ui/win32/error_report.h"
#include "ui/win32/main_window.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/program_start.h"
#include "ui/win32/single_instance.h"
#include "ui/win32/window_classes.h"

namespace {

// The shell's folder dialog and icons want a single-threaded apartment on the window thread.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

int RunProgram(const std::vector<std::string>& files, int show_command) {
  const auto main_window = skellivar::StartMainWindow(files, show_command);
  return skellivar::RunMessageLoop();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
  const std::vector<std::string> files =
      skellivar::FilesToOpen(skellivar::CommandLineArguments(GetCommandLineW()));
  const skellivar::SingleInstance instance(skellivar::kSingleInstanceMutexName);
  // A copy that is closing, or gone without a window, refuses: then this one runs after all.
  if (!instance.IsFirst() && skellivar::HandOverToRunningCopy(skellivar::kMainWindowClass, files)) {
    return 0;
  }
  const ComApartment apartment;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  try {
    return RunProgram(files, show_command);
  } catch (const std::exception& e) {
    skellivar::ShowErrorMessage(nullptr, e.what());
    return 1;
  }
}
