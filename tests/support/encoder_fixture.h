// A private encoder for tests: a copy of the encoder double (encoder_double.cpp) set up as a
// program's encoder would be, in a temporary folder of its own:
//   <scratch folder>/                 app_folder()
//   <scratch folder>/ffmpeg/          encoder_folder(): the double's script and arguments
//   <scratch folder>/ffmpeg/ffmpeg    encoder_path() ("ffmpeg.exe" on Windows)
// Several fixtures may live at once, in one test or in tests running in parallel; each one's
// encoder has a path of its own, so ending the encoder of one never touches another's.
// Test programs using it must run from the build's bin folder, where the double is built.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"

namespace skellivar::test_support {

// A script for the encoder double: it describes an input of one minute, writes more output
// than a failed attempt leaves, and then runs until it is ended.
inline constexpr const char* kEncoderThatRunsUntilEnded =
    "err Input #0, avi, from 'in':\\n  Duration: 00:01:00.00, start: 0.000000, bitrate: 1 kb/s\\n"
    "  Stream #0:0: Video: h264, 320x240\\n  Stream #0:1: Audio: aac, 48000 Hz\\n\n"
    "err Output #0, avi, to 'out':\\n\n"
    "err frame=   24 fps=0.0 q=2.0 size=     256kB time=00:00:01.00 bitrate=1.0kbits/s\\r\n"
    "output 20000\n"
    "hang\n";

// A script for the encoder double: an input of ten minutes converted at ten times real time, one
// report a second for 20 seconds; then it runs until it is ended.
inline std::string TenMinutesAtTenTimesRealTime() {
  std::string script =
      "err Input #0, mov,mp4, from 'in.mp4':\\n  Duration: 00:10:00.00, start: 0.000000\\n\n";
  for (int second = 1; second <= 20; ++second) {
    script += "err frame=  240 fps=240 q=2.0 size=  2560kB time=00:0" + std::to_string(second / 6) +
              ":" + std::to_string(second % 6) + "0.00 bitrate=1.0kbits/s\\r\nsleep 1000\n";
  }
  return script + "output 20000\nhang\n";
}

// A batch has its sources described before it converts them: this describes a source as the
// script above does, ten minutes long. Written beside the source as "<source>.describe".
inline constexpr const char* kDescribedAsTenMinutes =
    "err Input #0, mov,mp4, from 'in.mp4':\\n  Duration: 00:10:00.00, start: 0.000000\\n\n"
    "exit 1\n";

class EncoderFixture {
 public:
  // Throws std::runtime_error when the folder or the copy cannot be made.
  EncoderFixture();
  EncoderFixture(const EncoderFixture&) = delete;
  EncoderFixture& operator=(const EncoderFixture&) = delete;

  const std::string& app_folder() const { return app_folder_; }
  std::string encoder_folder() const;
  std::string encoder_path() const;
  // A log file path inside app_folder(), for tests that must not use the user's real log.
  std::string log_path() const;

  // Sets what the next runs do: script lines as encoder_double.cpp describes them, joined by
  // line breaks. Replaces the previous script; "" makes a run do nothing and exit with 0.
  void WriteScript(const std::string& script) const;
  // Without a script a run acts like a quick successful conversion.
  void RemoveScript() const;
  // The arguments of the latest run, as the double received them; empty before any run.
  std::vector<std::string> LastArguments() const;
  // The process id the latest run wrote as it started; 0 before any run.
  std::uint32_t LastProcessId() const;

 private:
  ScratchFolder folder_;  // removed with the fixture
  std::string app_folder_;
};

// The first parts that encoders are writing in `folder` under their rows' temporary names
// (".skellivar-<row token>-1.partial"), whichever program started them, with their sizes.
std::vector<std::pair<std::string, std::int64_t>> FirstPartsBeingWritten(const std::string& folder);
// Whether exactly `count` such parts of `size` bytes are there.
bool FirstPartsWritten(const std::string& folder, std::int64_t size, std::size_t count = 1);

// Whether a process of that id runs now (one that has ended but was not yet collected does not).
// For ids the test learned from its own children only.
bool ProcessRuns(std::uint32_t id);

}  // namespace skellivar::test_support
