// Skellivar for Windows: one copy per session, one window thread.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <exception>

#include "app/brand.h"
#include "ui/win32/error_report.h"
#include "ui/win32/main_window.h"
#include "ui/win32/message_pump.h"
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

int RunProgram(int show_command) {
  skellivar::MainWindow main_window;
  main_window.Show(show_command);
  return skellivar::RunMessageLoop();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
  const skellivar::SingleInstance instance(skellivar::kSingleInstanceMutexName);
  if (!instance.IsFirst()) {
    skellivar::BringRunningCopyForward(skellivar::kMainWindowClass);
    return 0;
  }
  const ComApartment apartment;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  try {
    return RunProgram(show_command);
  } catch (const std::exception& e) {
    skellivar::ShowErrorMessage(nullptr, e.what());
    return 1;
  }
}
