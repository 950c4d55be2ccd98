// The encoder's arguments for the three quality presets.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace skellivar {

inline constexpr int kPresetCount = 3;

// The preset selector's entries, item index 0, 1 and 2.
inline constexpr std::array<const char*, kPresetCount> kPresetNames = {
    "High Quality - Wii Best Quality - 848x480, MJPEG, 10 Mbit/s, 24 fps - "
    "PCM, 1536 Kbit/s, 48 kHz",
    "Standard Quality - Wii TV Set - 720x480, MJPEG, 8 Mbit/s, 24 fps - PCM, 1536 Kbit/s, 48 kHz",
    "Low Quality - Wii VGA - 640x480, MJPEG, 5 Mbit/s, 24 fps - PCM, 1411 Kbit/s, 44.1 kHz",
};

// The preset's argument text with the two paths put in place of %SOURCE% and %DEST% (letters
// of the placeholders compared without regard to case).
std::string BuildEncoderArgs(int preset, const std::string& source, const std::string& dest);

// The same arguments as a list: the template is split at blanks outside double quotes, the
// quotes are dropped, and the placeholders are replaced inside each argument, so every path
// reaches the encoder as exactly one argument whatever characters it holds.
std::vector<std::string> EncoderArgumentList(int preset, const std::string& source,
                                             const std::string& dest);

}  // namespace skellivar
