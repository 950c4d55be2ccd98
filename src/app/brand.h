// The program's names and the addresses of its own pages: every front-end shows these, and a
// fork changes them here only.
#pragma once

namespace skellivar {

// The task-bar button's text, the desktop's name for the program and the message boxes' caption.
inline constexpr const char* kApplicationTitle = "Skellivar";
inline constexpr const char* kMainWindowCaption = "Skellivar v1.0";
inline constexpr const char* kTagline = "Convert video files to Wii compatible format";

// The names the Linux packages install under: the desktop entry's id (its file name without
// ".desktop") and the icon's name in the icon theme.
inline constexpr const char* kDesktopFileId = "org.example.skellivar";
inline constexpr const char* kIconName = "skellivar";

// The banner's link and badge and the pages they open.
inline constexpr const char* kWebsiteCaption = "skellivar.example.org";
inline constexpr const char* kWebsiteAddress = "https://skellivar.example.org/";
inline constexpr const char* kWebsiteHint = "Visit our website";
inline constexpr const char* kSocialPageAddress = "https://social.example.org/skellivar";
inline constexpr const char* kSocialPageHint = "Follow us on Facebook";

}  // namespace skellivar
