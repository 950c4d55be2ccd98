// The encoder double's script lines (the double turns \n into a line break) and scripts made of
// them, shared by the engine's and the windows' tests.
#pragma once

#include <string>
#include <vector>

namespace skellivar::test_support {

// The encoder describes an input of 3 seconds.
inline constexpr const char* kDescribesInput =
    "err Input #0, mov,mp4, from 'in.mp4':\\n  Duration: 00:00:03.00, start: 0.000000, "
    "bitrate: 1000 kb/s\\n";
// A progress report at 1 second of the 3.
inline constexpr const char* kReportsProgress =
    "err frame=   24 fps=0.0 q=2.0 size=   256kB time=00:00:01.00 bitrate=2097.2kbits/s\\r";
// The last report of an encoder that got to the end of the 3-second input.
inline constexpr const char* kReportsWholeInput =
    "err frame=   72 fps=0.0 q=2.0 size=   768kB time=00:00:03.00 bitrate=2097.2kbits/s\\r";

// The lines as a script, each ended.
inline std::string Script(const std::vector<const char*>& lines) {
  std::string script;
  for (const char* line : lines) script.append(line).append("\n");
  return script;
}

// Describes the input, then runs until it is ended.
inline std::string HangsAfterDescribingInput() { return Script({kDescribesInput, "hang"}); }

}  // namespace skellivar::test_support
