// The start watch and the progress step against log files written by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "encoder_logs.h"
#include "engine/progress.h"
#include "engine/row_context.h"
#include "engine/start_watch.h"
#include "fake_window.h"
#include "scratch.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {
namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

constexpr const char* kBanner = "ffmpeg version 5.1 Copyright (c) 2000-2022\r\n";

// The engine's view of one row, with the log in a private folder.
struct Rig : test_support::CallerThreadContext {
  Rig() {
    config.log_path = scratch / "conversion_output1.txt";
    config.app_folder = scratch / "app";
    row.log_path = config.log_path;
  }
  void WriteLog(const std::string& text) const { WriteBytes(config.log_path, text); }
  void Watch() {
    WatchEncoderStart(
        context, row, [this] { return encoder_running; }, [this] { ++kills; });
  }
  // Seconds since the rig was made: a pump hook uses it to act part-way through a wait.
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
  }
  std::vector<int> Positions() const {
    std::vector<int> positions;
    for (const RowProgress& change : window.progress) positions.push_back(change.position);
    return positions;
  }

  ScratchFolder scratch;
  ConversionRow row;
  int kills = 0;
  bool encoder_running = true;
  std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();
};

struct WatchCase {
  const char* name;
  std::string log;
  bool encoder_running;
  std::string failure;
  std::optional<int> max;  // nullopt: the maximum is not set
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.name; }

class StartWatchTest : public ::testing::TestWithParam<WatchCase> {};

