// How a batch's time moves with the files it converts at once, against the encoder run directly
// one and two at a time. Prints figures next to their targets; not a test. Run from the build's
// bin folder (the encoder lies in bin/ffmpeg). Optional argument: the rounds (default 2). Every
// round runs each configuration once, the order turned round every other round so that each takes
// its turn at going first; the fastest run of each counts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_model.h"
#include "child_memory.h"
#include "cli/console_window.h"
#include "cpu_time.h"
#include "engine/encoder_args.h"
#include "engine/files_at_once.h"
#include "engine/output_files.h"
#include "real_encoder_rig.h"
#include "settings/conversion_choices.h"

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

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory of every encoder this process runs, sampled by a thread of its own
// while it lives. That thread's processor time is the benchmark's, not the engine's: it is kept,
// to be taken out of the process's figure.
class EncoderMemory {
 public:
  EncoderMemory()
      : sampler_([this] {
          while (!done_) {
            for (const std::uint32_t id : ChildProcessIds(kEncoderFileName)) {
              const std::int64_t peak = PeakResidentBytes(id);
              const std::lock_guard lock(mutex_);
              peaks_[id] = std::max(peaks_[id], peak);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          sampler_cpu_seconds_ = ThreadCpuSeconds();
        }) {}
  ~EncoderMemory() { Finish(); }
  EncoderMemory(const EncoderMemory&) = delete;
  EncoderMemory& operator=(const EncoderMemory&) = delete;

  // Ends the sampling; returns the processor time it took, in seconds.
  double Finish() {
    if (sampler_.joinable()) {
      done_ = true;
      sampler_.join();
    }
    return sampler_cpu_seconds_;
  }

  // The largest peak seen, in megabytes.
  double LargestMegabytes() {
    const std::lock_guard lock(mutex_);
    std::int64_t largest = 0;
    for (const auto& [id, peak] : peaks_) largest = std::max(largest, peak);
    return static_cast<double>(largest) / (1024.0 * 1024.0);
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::map<std::uint32_t, std::int64_t> peaks_;
  double sampler_cpu_seconds_ = 0;
  std::thread sampler_;
};

struct Figures {
  double wall_seconds = 1e9;
  double cpu_seconds = 0;   // this process's own, through the engine
  double running_rows = 0;  // how many rows ran at once, on average over the batch
  double encoder_megabytes = 0;
};

// The encoder directly, as the engine would run it, `at_once` at a time, each started as soon as
// one ends.
Figures RunDirectly(const RealEncoderRig& rig, const std::vector<std::string>& clips, int at_once) {
  EncoderMemory memory;
  const Clock::time_point start = Clock::now();
  std::vector<ChildProcess> running;
  std::size_t next = 0;
  while (next < clips.size() || !running.empty()) {
    while (next < clips.size() && running.size() < static_cast<std::size_t>(at_once)) {
      // As the engine runs it: in the output folder, on the row's temporary names.
      const TemporaryFiles output(rig.OutputFolder(), RowToken(static_cast<int>(next)));
      std::optional<ChildProcess> child =
          ChildProcess::Start({rig.Encoder(),
                               PartedEncoderArgumentList(kPreset, clips[next], output.PartPattern(),
                                                         PartSeconds(kPreset)),
                               rig.OutputFolder(), rig.ToolLog() + std::to_string(next)});
      if (!child) throw std::runtime_error("the encoder did not start");
      running.push_back(std::move(*child));
      ++next;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto it = running.begin(); it != running.end();) {
      if (it->Running()) {
        ++it;
        continue;
      }
      if (it->ExitCode() != 0) throw std::runtime_error("the encoder failed");
      it = running.erase(it);
    }
  }
  Figures figures;
  figures.wall_seconds = SecondsSince(start);
  figures.running_rows = at_once;
  figures.encoder_megabytes = memory.LargestMegabytes();
  return figures;
}

// The console program's view, counting on the window thread how many rows convert at each moment.
class CountingWindow final : public ConsoleWindow {
 public:
  using ConsoleWindow::ConsoleWindow;
  void Watch(const MainWindowModel& model) {
    model_ = &model;
    last_change_ = Clock::now();
  }
  void ShowRowResult(int row) override {
    ConsoleWindow::ShowRowResult(row);
    Settle();
    running_ = 0;
    for (int i = 0; i < model_->Queue().Count(); ++i) {
      if (model_->Queue().Row(i).result.state == RowState::Converting) ++running_;
    }
  }
  // Rows running, times the seconds they ran, so far.
  double RowSeconds() {
    Settle();
    return row_seconds_;
  }

 private:
  void Settle() {
    const Clock::time_point now = Clock::now();
    row_seconds_ += running_ * std::chrono::duration<double>(now - last_change_).count();
    last_change_ = now;
  }
  const MainWindowModel* model_ = nullptr;
  int running_ = 0;
  double row_seconds_ = 0;
  Clock::time_point last_change_;
};

// Through the console program's view and the application model, as skellivar-cli runs a batch.
Figures RunThroughEngine(const RealEncoderRig& rig, const std::vector<std::string>& clips,
                         int files_at_once) {
  ConsoleOutput quiet{[](std::string_view) {}, [](std::string_view) {}, false};
  CountingWindow window(rig.OutputFolder(), kPreset, quiet, [] { return InterruptCounts{}; });
  // Automatic as the machine gives it, not as the tests fix it.
  EngineConfig places = rig.Places();
  places.knobs.automatic_files_at_once = 0;
  MainWindowModel model(
      window, [] { return CompletionOptions{.play_sound = false}; },
      [files_at_once] { return ConversionChoices{.files_at_once = files_at_once}; },
      QueueLife::InMemory, AppSeams{RealEncoderRig::QuietSeams(), places});
  window.Connect(model);
  window.Watch(model);
  model.AddFiles(clips);
  const double cpu_before = ProcessCpuSeconds();
  EncoderMemory memory;
  const Clock::time_point start = Clock::now();
  model.Convert();
  Figures figures;
  figures.wall_seconds = SecondsSince(start);
  const double sampling_cpu_seconds = memory.Finish();
  figures.cpu_seconds = ProcessCpuSeconds() - cpu_before - sampling_cpu_seconds;
  figures.running_rows = window.RowSeconds() / figures.wall_seconds;
  figures.encoder_megabytes = memory.LargestMegabytes();
  for (int row = 0; row < model.Queue().Count(); ++row) {
    if (model.Queue().Row(row).result.state != RowState::Converted) {
      throw std::runtime_error("a row ended as " + model.Queue().Row(row).Status());
    }
  }
  return figures;
}

struct Configuration {
  std::string name;
  bool through_engine;
  int count;  // files at once (the engine's choice), or encoders at a time
  Figures best;
};

void KeepFastest(Figures& best, const Figures& run) {
  if (run.wall_seconds < best.wall_seconds) best = run;
}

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
      KeepFastest(c->best, c->through_engine ? RunThroughEngine(rig, clips, c->count)
                                             : RunDirectly(rig, clips, c->count));
    }
  }

  const double one_at_a_time = configurations[0].best.wall_seconds;
  const double best_direct = std::min(one_at_a_time, configurations[1].best.wall_seconds);
  std::printf("\nFiles at once, %s, %d clips of 20 s 720p H.264 + AAC, preset %d, console view\n",
              kPlace, kClips, kPreset);
  std::printf(
      "| configuration | wall | rows at once (mean; directly: as set) | engine CPU per running row "
      "| peak RSS "
      "per encoder | target |\n|---|---|---|---|---|---|\n");
  for (const Configuration& c : configurations) {
    const Figures& f = c.best;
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
                    100.0 * f.cpu_seconds / f.wall_seconds / std::max(f.running_rows, 1.0),
                    kCpuTarget);
    }
    std::printf("| %s | %.2f s | %.2f | %s | %.0f MB | %s |\n", c.name.c_str(), f.wall_seconds,
                f.running_rows, cpu, f.encoder_megabytes, target.c_str());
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
