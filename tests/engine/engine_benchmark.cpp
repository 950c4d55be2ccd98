// How much the engine adds to the encoder's own work, and what it costs while it waits.
// Prints figures next to their targets; not a test. Run from the build's bin folder (the encoder
// lies in bin/ffmpeg). Optional argument: the number of short clips (default 50). Each set runs
// three times, directly and through the engine, taking turns at going first, and the fastest run
// of each counts: on a machine that others share, what they take varies from minute to minute.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_model.h"
#include "cli/console_view.h"
#include "cpu_time.h"
#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "engine/progress.h"
#include "engine/row_context.h"
#include "real_encoder_rig.h"
#include "scratch.h"

namespace skellivar::test_support {
namespace {

constexpr int kPreset = 0;
constexpr std::size_t kLogBytes = 10 * 1024 * 1024;
constexpr int kLooks = 50;
constexpr int kRounds = 3;
// Long enough for several seconds of steady encoding under Wine and natively.
constexpr int kSteadySeconds = 300;

#ifdef _WIN32
constexpr const char* kPlace = "under Wine (or Windows)";
constexpr double kOverheadTarget = 0.15, kCpuTarget = 0.5, kLookTarget = 10.0;
#else
constexpr const char* kPlace = "natively";
constexpr double kOverheadTarget = 0.15, kCpuTarget = 0.3, kLookTarget = 1.0;
#endif

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ClipSet {
  std::string name;
  std::vector<std::string> clips;
};

ClipSet MakeClips(const RealEncoderRig& rig, const std::string& stem, int count,
                  const std::string& length) {
  ClipSet set{std::to_string(count) + (count == 1 ? " clip of " : " clips of ") + length + " s",
              {}};
  for (int i = 0; i < count; ++i) {
    set.clips.push_back(rig.InputFolder() + stem + "-" + std::to_string(i) + ".mp4");
  }
  rig.MakeClip(set.clips[0], length);
  for (int i = 1; i < count; ++i) {
    std::filesystem::copy_file(U8Path(set.clips[0]),
                               U8Path(set.clips[static_cast<std::size_t>(i)]));
  }
  return set;
}

// The same encoder command as the engine's, one file after another, each awaited by blocking on
// its end.
double RunDirectly(const RealEncoderRig& rig, const ClipSet& set) {
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < set.clips.size(); ++i) {
    const TemporaryFiles output(rig.OutputFolder(), "direct-" + std::to_string(i));
    if (RunToEnd(
            rig.Encoder(),
            PartedEncoderArgumentList(kPreset, set.clips[i], output.Folder() + output.PartPattern(),
                                      PartSeconds(kPreset)),
            rig.ToolLog()) != 0) {
      throw std::runtime_error("the encoder failed on " + set.clips[i]);
    }
  }
  return SecondsSince(start);
}

struct EngineRun {
  double wall_seconds;
  double cpu_seconds;
};

// Through the console program's view and the application model, as skellivar-cli runs a batch.
EngineRun RunThroughEngine(const RealEncoderRig& rig, const ClipSet& set) {
  ConsoleOutput quiet{[](std::string_view) {}, [](std::string_view) {}, false};
  ConsoleView window(rig.OutputFolder(), kPreset, quiet, [] { return InterruptCounts{}; });
  MainWindowModel model(
      window, [] { return CompletionOptions{.play_sound = false}; }, nullptr, QueueLife::InMemory,
      AppSeams{RealEncoderRig::QuietSeams(), rig.Places()});
  window.Connect(model);
  model.AddFiles(set.clips);
  const double cpu_before = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  model.Convert();
  const EngineRun run{SecondsSince(start), ProcessCpuSeconds() - cpu_before};
  for (int row = 0; row < model.Queue().Count(); ++row) {
    if (model.Queue().Row(row).result.state != RowState::Converted) {
      throw std::runtime_error("a row ended as " + model.Queue().Row(row).Status());
    }
  }
  return run;
}

// A log as the encoder leaves it after a long conversion: progress reports ending with a lone CR.
struct LookCost {
  double wall_ms;
  double cpu_ms;
};

LookCost CostPerLook(const ScratchFolder& scratch) {
  const std::string report =
      "frame= 1234 fps= 50 q=2.0 size=   12345kB time=00:01:23.45 bitrate=1234.5kbits/s "
      "speed=2.00x\r";
  std::string log = "ffmpeg version\r\n  Duration: 00:30:00.00, start: 0.000000\r\n";
  while (log.size() < kLogBytes) log += report;
  const std::string log_path = scratch / "big.log";
  WriteBytes(log_path, log);

  CallerThreadContext on;
  on.config.log_path = log_path;
  RowContext& context = on.context;
  ConversionRow row;
  row.log_path = log_path;
  LookAtProgress(context, row);  // the file in the cache, as it is while the encoder writes it
  const double cpu_before = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kLooks; ++i) LookAtProgress(context, row);
  if (on.window.progress_position != 83) throw std::runtime_error("the look missed the report");
  return {SecondsSince(start) * 1000.0 / kLooks,
          (ProcessCpuSeconds() - cpu_before) * 1000.0 / kLooks};
}

