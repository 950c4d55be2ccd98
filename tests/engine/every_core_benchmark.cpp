// Every core busy: the batch at one file at once and at Automatic against the limit the machine
// sets, the processor time of the one-at-a-time run (every row in one piece) over the logical
// processors, and a batch of clips against the encoder run directly N at a time. Prints figures
// next to their targets; not a test. scripts/every-core-benchmark.sh makes the sources with the
// host's FFmpeg and runs it:
//   every_core_benchmark SOURCES FILM_SECONDS CLIPS ROUNDS
// SOURCES holds film-1080p-<FILM_SECONDS>.mp4, film-480p-<FILM_SECONDS>.mp4 (23.976 fps, grain)
// and clip-720p-20.mp4, copied CLIPS times. Every round runs each configuration once, the order
// turned round every other round so that each takes its turn at going first; the fastest run of
// each counts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch_measures.h"
#include "engine/files_at_once.h"
#include "system/machine.h"

namespace skellivar::test_support {
namespace {

constexpr int kPreset = 1;

#ifdef _WIN32
constexpr const char* kPlace = "under Wine (or Windows)";
constexpr double kFilmTarget = 1.25;
// Wine's figures of another process's processor time are not what it used: far less for a lone
// film's encoder, more for many clips'.
constexpr const char* kCpuCaveat =
    "Under Wine the encoders' processor time is what Wine tells of them, which is not what they "
    "use: take the limit from the native run of the same sources.\n";
#else
constexpr const char* kCpuCaveat = "";
constexpr const char* kPlace = "natively";
constexpr double kFilmTarget = 1.15;
#endif
constexpr double kClipsTarget = 1.05;  // against the encoder's best run directly
constexpr double kMixedTarget = 1.15;

// One way of converting one batch, and its fastest run.
struct Configuration {
  std::string batch;
  std::string how;
  std::function<BatchFigures()> run;
  BatchFigures best;
};

void EmptyFolder(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(U8Path(folder), error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

std::string Source(const std::string& folder, const std::string& name) {
  const std::string path = IncludeTrailingPathDelimiter(folder) + name;
  if (!FileExists(path)) throw std::runtime_error("no source " + path);
  return path;
}

class Benchmark {
 public:
  Benchmark(const std::string& sources, int film_seconds, int clips)
      : film_1080p_(Source(sources, "film-1080p-" + std::to_string(film_seconds) + ".mp4")),
        film_480p_(Source(sources, "film-480p-" + std::to_string(film_seconds) + ".mp4")),
        film_seconds_(film_seconds),
        automatic_(FilesAtOnce(kAutomaticFilesAtOnce)),
        processors_(ThisMachine().logical_processors) {
    const std::string clip = Source(sources, "clip-720p-20.mp4");
    for (int i = 0; i < clips; ++i) {
      clips_.push_back(rig_.InputFolder() + "clip-" + std::to_string(i + 1) + ".mp4");
      std::filesystem::copy_file(U8Path(clip), U8Path(clips_.back()),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The first run reads the encoder and the sources from the disk: a run before all of them.
    RunToEnd(rig_.Encoder(), EncoderArgumentList(kPreset, clips_[0], rig_.OutputFolder() + "w.avi"),
             rig_.ToolLog());
    EmptyFolder(rig_.OutputFolder());
  }

  void Run(int rounds) {
    const std::vector<std::string> film_1080p = {film_1080p_};
    const std::vector<std::string> film_480p = {film_480p_};
    std::vector<std::string> mixed = {film_1080p_};
    mixed.insert(mixed.end(), clips_.begin(),
                 clips_.begin() + std::min<std::ptrdiff_t>(10, std::ssize(clips_)));
    const std::string films = std::to_string(film_seconds_) + "-s film";
    AddBatch("1080p " + films, film_1080p);
    AddBatch("480p " + films, film_480p);
    AddBatch(std::to_string(clips_.size()) + " clips of 20 s 720p", clips_);
    std::vector<int> direct_counts = {processors_};
    if (automatic_ != processors_) direct_counts.push_back(automatic_);
    for (const int at_once : direct_counts) {
      configurations_.push_back(
          {configurations_.back().batch,
           "the encoder directly, " + std::to_string(at_once) + " at a time",
           [this, at_once] { return Cleaned(RunDirectly(rig_, clips_, kPreset, at_once)); },
           {}});
    }
    AddBatch("the 1080p film and " + std::to_string(mixed.size() - 1) + " clips", mixed);

    for (int round = 1; round <= rounds; ++round) {
      std::vector<Configuration*> order;
      for (Configuration& c : configurations_) order.push_back(&c);
      if (round % 2 == 0) std::reverse(order.begin(), order.end());
      for (Configuration* c : order) {
        std::printf("Round %d: %s, %s...\n", round, c->batch.c_str(), c->how.c_str());
        std::fflush(stdout);
        KeepFastest(c->best, c->run());
      }
    }
    Print();
  }

 private:
  // The batch at one file at once, then at Automatic.
  void AddBatch(const std::string& batch, const std::vector<std::string>& sources) {
    for (const int files_at_once : {1, kAutomaticFilesAtOnce}) {
      configurations_.push_back(
          {batch,
           files_at_once == 1 ? "1 file at once"
                              : "Automatic (" + std::to_string(automatic_) + " here)",
           [this, sources, files_at_once] {
             return Cleaned(RunThroughEngine(rig_, sources, kPreset, files_at_once));
           },
           {}});
    }
  }

  // The outputs go after each run: a long film's take most of a gigabyte.
  BatchFigures Cleaned(const BatchFigures& figures) {
    EmptyFolder(rig_.OutputFolder());
    return figures;
  }

  const Configuration* Find(const std::string& batch, const std::string& how_begins) const {
    for (const Configuration& c : configurations_) {
      if (c.batch == batch && c.how.rfind(how_begins, 0) == 0) return &c;
    }
    return nullptr;
  }

  void Print() const {
    std::printf("\nEvery core busy, %s, %d logical processors, Automatic %d, preset %d\n", kPlace,
                processors_, automatic_, kPreset);
    std::printf(
        "| batch | how | wall | CPU (engine + encoders) | encoders at once (mean) | engine CPU "
        "per running encoder | peak RSS one encoder / all at once |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const Configuration& c : configurations_) {
      const BatchFigures& f = c.best;
      std::printf("| %s | %s | %.2f s | %.1f s | %.2f | %.2f %% of a core | %.0f / %.0f MB |\n",
                  c.batch.c_str(), c.how.c_str(), f.wall_seconds, f.CpuSeconds(),
                  f.encoders_at_once, 100.0 * f.EngineCorePerEncoder(), f.encoder_megabytes,
                  f.together_megabytes);
    }
    std::printf(
        "\n%s| batch | limit: CPU of the one-at-a-time run / %d | Automatic's wall | Automatic / "
        "limit | target |\n|---|---|---|---|---|\n",
        kCpuCaveat, processors_);
    std::string batch;
    for (const Configuration& c : configurations_) {
      if (c.batch == batch) continue;
      batch = c.batch;
      const Configuration* one = Find(batch, "1 file");
      const Configuration* automatic = Find(batch, "Automatic");
      const double limit = one->best.CpuSeconds() / processors_;
      const bool clips = Find(batch, "the encoder directly") != nullptr;
      const bool mixed = batch.find(" and ") != std::string::npos;
      char target[64] = "";
      if (!clips) {
        std::snprintf(target, sizeof target, "<= %.2f", mixed ? kMixedTarget : kFilmTarget);
      }
      std::printf("| %s | %.2f s | %.2f s | %.2f | %s |\n", batch.c_str(), limit,
                  automatic->best.wall_seconds, automatic->best.wall_seconds / limit, target);
      if (!clips) continue;
      double best_direct = 1e9;
      for (const Configuration& d : configurations_) {
        if (d.batch == batch && d.how.rfind("the encoder directly", 0) == 0) {
          best_direct = std::min(best_direct, d.best.wall_seconds);
        }
      }
      std::printf(
          "| %s: Automatic / the encoder's best run directly | %.2f s | %.2f s | %.2f | "
          "<= %.2f |\n",
          batch.c_str(), best_direct, automatic->best.wall_seconds,
          automatic->best.wall_seconds / best_direct, kClipsTarget);
    }
  }

  RealEncoderRig rig_;
  std::string film_1080p_;
  std::string film_480p_;
  int film_seconds_;
  std::vector<std::string> clips_;
  int automatic_;
  int processors_;
  std::vector<Configuration> configurations_;
};

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: every_core_benchmark SOURCES FILM_SECONDS CLIPS ROUNDS\n");
    return 2;
  }
  try {
    skellivar::test_support::Benchmark benchmark(argv[1], std::max(std::atoi(argv[2]), 1),
                                                 std::max(std::atoi(argv[3]), 1));
    benchmark.Run(std::max(std::atoi(argv[4]), 1));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}
