// How long the Win32 window takes to queue a dropped folder of 5,000 video files, from the drop
// until the list has drawn every row: on a fresh window, and again after Clear All (the queue's
// icons and memory must not grow with every path it has seen). Prints figures next to the
// target; not a test. Run under Wine through scripts/wine-run.sh, under a virtual display; the
// Qt window's figure on the same machine comes from bin/qt_drop_benchmark.
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "front_end_rig.h"
#include "system/files.h"
#include "system/wide_text.h"

namespace skellivar::test_support {
namespace {

constexpr int kRounds = 3;

// What the shell hands over when a folder is dropped onto the list.
HDROP DropOf(const std::string& folder) {
  const std::wstring path = Widen(folder);
  const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  path.copy(names, path.size());
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

double SecondsToDrop(MainWindow& window, const std::string& folder) {
  HWND list = Item(window, MainControl::QueueList);
  const auto started = std::chrono::steady_clock::now();
  SendMessageW(list, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(folder)), 0);
  UpdateWindow(window.Handle());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

int Run(int files) {
  FrontEndRig rig;
  const std::string folder = rig.Scratch() + "dropped\\";
  ForceDirectories(folder);
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip %05d.mp4", i);
    rig.AddSource("dropped\\" + std::string(name), 0);
  }
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  std::printf("Drop of a folder of %d video files on the Win32 window, under Wine (or Windows)\n",
              files);
  for (int round = 1; round <= kRounds; ++round) {
    if (round > 1) SendMessageW(Item(*window, MainControl::ClearAllButton), BM_CLICK, 0, 0);
    const double seconds = SecondsToDrop(*window, folder);
    const auto rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    std::printf("  %s: %.2f s (%ld rows)\n", round == 1 ? "fresh window" : "after Clear All",
                seconds, static_cast<long>(rows));
  }
  std::printf(
      "  target: within 2x of the Qt window's time on the same machine "
      "(bin/qt_drop_benchmark)\n");
  return 0;
}

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  try {
    return skellivar::test_support::Run(argc > 1 ? std::atoi(argv[1]) : 5000);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drop_benchmark: %s\n", error.what());
    return 1;
  }
}
