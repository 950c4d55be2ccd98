// Only one copy of the program runs: a second start hands over to the first and ends.
#pragma once

#include <windows.h>

namespace skellivar {

// Per session: each signed-in user runs a copy of their own.
inline constexpr const wchar_t* kSingleInstanceMutexName = L"Local\\Skellivar.SingleInstance";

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

// Restores the running copy's main window if it is minimised and brings it to the front.
// False when no such window was found.
bool BringRunningCopyForward(const wchar_t* window_class);

}  // namespace skellivar
