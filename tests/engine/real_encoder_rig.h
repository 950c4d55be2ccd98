// The build's own encoder (bin/ffmpeg) set up in a private app folder, with a batch driver that
// uses it through a headless window: for the end-to-end tests and the benchmark.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/batch.h"
#include "fake_window.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/process.h"
#include "system/wait.h"

namespace skellivar::testing {

// Runs a program to its end with its output in `log`; the exit status, or nullopt when it cannot
// start or is still running after `limit` (it is then ended).
inline std::optional<int> RunToEnd(const std::string& executable,
                                   const std::vector<std::string>& arguments,
                                   const std::string& log,
                                   std::chrono::seconds limit = std::chrono::minutes(2)) {
  std::optional<ChildProcess> child =
      ChildProcess::Start({executable, arguments, AppFolder(), log});
  if (!child) return std::nullopt;
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (child->Running()) {
    if (std::chrono::steady_clock::now() > give_up) {
      child->End();
      return std::nullopt;
    }
    // Blocks until the end where the system signals it, so that a run timed here is not longer
    // than the program's own.
    if (child->EndedSignal() == kNoWaitObject) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      WaitForObject(child->EndedSignal(), 100);
    }
  }
  return child->ExitCode();
}

// How the rig's batches cut outputs into parts; 0: as the program does.
struct PartLimits {
  int part_seconds = 0;             // the parts' length
  int worst_case_part_seconds = 0;  // the parts' length when converted again
  std::int64_t largest_part = 0;    // the largest file a part may be
};

// The encoder is linked (or copied) in, so that no other test ending "its" encoder can end
// this one's.
class RealEncoderRig {
 public:
  explicit RealEncoderRig(PartLimits limits = {})
      : driver(window, completion_, QuietSeams(), Places(limits)) {
    namespace fs = std::filesystem;
    fs::create_directories(U8Path(EncoderFolder()));
    fs::create_directories(U8Path(InputFolder()));
    fs::create_directories(U8Path(OutputFolder()));
    std::error_code error;
    fs::create_hard_link(U8Path(BuildEncoder()), U8Path(Encoder()), error);
    if (error) fs::copy_file(U8Path(BuildEncoder()), U8Path(Encoder()));
    window.output_folder = OutputFolder();
  }

  static std::string BuildEncoder() {
    return AppFolder() + "ffmpeg" + kPathDelimiter + kEncoderFileName;
  }
  std::string AppDir() const { return scratch_ / "app" + kPathDelimiter; }
  std::string EncoderFolder() const { return AppDir() + "ffmpeg" + kPathDelimiter; }
  std::string Encoder() const { return EncoderFolder() + kEncoderFileName; }
  std::string InputFolder() const { return scratch_ / "in" + kPathDelimiter; }
  std::string OutputFolder() const { return scratch_ / "out" + kPathDelimiter; }
  std::string ToolLog() const { return scratch_ / "tool.log"; }
  std::string EngineLog() const { return scratch_ / "conversion_output1.txt"; }

  // A clip with a moving test picture and a tone: video as stream 0, sound as stream 1.
  void MakeClip(const std::string& path, int seconds) const {
    MakeClip(path, std::to_string(seconds));
  }
  // `length` in seconds as the encoder reads it ("0.5").
  void MakeClip(const std::string& path, const std::string& length) const {
    const std::optional<int> status = RunToEnd(
        Encoder(),
        {"-y", "-f", "lavfi", "-i", "testsrc=duration=" + length + ":size=320x240:rate=25", "-f",
         "lavfi", "-i", "sine=frequency=440:duration=" + length + ":sample_rate=44100", "-c:v",
         "mpeg4", "-c:a", "aac", "-shortest", path},
        ToolLog());
    if (status != 0) throw std::runtime_error("cannot make a clip: " + ReadFileText(ToolLog()));
  }

  FakeWindow window;

  // No power-off and no sound, whatever a batch is asked for.
  static EngineSeams QuietSeams() {
    EngineSeams seams;
    seams.power_off = [](unsigned) { return false; };
    seams.play_sound = [](const std::string&) {};
    return seams;
  }
  // The private app folder, log and batch lock.
  EngineConfig Places(PartLimits limits = {}) const {
    EngineConfig config;
    config.part_seconds = limits.part_seconds;
    config.worst_case_part_seconds = limits.worst_case_part_seconds;
    config.largest_part = limits.largest_part;
    config.app_folder = AppDir();
    config.log_path = EngineLog();
    config.lock_path = scratch_ / "batch.lock";
    return config;
  }

 private:
  ScratchFolder scratch_;
  CompletionSettings completion_;

 public:
  BatchDriver driver;
};

}  // namespace skellivar::testing
