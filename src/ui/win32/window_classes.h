// The class names of the program's own top-level windows. A second start looks for the running
// copy's main window by its class; the message pump hands the keyboard of all of them to the
// dialog manager, so that Tab, Enter and Escape work in each.
#pragma once

#include <array>

namespace skellivar {

inline constexpr const wchar_t* kMainWindowClass = L"SkellivarMainWindow";
inline constexpr const wchar_t* kSettingsWindowClass = L"SkellivarSettingsDialog";
inline constexpr const wchar_t* kLogWindowClass = L"SkellivarLogWindow";
inline constexpr const wchar_t* kCountdownWindowClass = L"SkellivarCountdownWindow";

inline constexpr std::array<const wchar_t*, 4> kProgramWindowClasses = {
    kMainWindowClass, kSettingsWindowClass, kLogWindowClass, kCountdownWindowClass};

}  // namespace skellivar
