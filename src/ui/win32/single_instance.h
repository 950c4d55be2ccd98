// Only one copy of the program runs: a second start hands its files over to the first and ends.
//
// The hand-over is a WM_COPYDATA message to the running copy's main window carrying the files'
// absolute paths in UTF-16, each ended by a null. Any program of the session can send that
// message, so the receiving side takes nothing from it but a list of absolute paths.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace skellivar {

// Per session: each signed-in user runs a copy of their own.
inline constexpr const wchar_t* kSingleInstanceMutexName = L"Local\\Skellivar.SingleInstance";

// How long a second start waits for the running copy to show its window and take its files.
inline constexpr std::chrono::milliseconds kHandOverTimeout{3000};

class SingleInstance {
 public:
  explicit SingleInstance(const wchar_t* mutex_name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another copy already holds the name.
  bool IsFirst() const { return first_; }

 private:
  HANDLE mutex_;
  bool first_;
};

// Hands `files` (absolute paths) to the running copy's main window, then restores that window
// and brings it to the front. True only when the running copy took them: a copy that is closing
// refuses, and one that shows no window within `timeout` cannot take them; this start must then
// run itself, or the files would be lost.
bool HandOverToRunningCopy(const wchar_t* window_class, const std::vector<std::string>& files,
                           std::chrono::milliseconds timeout = kHandOverTimeout);

// The paths a WM_COPYDATA message carries when it is a hand-over: nothing when it is not one, or
// when its data is not a list of absolute paths.
std::optional<std::vector<std::string>> HandedOverFiles(const COPYDATASTRUCT& message);

}  // namespace skellivar
