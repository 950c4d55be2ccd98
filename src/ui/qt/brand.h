// The program's names and the addresses of its own pages, kept in one place so that a fork
// changes them here only.
#pragma once

namespace skellivar::qt {

// The application title: message box captions and the desktop's name for the program.
inline constexpr const char* kApplicationTitle = "Skellivar";
inline constexpr const char* kMainWindowCaption = "Skellivar v1.0";

// The link in the banner, and the two pages it and the badge open.
inline constexpr const char* kWebSiteCaption = "skellivar.example.org";
inline constexpr const char* kWebSiteAddress = "https://skellivar.example.org";
inline constexpr const char* kSocialPageAddress = "https://social.example.org/skellivar";

}  // namespace skellivar::qt
