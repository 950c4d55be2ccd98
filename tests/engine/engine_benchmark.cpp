// How much the engine adds to the encoder's own work, and what it costs while it waits.
// Prints figures; not a test. Run from the build's bin folder (the encoder lies in bin/ffmpeg).
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "engine/encoder_args.h"
#include "engine/engine_context.h"
#include "engine/progress.h"
#include "real_encoder_rig.h"
#include "scratch.h"

namespace skellivar::testing {
namespace {

constexpr int kClips = 8;
constexpr int kClipSeconds = 20;
constexpr int kPreset = 0;
constexpr std::size_t kLogBytes = 10 * 1024 * 1024;
constexpr int kLooks = 50;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> MakeClips(const RealEncoderRig& rig) {
  std::vector<std::string> clips;
  for (int i = 0; i < kClips; ++i)
    clips.push_back(rig.InputFolder() + "clip-" + std::to_string(i) + ".mp4");
  rig.MakeClip(clips[0], kClipSeconds);
  for (int i = 1; i < kClips; ++i) std::filesystem::copy_file(U8Path(clips[0]), U8Path(clips[i]));
  return clips;
}

double RunDirectly(const RealEncoderRig& rig, const std::vector<std::string>& clips) {
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const std::string output = rig.OutputFolder() + "direct-" + std::to_string(i) + ".avi";
    if (RunToEnd(rig.Encoder(), EncoderArgumentList(kPreset, clips[i], output), rig.ToolLog()) !=
        0) {
      throw std::runtime_error("the encoder failed on " + clips[i]);
    }
  }
  return SecondsSince(start);
}

struct EngineRun {
  double wall_seconds;
  double cpu_seconds;
};

EngineRun RunThroughEngine(RealEncoderRig& rig, const std::vector<std::string>& clips) {
  for (const std::string& clip : clips) rig.window.AddRow(clip);
  rig.window.preset = kPreset;
  const double cpu_before = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  rig.driver.Convert();
  EngineRun run{SecondsSince(start), ProcessCpuSeconds() - cpu_before};
  for (const std::string& status : rig.window.statuses) {
    if (status != "Converted") throw std::runtime_error("a row ended as " + status);
  }
  return run;
}

// A log as the encoder leaves it after a long conversion: progress reports ending with a lone CR.
double MillisecondsPerLook(const ScratchFolder& scratch) {
  const std::string report =
      "frame= 1234 fps= 50 q=2.0 size=   12345kB time=00:01:23.45 bitrate=1234.5kbits/s "
      "speed=2.00x\r";
  std::string log = "ffmpeg version\r\n  Duration: 00:30:00.00, start: 0.000000\r\n";
  while (log.size() < kLogBytes) log += report;
  const std::string log_path = scratch / "big.log";
  WriteBytes(log_path, log);

  FakeWindow window;
  ConversionState state;
  EngineConfig config;
  config.log_path = log_path;
  EngineContext context{state, window, config};
  LookAtProgress(context);  // the file in the cache, as it is while the encoder writes it
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kLooks; ++i) LookAtProgress(context);
  if (window.progress_position != 83) throw std::runtime_error("the look missed the report");
  return SecondsSince(start) * 1000.0 / kLooks;
}

int Run() {
  RealEncoderRig rig;
  std::printf("Making %d clips of %d s...\n", kClips, kClipSeconds);
  const std::vector<std::string> clips = MakeClips(rig);
  RunToEnd(rig.Encoder(), EncoderArgumentList(kPreset, clips[0], rig.OutputFolder() + "warm.avi"),
           rig.ToolLog());

  std::printf("Running the encoder directly %d times...\n", kClips);
  const double direct = RunDirectly(rig, clips);
  std::printf("Running a batch of %d through the engine...\n", kClips);
  const EngineRun engine = RunThroughEngine(rig, clips);
  ScratchFolder scratch;
  const double look_ms = MillisecondsPerLook(scratch);

  std::printf("\n%d clips of %d s, preset %d\n", kClips, kClipSeconds, kPreset);
  std::printf("  encoder started directly:  %8.2f s wall\n", direct);
  std::printf("  batch through the engine:  %8.2f s wall\n", engine.wall_seconds);
  std::printf("  overhead per file:         %8.2f s   (target <= 1.7 s)\n",
              (engine.wall_seconds - direct) / kClips);
  std::printf("  engine CPU while waiting:  %8.2f s = %.2f %% of one core   (target < 2 %%)\n",
              engine.cpu_seconds, 100.0 * engine.cpu_seconds / engine.wall_seconds);
  std::printf("  one progress look, %zu MB log: %.2f ms   (target < 5 ms)\n",
              kLogBytes / (1024 * 1024), look_ms);
  return 0;
}

}  // namespace
}  // namespace skellivar::testing

int main() {
  try {
    return skellivar::testing::Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}
