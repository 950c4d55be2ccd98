// The runner's cycle and the order of its calls, with recording supervision steps and the
// encoder double.
#include "engine/runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "encoder_fixture.h"
#include "engine/row_context.h"
#include "fake_window.h"
#include "system/files.h"
#include "system/wait.h"

namespace skellivar {
namespace {

struct RunnerRig : test_support::CallerThreadContext {
  RunnerRig() {
    config.app_folder = encoder.app_folder();
    config.log_path = encoder.log_path();
    row.log_path = encoder.log_path();
    window.on_pump = [this] { events.push_back("pump"); };
    steps.watch_encoder_start = [this](const EncoderRunningQuery&, const EndEncoder&) {
      events.push_back("watch");
    };
    // Paces the cycle like the real progress step, a little faster.
    steps.update_progress = [this] {
      events.push_back("progress");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    steps.end_encoder = [this](ChildProcess& child) {
      events.push_back("kill");
      child.End();
    };
  }
  void Run() {
    ChildProcess::Launch launch{encoder.encoder_path(),
                                {"-i", "in.mp4", Output()},
                                encoder.encoder_folder(),
                                encoder.log_path()};
    RunEncoder(context, row, launch, steps);
  }
  std::string Output() const { return encoder.app_folder() + "out.avi"; }
  // The events after the watch, as cycles of kill?, pump, progress.
  std::vector<std::string> Cycles() const {
    return std::vector<std::string>(events.begin() + (events.empty() ? 0 : 1), events.end());
  }

  test_support::EncoderFixture encoder;
  ConversionRow row;
  SupervisionSteps steps;
  std::vector<std::string> events;
};

// Cycles of {pump, progress}, with a kill first in each when `killing`.
void ExpectCycles(const std::vector<std::string>& cycles, bool killing) {
  const std::size_t size = killing ? 3 : 2;
  ASSERT_GT(cycles.size(), 0u);
  ASSERT_EQ(cycles.size() % size, 0u);
  for (std::size_t i = 0; i < cycles.size(); i += size) {
    std::size_t at = i;
    if (killing) {
      EXPECT_EQ(cycles[at++], "kill") << "cycle at " << i;
    }
    EXPECT_EQ(cycles[at++], "pump") << "cycle at " << i;
    EXPECT_EQ(cycles[at], "progress") << "cycle at " << i;
  }
}

TEST(RunnerTest, WatchesOnceThenCyclesUntilTheEncoderHasEnded) {
  RunnerRig rig;
  rig.encoder.WriteScript("sleep 400\noutput 6000\n");
  rig.Run();
  ASSERT_FALSE(rig.events.empty());
  EXPECT_EQ(rig.events.front(), "watch");
  ExpectCycles(rig.Cycles(), false);
  EXPECT_GE(rig.Cycles().size(), 2u * 4);
  // The cycle that saw the encoder ended still looked at progress, after the output was written.
  EXPECT_EQ(FileSizeOf(rig.Output()), 6000);
  EXPECT_EQ(rig.row.failure, "");
}

TEST(RunnerTest, WithoutSupervisionStepsTheEncoderRunsToItsEnd) {
  RunnerRig rig;
  rig.steps = {};
  rig.Run();
  EXPECT_EQ(FileSizeOf(rig.Output()), 10000);
  EXPECT_EQ(rig.row.failure, "");
}

TEST(RunnerTest, FailureRecordedByTheWatchEndsTheEncoderInEveryCycle) {
  RunnerRig rig;
  rig.encoder.WriteScript("hang\n");
  rig.steps.watch_encoder_start = [&rig](const EncoderRunningQuery& running, const EndEncoder&) {
    rig.events.push_back("watch");
    EXPECT_TRUE(running());
    rig.row.failure = "DURATION_EMPTY";
  };
  rig.Run();  // returns only once the hanging encoder has been ended
  EXPECT_EQ(rig.events.front(), "watch");
  ExpectCycles(rig.Cycles(), true);
  EXPECT_EQ(rig.row.failure, "DURATION_EMPTY");
}

TEST(RunnerTest, StartsNothingWhileAFailureStands) {
  RunnerRig rig;
  rig.row.failure = "Cannot find the file";
  rig.Run();
  EXPECT_TRUE(rig.events.empty());
  EXPECT_TRUE(rig.encoder.LastArguments().empty());
  EXPECT_EQ(rig.row.failure, "Cannot find the file");
}

TEST(RunnerTest, EncoderThatCannotStartIsRecorded) {
  RunnerRig rig;
  ForceDelete(rig.encoder.encoder_path());
  rig.Run();
  EXPECT_TRUE(rig.events.empty());
  EXPECT_EQ(rig.row.failure, "Cannot start FFMPEG");
}

// Supervision ends with the cycle in which the application started terminating, after its
// progress look; the encoder, which would not outlive the program, is then ended and its run
// counts as cut short.
TEST(RunnerTest, TerminatingApplicationEndsTheSupervisionAndTheEncoder) {
  RunnerRig rig;
  rig.encoder.WriteScript("sleep 1500\noutput 6000\n");
  int pumps = 0;
  rig.window.on_pump = [&] {
    rig.events.push_back("pump");
    if (++pumps == 3) rig.window.terminating = true;
  };
  rig.Run();
  // Ending the encoder may pump a few more times while it waits for it to go.
  ASSERT_GE(rig.events.size(), 7u);
  rig.events.resize(7);
  EXPECT_EQ(rig.events, (std::vector<std::string>{"watch", "pump", "progress", "pump", "progress",
                                                  "pump", "progress"}));
  EXPECT_FALSE(test_support::ProcessRuns(rig.encoder.LastProcessId()));
  EXPECT_TRUE(rig.row.encoder_cut_short);
  EXPECT_EQ(FileSizeOf(rig.Output()), -1);
}

// With the real watch and progress step: the pause of a cycle ends when the encoder does, and the
// next cycle looks at the finished log at once, so the row is done as soon as the encoder is.
TEST(RunnerTest, SupervisionEndsAsSoonAsTheEncoderHasEnded) {
  RunnerRig rig;
  rig.encoder.WriteScript(
      "err   Duration: 00:00:30.00, start: 0\\n\n"
      "err frame=1 time=00:00:07.00 bitrate=1\\r\n"
      "sleep 1400\n"
      "err frame=2 time=00:00:12.00 bitrate=1\\r\n"
      "output 6000\n");
  rig.steps = SupervisionStepsFor(rig.context, rig.row);
  // Counted from the first message handling that finds the encoder ended.
  std::optional<int> pumps_since_end;
  rig.window.on_pump = [&] {
    if (pumps_since_end) {
      ++*pumps_since_end;
    } else if (FileSizeOf(rig.Output()) == 6000 &&
               !test_support::ProcessRuns(rig.encoder.LastProcessId())) {
      pumps_since_end = 0;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  rig.Run();
  const auto end = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.window.progress_max, 30);
  ASSERT_FALSE(rig.window.progress.empty());
  EXPECT_EQ(rig.window.progress.back(), (RowProgress{30, 12}));
  // At most one look a second, and the one at the end.
  const double seconds = std::chrono::duration<double>(end - start).count();
  EXPECT_LE(rig.window.progress.size() - 1, 1 + static_cast<std::size_t>(seconds));
  // A pause that ran on after the encoder's end would handle messages until its second is over.
  ASSERT_TRUE(pumps_since_end);
  EXPECT_LE(*pumps_since_end, 3);
}

struct ExitCase {
  int status;
  bool stop;
  std::string recorded_before;
  std::string recorded_after;
  std::string log;  // what the encoder writes before it exits
};

// The log's failure phrase, where it holds one, says more than the generic text.
TEST(RunnerTest, FailureExitStatusIsRecordedUnlessStopOrAFailureCameFirst) {
  for (const ExitCase& c :
       {ExitCase{1, false, "", "Cannot convert this file", ""}, ExitCase{0, false, "", "", ""},
        ExitCase{1, true, "", "", ""}, ExitCase{1, false, "Unknown encoder", "Unknown encoder", ""},
        ExitCase{1, false, "", "Invalid argument", "err out.avi: Invalid argument\\n\n"},
        ExitCase{0, false, "", "", "err out.avi: Invalid argument\\n\n"}}) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.stop) + " " + c.recorded_before +
                 " " + c.log);
    RunnerRig rig;
    rig.encoder.WriteScript(c.log + "exit " + std::to_string(c.status) + "\n");
    rig.steps.watch_encoder_start = [&](const EncoderRunningQuery& running, const EndEncoder&) {
      while (running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      rig.state.stop_requested = c.stop;
      rig.row.failure = c.recorded_before;
    };
    rig.Run();
    EXPECT_EQ(rig.row.failure, c.recorded_after);
    EXPECT_EQ(rig.row.encoder_failed, c.status != 0);  // its output is unfinished
  }
}

TEST(RunnerTest, ErrorInAnAttachmentEndsItsEncoderAndReachesTheCaller) {
  RunnerRig rig;
  rig.encoder.WriteScript("sleep 1500\noutput 6000\n");
  rig.steps.update_progress = [] { throw std::runtime_error("broken look"); };
  EXPECT_THROW(rig.Run(), std::runtime_error);
  // Ended before it wrote its output, it will not write it later.
  EXPECT_FALSE(test_support::ProcessRuns(rig.encoder.LastProcessId()));
  EXPECT_EQ(FileSizeOf(rig.Output()), -1);
}

}  // namespace
}  // namespace skellivar
