// The build's own encoder (bin/ffmpeg) set up in a private app folder, with a batch driver that
// uses it through a headless window: for the end-to-end tests and the benchmark.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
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
#include "system/text.h"
#include "system/wait.h"

namespace skellivar::test_support {

// Runs a program to its end with its output in `log`; the exit status, or nullopt when it cannot
// start or is still running after `limit` (it is then ended).
// It runs in `folder`, the tests' own folder unless told.
inline std::optional<int> RunToEnd(const std::string& executable,
                                   const std::vector<std::string>& arguments,
                                   const std::string& log,
                                   std::chrono::seconds limit = std::chrono::minutes(2),
                                   const std::string& folder = AppFolder()) {
  std::optional<ChildProcess> child = ChildProcess::Start({executable, arguments, folder, log});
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
      : driver(
            window, [] { return CompletionOptions{}; }, QuietSeams(), Places(limits)) {
    namespace fs = std::filesystem;
    fs::create_directories(U8Path(EncoderFolder()));
    fs::create_directories(U8Path(InputFolder()));
    fs::create_directories(U8Path(OutputFolder()));
    std::error_code error;
    fs::create_hard_link(U8Path(BuildEncoder()), U8Path(Encoder()), error);
    if (error) fs::copy_file(U8Path(BuildEncoder()), U8Path(Encoder()));
    window.output_folder = OutputFolder();
  }

  // The encoder under test: the build's own, or the one in the folder that
  // SKELLIVAR_TEST_ENCODER_FOLDER names (the tests run once more with our FFmpeg 7.1 build).
  static std::string BuildEncoder() {
    const char* folder = std::getenv("SKELLIVAR_TEST_ENCODER_FOLDER");
    if (folder != nullptr && *folder != '\0') {
      return IncludeTrailingPathDelimiter(folder) + kEncoderFileName;
    }
    return EncoderPathIn(AppFolder());
  }
  std::string AppDir() const { return scratch_ / "app" + kPathDelimiter; }
  std::string EncoderFolder() const { return EncoderFolderIn(AppDir()); }
  std::string Encoder() const { return EncoderPathIn(AppDir()); }
  std::string InputFolder() const { return scratch_ / "in" + kPathDelimiter; }
  std::string OutputFolder() const { return scratch_ / "out" + kPathDelimiter; }
  std::string ToolLog() const { return scratch_ / "tool.log"; }
  std::string EngineLog() const { return scratch_ / "conversion_output1.txt"; }
  std::string StateFolder() const { return scratch_ / "state"; }

  // One of the sources the build made (tests/support/sources.cmake), copied to `path`.
  static void CopySource(const std::string& name, const std::string& path) {
    const std::string made = AppFolder() + "sources" + kPathDelimiter + name;
    std::error_code error;
    std::filesystem::copy_file(U8Path(made), U8Path(path),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) throw std::runtime_error("cannot copy the source " + made + ": " + error.message());
  }
  // A clip with a moving test picture and a tone: video as stream 0, sound as stream 1.
  // `length` in seconds as the build made it ("0.5", "2").
  static void MakeClip(const std::string& path, const std::string& length) {
    CopySource("clip-" + length + ".mp4", path);
  }
  static void MakeClip(const std::string& path, int seconds) {
    MakeClip(path, std::to_string(seconds));
  }

  FakeCaller window;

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
    config.knobs.part_seconds = limits.part_seconds;
    config.knobs.worst_case_part_seconds = limits.worst_case_part_seconds;
    config.knobs.largest_part = limits.largest_part;
    config.app_folder = AppDir();
    config.log_path = EngineLog();
    config.lock_path = scratch_ / "batch.lock";
    config.knobs.automatic_files_at_once = 1;
    config.state_folder = StateFolder();
    // A loaded machine (Wine, sanitizers, tests side by side) may take longer than the program's
    // bound to describe a source; what the tests ask of the description is its duration.
    config.knobs.duration_probe_bound_ms = 60'000;
    return config;
  }

 private:
  ScratchFolder scratch_;

 public:
  BatchDriver driver;
};

}  // namespace skellivar::test_support
