// Driving the program's real windows from a test in the same process, the way a person would:
// clicks, keys and texts go in as window messages; what the windows show is read back from them.
// Whatever has to happen while a batch or a modal dialog runs is done by a Ticker, whose ticks
// come through whichever message loop is running at the time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace skellivar::test_support {

// Calls `tick` with the milliseconds since its start, every `period_ms`, from whichever message
// loop runs on this thread (the batch's nested processing, a modal dialog's loop, a message
// box's), until it is destroyed. A tick that is still running is not entered again.
class Ticker {
 public:
  explicit Ticker(std::function<void(unsigned elapsed_ms)> tick, unsigned period_ms = 20);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND window_ = nullptr;
  std::function<void(unsigned)> tick_;
  DWORD start_;
  bool in_tick_ = false;
};

// Delivers this thread's messages until `done()` or `timeout_ms`; false on the timeout.
bool PumpUntil(const std::function<bool()>& done, unsigned timeout_ms = 30000);
void PumpFor(unsigned milliseconds);
// Takes a WM_QUIT waiting in this thread's queue; false when there is none.
bool TakeQuitMessage();

// A click as a person makes it: only on an enabled control.
void Click(HWND control);
std::string Text(HWND window);
void SetText(HWND window, const std::string& text);

// The list view's cell (column 0: the caption).
std::string Cell(HWND list, int row, int column);
std::vector<std::string> Column(HWND list, int column);
void SelectRows(HWND list, const std::vector<int>& rows);
int RowImage(HWND list, int row);

// A visible dialog of this thread (a message box, a common dialog) with that caption, or
// nullptr.
HWND FindThreadDialog(const std::string& caption);
// This thread's top-level window of the class `class_name`, shown or not, or nullptr.
HWND FindThreadWindow(const wchar_t* class_name);
// The text of a message box.
std::string MessageText(HWND box);
// Presses OK on a message box (or on any dialog).
void PressOk(HWND dialog);

// Whether a process started from `executable` still runs (only looked at: nothing is ended).
bool ProcessRunsFrom(const std::string& executable);

// The client area's size and the window's place, in pixels.
SIZE ClientSize(HWND window);
RECT WindowPlace(HWND window);

// Writes what `window` shows, frame included, as a 24-bit BMP file under the build folder
// (<build>/screenshots/<name>.bmp), once the screen shows what it drew (its messages are delivered
// meanwhile); returns the path, or "" when it could not.
std::string SaveScreenshot(HWND window, const std::string& name);

}  // namespace skellivar::test_support
