#include "engine/source_durations.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log_reading.h"
#include "engine/log_slots.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/process.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {

namespace {

// How long the window thread waits before it looks again at the probes other than the oldest,
// whose end alone wakes it.
constexpr std::int32_t kProbeLookStepMs = 50;

struct Probe {
  std::size_t place;
  int slot;
  std::string log_path;
  std::uint32_t started;
  ChildProcess encoder;
};

// As the start watch reads it: "N/A", an empty or unreadable clock is no duration.
std::optional<int> DurationInLog(const EncoderLogReading& reading) {
  const std::optional<std::string>& text = reading.duration;
  if (!text) return std::nullopt;
  const std::string clock = CutAtFirstDot(*text);
  if (clock.empty()) return std::nullopt;
  try {
    return ClockToSeconds(clock);
  } catch (const InvalidClockText&) {
    return std::nullopt;
  }
}

std::uint32_t ElapsedMs(const Probe& probe) { return TickCount() - probe.started; }

class Probes {
 public:
  Probes(RowContext& context, const std::string& working_folder)
      : context_(context),
        working_folder_(working_folder),
        bound_ms_(context.config.knobs.duration_probe_bound_ms > 0
                      ? context.config.knobs.duration_probe_bound_ms
                      : kDurationProbeBoundMs) {}
  // Their logs go with them; one still running after an error is ended by ChildProcess itself.
  ~Probes() {
    std::vector<std::string> logs;
    for (const Probe& probe : running_) logs.push_back(probe.log_path);
    running_.clear();
    for (const std::string& log : logs) ForceDelete(log);
  }
  Probes(const Probes&) = delete;
  Probes& operator=(const Probes&) = delete;

  // A source the encoder cannot be started for is left unknown: its row's own run tells why.
  void Start(std::size_t place, const std::string& source) {
    const int slot = FreeSlot(running_);
    ChildProcess::Launch launch;
    launch.executable = context_.EncoderPath();
    launch.arguments = {"-hide_banner", "-i", source};
    launch.working_folder = working_folder_;
    launch.log_path = ProbeLogPath(context_.DefaultLogPath(), slot);
    std::optional<ChildProcess> encoder = ChildProcess::Start(launch);
    if (!encoder) return;
    running_.push_back({place, slot, launch.log_path, TickCount(), std::move(*encoder)});
  }

  std::size_t Running() const { return running_.size(); }

  // Reads the log of every probe that has ended or outlasted the bound, which is ended first.
  // True when one was.
  bool Settle(const DurationLearnt& learnt, std::vector<SourceOutline>& outlines) {
    bool settled = false;
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->encoder.Running() && ElapsedMs(*it) < static_cast<std::uint32_t>(bound_ms_)) {
        ++it;
        continue;
      }
      it->encoder.End(context_.Pump());
      const std::size_t place = it->place;
      const std::string log_path = it->log_path;
      // Gone with its handles, the log can be deleted on Windows too.
      it = running_.erase(it);
      // An encoder that hung after describing the source has still told its duration.
      const EncoderLogReading reading = ReadEncoderLog(ReadFileText(log_path));
      outlines[place] = {DurationInLog(reading), reading.description};
      ForceDelete(log_path);
      settled = true;
      if (outlines[place].seconds) learnt(place, *outlines[place].seconds);
    }
    return settled;
  }

  // Keeps the window alive until the oldest probe ends, its bound passes or a short step has
  // gone by, whichever comes first.
  void Wait() {
    const Probe& oldest = running_.front();
    const std::int64_t left = bound_ms_ - static_cast<std::int64_t>(ElapsedMs(oldest));
    const std::int32_t step =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 1, kProbeLookStepMs));
    context_.host.WaitForMessages(step, oldest.encoder.EndedSignal());
  }

  void EndAll() {
    for (Probe& probe : running_) probe.encoder.End(context_.Pump());
  }

 private:
  RowContext& context_;
  std::string working_folder_;
  std::int32_t bound_ms_;
  std::vector<Probe> running_;
};

}  // namespace

std::vector<SourceOutline> LearnSourceDurations(RowContext& context,
                                                const std::vector<std::string>& sources,
                                                const std::string& working_folder,
                                                const DurationLearnt& learnt, int at_once) {
  std::vector<SourceOutline> outlines(sources.size());
  const auto most_at_once = static_cast<std::size_t>(std::max(at_once, kDurationProbesAtOnce));
  Probes probes(context, working_folder);
  const auto stop_starting =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kDurationProbingBudgetMs);
  std::size_t next = 0;
  while (!context.BatchIsEnding()) {
    while (next < sources.size() && probes.Running() < most_at_once &&
           std::chrono::steady_clock::now() < stop_starting) {
      // A pipe or a device would keep the encoder waiting for input that may never come.
      if (IsRegularFile(sources[next])) probes.Start(next, sources[next]);
      ++next;
    }
    if (probes.Running() == 0) break;
    if (!probes.Settle(learnt, outlines)) probes.Wait();
  }
  probes.EndAll();
  return outlines;
}

}  // namespace skellivar
