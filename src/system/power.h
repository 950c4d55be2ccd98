// Powering the computer off when a batch is done. Tests never call this: it sits behind a seam.
#pragma once

namespace skellivar {

// EWX_POWEROFF (8) with EWX_FORCEIFHUNG (0x10): other programs are asked to close first, so
// nobody's unsaved work is thrown away.
inline constexpr unsigned kPowerOffFlags = 0x18;

// Windows: enables the shutdown privilege and calls ExitWindowsEx with `flags`. Linux: asks the
// login manager to power off without asking the user. True when the request was accepted.
bool PowerOffComputer(unsigned flags);

}  // namespace skellivar
