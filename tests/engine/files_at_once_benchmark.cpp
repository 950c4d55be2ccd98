// How a batch's time moves with the files it converts at once, against the encoder run directly
// one and two at a time. Prints figures next to their targets; not a test. Run from the build's
// bin folder (the encoder lies in bin/ffmpeg). Optional argument: the rounds (default 2). Every
// round runs each configuration once, the order turned round every other round so that each takes
// its turn at going first; the fastest run of each counts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "batch_measures.h"
#include "engine/files_at_once.h"

namespace skellivar::test_support {
namespace {

constexpr int kPreset = 1;
constexpr int kClips = 8;
constexpr const char* kClipSource = "clip-720p-20.mp4";  // 20 s, 720p H.264 + AAC

#ifdef _WIN32
constexpr const char* kPlace = "under Wine (or Windows)";
constexpr double kCpuTarget = 0.5;
#else
constexpr const char* kPlace = "natively";
constexpr double kCpuTarget = 0.3;
#endif
constexpr double kWallTarget = 0.05;  // within 5 % of the encoder run directly

struct Configuration {
  std::string name;
  bool through_engine;
  int count;  // files at once (the engine's choice), or encoders at a time
  BatchFigures best;
};

int Run(int rounds) {
  RealEncoderRig rig;
  std::printf("Making the clips...\n");
  std::vector<std::string> clips;
  for (int i = 0; i < kClips; ++i) {
    clips.push_back(rig.InputFolder() + "clip-" + std::to_string(i) + ".mp4");
    RealEncoderRig::CopySource(kClipSource, clips.back());
  }
  // The first run reads the encoder and the clips from the disk: a run before all of them.
  RunToEnd(rig.Encoder(), EncoderArgumentList(kPreset, clips[0], rig.OutputFolder() + "warm.avi"),
           rig.ToolLog());

  const int automatic = FilesAtOnce(kAutomaticFilesAtOnce);
  std::vector<Configuration> configurations = {
      {"the encoder directly, one at a time", false, 1, {}},
      {"the encoder directly, two at a time", false, 2, {}},
      {"batch, 1 file at once", true, 1, {}},
      {"batch, 2 files at once", true, 2, {}},
      {"batch, 3 files at once", true, 3, {}},
      {"batch, Automatic (" + std::to_string(automatic) + " here)",
       true,
       kAutomaticFilesAtOnce,
       {}},
  };
  for (int round = 1; round <= rounds; ++round) {
    std::vector<Configuration*> order;
    for (Configuration& c : configurations) order.push_back(&c);
    if (round % 2 == 0) std::reverse(order.begin(), order.end());
    for (Configuration* c : order) {
      std::printf("Round %d: %s...\n", round, c->name.c_str());
      KeepFastest(c->best, c->through_engine ? RunThroughEngine(rig, clips, kPreset, c->count)
                                             : RunDirectly(rig, clips, kPreset, c->count));
    }
  }

  const double one_at_a_time = configurations[0].best.wall_seconds;
  const double best_direct = std::min(one_at_a_time, configurations[1].best.wall_seconds);
  std::printf("\nFiles at once, %s, %d clips of 20 s 720p H.264 + AAC, preset %d, console view\n",
              kPlace, kClips, kPreset);
  std::printf(
      "| configuration | wall | encoders at once (mean) | engine CPU per running encoder "
      "| peak RSS "
      "per encoder | target |\n|---|---|---|---|---|---|\n");
  for (const Configuration& c : configurations) {
    const BatchFigures& f = c.best;
    std::string target;
    if (c.through_engine && c.count == 1) {
      target = "wall <= " + std::to_string(static_cast<int>(kWallTarget * 100)) +
               " % over one at a time directly";
    } else if (c.through_engine && c.count == kAutomaticFilesAtOnce) {
      target = "wall <= " + std::to_string(static_cast<int>(kWallTarget * 100)) +
               " % over the best direct run";
    }
    char cpu[64] = "";
    if (c.through_engine) {
      std::snprintf(cpu, sizeof cpu, "%.2f %% of a core (<= %.1f %%)",
                    100.0 * f.EngineCorePerEncoder(), kCpuTarget);
    }
    std::printf("| %s | %.2f s | %.2f | %s | %.0f MB | %s |\n", c.name.c_str(), f.wall_seconds,
                f.encoders_at_once, cpu, f.encoder_megabytes, target.c_str());
  }
  std::printf("| batch at 1 against one at a time directly | %+.1f %% | | | | <= +5 %% |\n",
              100.0 * (configurations[2].best.wall_seconds / one_at_a_time - 1.0));
  std::printf("| batch at Automatic against the best direct run | %+.1f %% | | | | <= +5 %% |\n",
              100.0 * (configurations[5].best.wall_seconds / best_direct - 1.0));
  return 0;
}

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  try {
    return skellivar::test_support::Run(argc > 1 ? std::max(std::atoi(argv[1]), 1) : 2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}