// The program's processor time while one long conversion runs, from the first progress report to
// a second before the batch ends: what the engine costs while it only waits. A second thread takes
// the samples; once the reports have begun, it only reads the clock between its sleeps.
double WaitingCpuPercent(const RealEncoderRig& rig, const ClipSet& one_long_clip) {
  struct Sample {
    double wall;
    double cpu;
  };
  std::vector<Sample> samples;
  std::atomic<bool> batch_done{false};
  ForceDelete(rig.EngineLog());
  const Clock::time_point start = Clock::now();
  std::thread sampler([&] {
    bool reporting = false;
    while (!batch_done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      reporting = reporting || ReadFileText(rig.EngineLog()).find("frame=") != std::string::npos;
      if (reporting) samples.push_back({SecondsSince(start), ProcessCpuSeconds()});
    }
  });
  RunThroughEngine(rig, one_long_clip);
  const double batch_end = SecondsSince(start);
  batch_done = true;
  sampler.join();
  while (!samples.empty() && samples.back().wall > batch_end - 1.0) samples.pop_back();
  if (samples.size() < 2) throw std::runtime_error("the conversion was too short to sample");
  return 100.0 * (samples.back().cpu - samples.front().cpu) /
         (samples.back().wall - samples.front().wall);
}

struct SetFigures {
  std::string name;
  double direct;
  EngineRun engine;
  std::size_t files;
};

int Run(int short_clips) {
  RealEncoderRig rig;
  std::printf("Making the clips...\n");
  const ClipSet long_set = MakeClips(rig, "long", 6, "20");
  const ClipSet short_set = MakeClips(rig, "short", short_clips, "0.5");
  const ClipSet steady_set = MakeClips(rig, "steady", 1, std::to_string(kSteadySeconds));
  RunToEnd(rig.Encoder(),
           EncoderArgumentList(kPreset, long_set.clips[0], rig.OutputFolder() + "warm.avi"),
           rig.ToolLog());

  std::vector<SetFigures> figures;
  for (const ClipSet* set : {&long_set, &short_set}) {
    SetFigures best{set->name, 1e9, {1e9, 0}, set->clips.size()};
    // Whichever runs second writes while the first one's output is still being flushed to the
    // disk: the two take turns at going first.
    for (int round = 1; round <= kRounds; ++round) {
      const bool direct_first = round % 2 == 1;
      std::printf("%s, round %d: %s...\n", set->name.c_str(), round,
                  direct_first ? "the encoder directly, then a batch through the engine"
                               : "a batch through the engine, then the encoder directly");
      if (direct_first) best.direct = std::min(best.direct, RunDirectly(rig, *set));
      const EngineRun engine = RunThroughEngine(rig, *set);
      if (engine.wall_seconds < best.engine.wall_seconds) best.engine = engine;
      if (!direct_first) best.direct = std::min(best.direct, RunDirectly(rig, *set));
    }
    figures.push_back(best);
  }
  std::printf("%s: the engine's processor time while the encoder runs...\n",
              steady_set.name.c_str());
  const double waiting_cpu = WaitingCpuPercent(rig, steady_set);
  ScratchFolder scratch;
  const LookCost look = CostPerLook(scratch);

  std::printf("\nEngine benchmark, %s, preset %d, console view\n", kPlace, kPreset);
  std::printf("| figure | measured | target |\n|---|---|---|\n");
  for (const SetFigures& f : figures) {
    const double files = static_cast<double>(f.files);
    std::printf("| %s: encoder directly / batch | %.2f s / %.2f s | |\n", f.name.c_str(), f.direct,
                f.engine.wall_seconds);
    std::printf("| %s: overhead per file | %.3f s | <= %.2f s |\n", f.name.c_str(),
                (f.engine.wall_seconds - f.direct) / files, kOverheadTarget);
    std::printf("| %s: engine processor time per file (start, looks, judging) | %.1f ms | |\n",
                f.name.c_str(), 1000.0 * f.engine.cpu_seconds / files);
  }
  std::printf(
      "| engine CPU while the encoder runs (one clip of %d s) | %.2f %% of a core | <= %.1f "
      "%% |\n",
      kSteadySeconds, waiting_cpu, kCpuTarget);
  std::printf(
      "| one progress look, %zu MB log (processor time; wall) | %.3f ms; %.3f ms | <= %.0f "
      "ms |\n",
      kLogBytes / (1024 * 1024), look.cpu_ms, look.wall_ms, kLookTarget);
  return 0;
}

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  try {
    return skellivar::test_support::Run(argc > 1 ? std::atoi(argv[1]) : 50);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}
