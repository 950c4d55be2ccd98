// What the batch benchmarks measure of a batch: through the console program's view and the
// application model, as skellivar-cli runs one, or through the encoder run directly N at a time.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_model.h"
#include "child_memory.h"
#include "cli/console_view.h"
#include "cpu_time.h"
#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "real_encoder_rig.h"
#include "settings/conversion_choices.h"
#include "system/paths.h"

namespace skellivar::test_support {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline constexpr double kMegabyte = 1024.0 * 1024.0;

// Every encoder this process runs, looked at every tenth of a second by a thread of its own while
// this lives: how many run (probes describing a source count too), each one's peak resident
// memory, and their processor time. The sampling thread's own processor time is the benchmark's,
// not the engine's: it is kept, to be taken out of the process's figure.
class EncoderSampler {
 public:
  static constexpr std::chrono::milliseconds kStep{100};

  EncoderSampler()
      : sampler_([this] {
          while (!done_) {
            Sample();
            std::this_thread::sleep_for(kStep);
          }
          sampler_cpu_seconds_ = ThreadCpuSeconds();
        }) {}
  ~EncoderSampler() { Finish(); }
  EncoderSampler(const EncoderSampler&) = delete;
  EncoderSampler& operator=(const EncoderSampler&) = delete;

  // Ends the sampling; returns the processor time it took, in seconds.
  double Finish() {
    if (sampler_.joinable()) {
      done_ = true;
      sampler_.join();
    }
    return sampler_cpu_seconds_;
  }

  // The largest peak of one encoder, and of the encoders running at one look together.
  double LargestMegabytes() {
    const std::lock_guard lock(mutex_);
    std::int64_t largest = 0;
    for (const auto& [id, peak] : peaks_) largest = std::max(largest, peak);
    return static_cast<double>(largest) / kMegabyte;
  }
  double LargestTogetherMegabytes() {
    const std::lock_guard lock(mutex_);
    return static_cast<double>(largest_together_) / kMegabyte;
  }
  // Running encoders times the seconds they ran, as the looks saw them.
  double EncoderSeconds() {
    const std::lock_guard lock(mutex_);
    return encoder_seconds_;
  }
  // The processor time of the encoders ended so far (Windows: of those a look saw).
  double EncoderCpuSeconds() {
    const std::lock_guard lock(mutex_);
    return children_.Seconds();
  }

 private:
  void Sample() {
    const std::vector<std::uint32_t> running = ChildProcessIds(kEncoderFileName);
    std::int64_t together = 0;
    const std::lock_guard lock(mutex_);
    for (const std::uint32_t id : running) {
      children_.Notice(id);
      std::int64_t& peak = peaks_[id];
      peak = std::max(peak, PeakResidentBytes(id));
      together += peak;
    }
    largest_together_ = std::max(largest_together_, together);
    encoder_seconds_ +=
        static_cast<double>(running.size()) * std::chrono::duration<double>(kStep).count();
  }

  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::map<std::uint32_t, std::int64_t> peaks_;
  std::int64_t largest_together_ = 0;
  double encoder_seconds_ = 0;
  ChildrenCpuTime children_;
  double sampler_cpu_seconds_ = 0;
  std::thread sampler_;
};

struct BatchFigures {
  double wall_seconds = 1e9;
  double engine_cpu_seconds = 0;   // this process's own, through the engine
  double encoder_cpu_seconds = 0;  // the encoders' (describing the sources included)
  double encoders_at_once = 0;     // on average over the batch
  double encoder_megabytes = 0;    // the largest peak of one encoder
  double together_megabytes = 0;   // the largest peak of the encoders running at once
  double CpuSeconds() const { return engine_cpu_seconds + encoder_cpu_seconds; }
  // The engine's own share of a core for each running encoder.
  double EngineCorePerEncoder() const {
    return engine_cpu_seconds / wall_seconds / std::max(encoders_at_once, 1.0);
  }
};

inline BatchFigures Sampled(EncoderSampler& sampler, double wall_seconds, double encoder_cpu) {
  BatchFigures figures;
  figures.wall_seconds = wall_seconds;
  figures.encoder_cpu_seconds = encoder_cpu;
  figures.encoders_at_once = sampler.EncoderSeconds() / wall_seconds;
  figures.encoder_megabytes = sampler.LargestMegabytes();
  figures.together_megabytes = sampler.LargestTogetherMegabytes();
  return figures;
}

// The encoder directly, as the engine runs a row in one piece, `at_once` at a time, each started
// as soon as one ends.
inline BatchFigures RunDirectly(const RealEncoderRig& rig, const std::vector<std::string>& sources,
                                int preset, int at_once) {
  EncoderSampler sampler;
  const double encoder_cpu_before = sampler.EncoderCpuSeconds();
  const Clock::time_point start = Clock::now();
  std::vector<ChildProcess> running;
  std::size_t next = 0;
  while (next < sources.size() || !running.empty()) {
    while (next < sources.size() && running.size() < static_cast<std::size_t>(at_once)) {
      // As the engine runs it: in the output folder, on the row's temporary names.
      const TemporaryFiles output(rig.OutputFolder(), RowToken(static_cast<int>(next)));
      std::optional<ChildProcess> child =
          ChildProcess::Start({rig.Encoder(),
                               PartedEncoderArgumentList(preset, sources[next],
                                                         output.PartPattern(), PartSeconds(preset)),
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
  const double wall = SecondsSince(start);
  sampler.Finish();
  return Sampled(sampler, wall, sampler.EncoderCpuSeconds() - encoder_cpu_before);
}

// Through the console program's view and the application model, as skellivar-cli runs a batch
// with `files_at_once` (kAutomaticFilesAtOnce: as this machine gives it, not as the tests fix it).
// Throws when a row does not end converted.
inline BatchFigures RunThroughEngine(const RealEncoderRig& rig,
                                     const std::vector<std::string>& sources, int preset,
                                     int files_at_once) {
  ConsoleOutput quiet{[](std::string_view) {}, [](std::string_view) {}, false};
  ConsoleView window(rig.OutputFolder(), preset, quiet, [] { return InterruptCounts{}; });
  EngineConfig places = rig.Places();
  places.knobs.automatic_files_at_once = 0;
  MainWindowModel model(
      window, [] { return CompletionOptions{.play_sound = false}; },
      [files_at_once] { return ConversionChoices{.files_at_once = files_at_once}; },
      QueueLife::InMemory, AppSeams{RealEncoderRig::QuietSeams(), places});
  window.Connect(model);
  model.AddFiles(sources);
  const double cpu_before = ProcessCpuSeconds();
  EncoderSampler sampler;
  const double encoder_cpu_before = sampler.EncoderCpuSeconds();
  const Clock::time_point start = Clock::now();
  model.Convert();
  const double wall = SecondsSince(start);
  const double sampling_cpu_seconds = sampler.Finish();
  BatchFigures figures = Sampled(sampler, wall, sampler.EncoderCpuSeconds() - encoder_cpu_before);
  figures.engine_cpu_seconds = ProcessCpuSeconds() - cpu_before - sampling_cpu_seconds;
  for (int row = 0; row < model.Queue().Count(); ++row) {
    if (model.Queue().Row(row).result.state != RowState::Converted) {
      throw std::runtime_error("a row ended as " + model.Queue().Row(row).Status());
    }
  }
  return figures;
}

inline void KeepFastest(BatchFigures& best, const BatchFigures& run) {
  if (run.wall_seconds < best.wall_seconds) best = run;
}

}  // namespace skellivar::test_support