TEST_P(StartWatchTest, SetsTheMaximumOrRecordsAFailureAndEndsTheEncoder) {
  const WatchCase& c = GetParam();
  Rig rig;
  rig.WriteLog(c.log);
  rig.encoder_running = c.encoder_running;
  rig.Watch();
  EXPECT_EQ(rig.row.failure, c.failure);
  if (c.max) {
    EXPECT_EQ(rig.window.progress, (std::vector<RowProgress>{{*c.max, 0}}));
  } else {
    EXPECT_TRUE(rig.window.progress.empty());
  }
  // The watch ends the encoder for each failure it finds in the log, never on success, and not
  // for an encoder that never wrote (the runner's cycle ends that one).
  const bool ends_encoder = !c.failure.empty() && c.failure != kCannotStartEncoder;
  EXPECT_EQ(rig.kills, ends_encoder ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, StartWatchTest,
    ::testing::Values(
        WatchCase{"ReadableDuration",
                  std::string(kBanner) + "Input #0, mov, from 'a.mp4':\r\n  Duration: 00:01:23.45, "
                                         "start: 0.000000, bitrate: 1000 kb/s\r\n",
                  true, "", 83},
        WatchCase{"HourLongDuration", "  Duration: 01:30:00.00, start: 0\n", true, "", 5400},
        WatchCase{"FractionCutNotRounded", "  Duration: 00:00:59.99, start: 0\n", true, "", 59},
        WatchCase{"UnderOneSecond", "  Duration: 00:00:00.50, start: 0\n", true, "", 0},
        WatchCase{"NotKnownWinsOverAFailure",
                  "  Duration: N/A, bitrate: N/A\nx: Invalid argument\n", true, "DURATION_UNKNOWN",
                  std::nullopt},
        WatchCase{"FailureWinsOverADuration",
                  "  Duration: 00:00:10.00, start: 0\nUnknown encoder 'mjpeg'\n", true,
                  "Unknown encoder", std::nullopt},
        WatchCase{"FailureBeforeAnyDescription", "D:\\a.mp4: No such file or directory\n", true,
                  "No such file or directory", std::nullopt},
        WatchCase{"DurationColonFollowedByDigit", "  Duration:00:00:10.00, start: 0\n", true,
                  "DURATION_EMPTY", std::nullopt},
        WatchCase{"DurationThatIsNoClock", "  Duration: soon, start: 0\n", true, "DURATION_UNKNOWN",
                  std::nullopt},
        WatchCase{"EncoderEndedWithoutDescribingItsInput",
                  std::string(kBanner) + "Unrecognized option 'x'.\n", false, "DURATION_EMPTY",
                  std::nullopt},
        WatchCase{"EncoderEndedWithoutWritingAnything", "", false, "Cannot start FFMPEG",
                  std::nullopt},
        // Real logs: a tag that holds "Duration: " and a failure phrase, an extra audio track
        // without packets, and a source the encoder may not read.
        WatchCase{"TagsHoldingDurationAndAPhrase", std::string(test_support::kDebianTalk), true, "",
                  2},
        WatchCase{"WarningAboutAStreamNotTaken", std::string(test_support::kWindowsEmptyTrack),
                  true, "", 2},
        WatchCase{"UnreadableSource", std::string(test_support::kDebianDenied), false,
                  "Permission denied", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StartWatchWaitTest, FollowsALogThatTheEncoderWritesLater) {
  Rig rig;
  rig.WriteLog("");
  rig.window.on_pump = [&rig, banner_written = false, described = false]() mutable {
    if (!banner_written && rig.Elapsed() > 1.2) {
      rig.WriteLog(kBanner);
      banner_written = true;
    } else if (!described && rig.Elapsed() > 2.5) {
      rig.WriteLog(std::string(kBanner) + "  Duration: 00:00:42.00, start: 0\n");
      described = true;
    }
  };
  rig.Watch();
  EXPECT_EQ(rig.row.failure, "");
  EXPECT_EQ(rig.row.duration_text, "00:00:42");
  EXPECT_EQ(rig.window.progress_max, 42);
  EXPECT_GE(rig.Elapsed(), 2.5);
  EXPECT_EQ(rig.kills, 0);
}

// The encoder writes "  Duration: ", the clock and the rest of the line one by one: a look between
// them waits for the whole line.
TEST(StartWatchWaitTest, WaitsForTheWholeDurationLine) {
  const std::string whole(test_support::kWindowsTalk);
  const std::size_t line = whole.find("  Duration: ");
  Rig rig;
  rig.WriteLog(whole.substr(0, line + 12));
  rig.window.on_pump = [&rig, &whole, line, step = 0]() mutable {
    if (step == 0 && rig.Elapsed() > 1.5) {
      rig.WriteLog(whole.substr(0, line + 23));  // the clock, no ", start:"
      step = 1;
    } else if (step == 1 && rig.Elapsed() > 2.5) {
      rig.WriteLog(whole);
      step = 2;
    }
  };
  rig.Watch();
  EXPECT_EQ(rig.row.failure, "");
  EXPECT_EQ(rig.row.duration_text, "00:00:02");
  EXPECT_EQ(rig.window.progress_max, 2);
  EXPECT_GE(rig.Elapsed(), 2.5);
  EXPECT_EQ(rig.kills, 0);
}

// The log is looked at again as soon as it grows, at the next look and not a second later: a
// short clip's row is done in the time the encoder takes (the engine benchmark gives the figure).
TEST(StartWatchWaitTest, ReadsTheDurationAsSoonAsTheLogDescribesTheInput) {
  Rig rig;
  rig.WriteLog(kBanner);
  std::optional<int> pumps_at_description;
  rig.window.on_pump = [&rig, &pumps_at_description] {
    if (!pumps_at_description && rig.Elapsed() > 1.1) {
      rig.WriteLog(std::string(kBanner) + "  Duration: 00:00:42.00, start: 0\n");
      pumps_at_description = rig.window.pumps;
    }
  };
  rig.Watch();
  EXPECT_EQ(rig.window.progress_max, 42);
  ASSERT_TRUE(pumps_at_description);
  // The message handling that wrote it ends that look's pause; the next look reads it.
  EXPECT_LE(rig.window.pumps - *pumps_at_description, 1);

  Rig described;
  described.WriteLog(std::string(kBanner) + "  Duration: 00:00:07.00, start: 0\n");
  described.Watch();
  EXPECT_EQ(described.window.progress_max, 7);
  EXPECT_EQ(described.window.pumps, 0) << "read at the first look, without a pause";
}

// The watch must let the runner end the encoder: Stop, a close request and the application's end
// all bring it back at once, in either waiting phase, with nothing recorded.
TEST(StartWatchWaitTest, ReturnsWhenTheBatchIsEnding) {
  enum class Ending { Stop, Close, Terminating };
  for (const bool encoder_has_written : {false, true}) {
    for (const Ending ending : {Ending::Stop, Ending::Close, Ending::Terminating}) {
      SCOPED_TRACE(std::to_string(encoder_has_written) + " " +
                   std::to_string(static_cast<int>(ending)));
      Rig rig;
      rig.WriteLog(encoder_has_written ? kBanner : "");
      rig.window.on_pump = [&rig, ending] {
        if (rig.Elapsed() < 0.3) return;
        if (ending == Ending::Stop) rig.state.stop_requested = true;
        if (ending == Ending::Close) rig.state.close_requested = true;
        if (ending == Ending::Terminating) rig.window.terminating = true;
      };
      rig.Watch();
      EXPECT_EQ(rig.row.failure, "");
      EXPECT_EQ(rig.kills, 0);
      EXPECT_TRUE(rig.window.progress.empty());
    }
  }
}

struct ProgressCase {
  const char* name;
  std::optional<std::string> log;  // nullopt: no log file
  std::optional<int> position;     // nullopt: the position is not touched
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

// `count` reports, the newest at count - 1 seconds.
std::string ManyReports(int count) {
  std::string log = "  Duration: 01:00:00.00, start: 0\r\n";
  for (int second = 0; second < count; ++second) {
    log += "frame=" + std::to_string(second) + " time=00:" + std::to_string(second / 60 % 60) +
           ":" + std::to_string(second % 60) + ".00 bitrate=1\r";
  }
  return log;
}

class UpdateProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(UpdateProgressTest, MovesThePositionToTheNewestReport) {
  Rig rig;
  if (GetParam().log) rig.WriteLog(*GetParam().log);
  UpdateProgress(rig.context, rig.row);
  EXPECT_EQ(rig.Positions(),
            GetParam().position ? std::vector<int>{*GetParam().position} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Logs, UpdateProgressTest,
    ::testing::Values(
        ProgressCase{"ReportsSeparatedByLoneCarriageReturns",
                     "  Duration: 00:00:30.00, start: 0\r\nframe=1 time=00:00:08.00 bitrate=1\r"
                     "frame=2 time=00:00:09.00 bitrate=1\rframe=3 time=00:00:10.52 bitrate=1",
                     10},
        ProgressCase{"TimeWithoutFraction", "frame=3 time=00:00:10 bitrate=1\r", 10},
        ProgressCase{"SingleReport", "frame=1 time=01:02:03.50 bitrate=1", 3723},
        ProgressCase{"SummaryAndWarningAfterTheReport",
                     "frame=1 time=00:00:04.00 bitrate=1\rframe=2 time=00:00:05.00 bitrate=1\r\n"
                     "video:100kB audio:50kB\r\n[avi] a warning\r\n",
                     5},
        ProgressCase{"NoReportAmongTheLastThreeLines",
                     "frame=2 time=00:00:05.00 bitrate=1\nline 1\nline 2\nline 3\n", std::nullopt},
        ProgressCase{"BeyondTheDuration", "time=10:00:00.00 bitrate=1\r", 36000},
        ProgressCase{"TimeNotKnown", "frame=0 time=N/A bitrate=N/A\r", std::nullopt},
        ProgressCase{"NewestReportCutShort",
                     "frame=1 time=00:00:04.00 bitrate=1\rframe=2 time=00:0", std::nullopt},
        ProgressCase{"EmptyLog", "", std::nullopt},
        // Only the log's end is read where it holds the last lines whole.
        ProgressCase{"LongLogOfReports", ManyReports(1000), 999},
        ProgressCase{"NewestLinesLongerThanTheReadEnd",
                     "frame=1 time=00:00:05.00 bitrate=1\r\n" + std::string(40000, 'x') + "\r\n",
                     5},
        ProgressCase{"NoLog", std::nullopt, std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(UpdateProgressPacingTest, WaitsASecondWhileTheWindowStaysAlive) {
  Rig rig;
  rig.WriteLog("time=00:00:01.00 bitrate=1\r");
  UpdateProgress(rig.context, rig.row);
  // The pause is timed by the system's wait, whose ticks need not meet the test's clock: a
  // hundredth of a second either side is the same second.
  EXPECT_GE(rig.Elapsed(), 0.99);
  EXPECT_GT(rig.window.pumps, 10);
}

// Stop or a close request handled during the pause ends it: the runner gets to end the encoder.
TEST(UpdateProgressPacingTest, StopOrACloseRequestDuringThePauseEndsIt) {
  for (const bool stop : {true, false}) {
    Rig rig;
    rig.WriteLog("time=00:00:07.00 bitrate=1\r");
    std::optional<int> pumps_at_request;
    rig.window.on_pump = [&rig, &pumps_at_request, stop] {
      if (pumps_at_request || rig.Elapsed() <= 0.2) return;
      (stop ? rig.state.stop_requested : rig.state.close_requested) = true;
      pumps_at_request = rig.window.pumps;
    };
    UpdateProgress(rig.context, rig.row);
    ASSERT_TRUE(pumps_at_request);
    // The pause ends at its next look, not when its second is over.
    EXPECT_LE(rig.window.pumps - *pumps_at_request, 1);
    EXPECT_TRUE(rig.window.progress.empty());
  }
}

TEST(UpdateProgressPacingTest, ReturnsAtOnceAfterStopOrACloseRequest) {
  for (const bool stop : {true, false}) {
    Rig rig;
    rig.WriteLog("time=00:00:07.00 bitrate=1\r");
    (stop ? rig.state.stop_requested : rig.state.close_requested) = true;
    UpdateProgress(rig.context, rig.row);
    EXPECT_EQ(rig.window.pumps, 0);
    EXPECT_TRUE(rig.window.progress.empty());
  }
}

}  // namespace
}  // namespace skellivar
