// The names under which the program shows itself to the user and to Windows, and the addresses
// its links open. Kept in one place so that a fork changes them here only.
#pragma once

namespace skellivar {

// The application title: the task-bar button's text and the caption of the message boxes.
inline constexpr const char* kApplicationTitle = "Skellivar";
inline constexpr const wchar_t* kMainWindowCaption = L"Skellivar v1.0";

// The project's own pages, opened by the two links of the banner.
inline constexpr const char* kWebsiteUrl = "https://skellivar.example.org/";
inline constexpr const wchar_t* kWebsiteCaption = L"skellivar.example.org";
inline constexpr const char* kSocialPageUrl = "https://social.example.org/skellivar";
inline constexpr const wchar_t* kWebsiteHint = L"Visit our website";
inline constexpr const wchar_t* kSocialPageHint = L"Follow us on Facebook";

// Per session: each signed-in user runs a copy of their own.
inline constexpr const wchar_t* kSingleInstanceMutexName = L"Local\\Skellivar.SingleInstance";

}  // namespace skellivar
