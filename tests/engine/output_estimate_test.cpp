// Whether a batch's outputs fit: the estimate and its warning, and the durations the driver learns
// from the encoder double before the batch converts.
#include "engine/output_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch_rig.h"
#include "encoder_fixture.h"
#include "engine/encoder_args.h"
#include "engine/end_requests.h"
#include "engine/row_context.h"
#include "engine/source_durations.h"
#include "system/files.h"

namespace skellivar {
namespace {

using test_support::BatchRig;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

struct FitCase {
  const char* name;
  std::vector<int> seconds;
  int preset;
  std::int64_t free_space;
  std::optional<std::string> warning;  // with "." as the decimal separator
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) { return out << c.name; }

// Preset 0 writes 1,479,500 bytes a second, preset 1 1,240,576 and preset 2 813,900.
const FitCase kFitCases[] = {
    {"nothing to convert fits anywhere", {}, 0, 0, std::nullopt},
    {"exactly the free space fits", {10}, 0, 14'795'000, std::nullopt},
    {"a byte more does not",
     {10},
     0,
     14'794'999,
     "The converted files need about 14.2 MB, but the folder has 14.1 MB free."},
    {"an evening's films on a small card",
     {3600, 2600},
     1,
     3 * kGiB + 95 * kGiB / 100,
     "The converted files need about 7.2 GB, but the folder has 3.9 GB free."},
    {"the same films on a large card", {3600, 2600}, 1, 8 * kGiB, std::nullopt},
    {"the high quality preset outgrows what the others fit",
     {1000},
     0,
     1'400'000'000,
     "The converted files need about 1.4 GB, but the folder has 1.3 GB free."},
    {"the standard preset fits there", {1000}, 1, 1'400'000'000, std::nullopt},
    {"the low quality preset too", {1000}, 2, 1'400'000'000, std::nullopt},
    {"short clips in megabytes",
     {60, 60, 60},
     2,
     100 * kMiB,
     "The converted files need about 139.8 MB, but the folder has 100 MB free."},
    {"a full folder",
     {1},
     2,
     0,
     "The converted files need about 794.9 KB, but the folder has 0 bytes free."},
    {"free space not known", {100000}, 0, -1, std::nullopt},
};

class OutputFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(OutputFitTest, WarnsOnlyWhenTheEstimateExceedsTheFreeSpace) {
  const FitCase& c = GetParam();
  const std::int64_t needed = EstimatedOutputSize(c.seconds, c.preset);
  EXPECT_EQ(NoRoomWarning(needed, c.free_space, "."), c.warning);
  std::optional<std::string> with_comma = c.warning;
  if (with_comma) {
    for (char& ch : *with_comma) {
      if (ch == '.' && &ch != &with_comma->back()) ch = ',';
    }
  }
  EXPECT_EQ(NoRoomWarning(needed, c.free_space, ","), with_comma);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFitTest, ::testing::ValuesIn(kFitCases));

// Figures rounded to a tenth read in the unit of the rounded size (1024 MB is "1 GB"), the need
// rounded up and the free space down.
TEST(OutputFitTest, FiguresCrossingAUnitReadInTheNextOne) {
  EXPECT_EQ(NoRoomWarning(kGiB - 1, kGiB - 1000, "."),
            "The converted files need about 1 GB, but the folder has 1023.9 MB free.");
  EXPECT_EQ(NoRoomWarning(2 * kGiB + 1, 2 * kGiB, "."),
            "The converted files need about 2.1 GB, but the folder has 2 GB free.");
}

// A row converted in chunks needs room for its pieces beside its output until its join: the peak
// counts the largest such row twice, and only when it is cut.
TEST(OutputFitTest, ThePeakCountsTheLargestChunkedRowsPiecesToo) {
  const std::string mp4 = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from \n  Stream #0:0: ";
  const std::string steady = mp4 + "Video: h264 (High), yuv420p, 1920x1080, 25 fps, 25 tbr\n";
  const std::string variable = mp4 + "Video: h264 (High), yuv420p, 1920x1080, 29.42 fps, 30 tbr\n";
  const std::vector<SourceOutline> films = {{600, steady}, {300, steady}, {std::nullopt, steady}};
  const std::int64_t second = NominalBytesPerSecond(1);
  EXPECT_EQ(PeakOutputSize(films, 1, 1), 900 * second) << "one at a time nothing is cut";
  EXPECT_EQ(PeakOutputSize(films, 1, 4), 1500 * second);
  EXPECT_EQ(PeakOutputSize({{600, variable}, {10, steady}}, 1, 4), 610 * second)
      << "neither is cut";
  EXPECT_EQ(PeakOutputSize(films, 1, 4, {0.5, 0.0, 0.0}), 1200 * second)
      << "half of the largest row's pieces are on the disk already";
  EXPECT_EQ(PeakOutputSize(films, 1, 4, {0.9, 0.4, 0.0}), 1080 * second)
      << "the row with the most still to come counts";
}

// A script line that ends the double's description of its input at once with a failure.
constexpr const char* kDescribesNothing =
    "err Invalid data found when processing input\\n\nexit 1\n";

TEST(OutputFitBatchTest, DurationsAreLearntBeforeAnyRowRuns) {
  BatchRig rig;
  rig.AddSource("a.mp4");
  rig.window.AddRow(rig.input_folder + "missing.mp4");
  const std::string unreadable = rig.AddSource("b.mp4");
  test_support::WriteBytes(unreadable + ".describe", kDescribesNothing);
  rig.AddSource("c.mp4");
  std::map<int, int> durations_at_first_start;
  rig.window.on_status = [&](int, const std::string& status) {
    if (status == "Converting..." && durations_at_first_start.empty()) {
      durations_at_first_start = rig.window.durations;
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  const std::map<int, int> expected = {{0, 3}, {3, 3}};
  EXPECT_EQ(durations_at_first_start, expected);
  EXPECT_EQ(rig.window.durations, expected);
  EXPECT_TRUE(rig.window.questions.empty());
  EXPECT_EQ(rig.window.statuses[0], "Converted");
}

// A source whose description hangs holds the batch up for the bound only: its encoder is ended
// and the batch converts with what was learnt.
TEST(OutputFitBatchTest, ADescriptionThatHangsIsEndedAtTheBound) {
  EngineTestKnobs bounds;
  bounds.duration_probe_bound_ms = 300;
  BatchRig rig(bounds);
  const std::string hanging = rig.AddSource("hangs.mp4");
  test_support::WriteBytes(hanging + ".describe", "hang\n");
  rig.AddSource("quick.mp4");

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  // The quick source's duration is not asked for: under load its encoder may outlast so short a
  // bound too.
  EXPECT_EQ(rig.window.durations.count(0), 0u);
  // One ended before it got to write its process id has gone all the same.
  const std::string pid = ReadFileText(hanging + ".describe.pid");
  if (!pid.empty()) {
    EXPECT_FALSE(test_support::ProcessRuns(static_cast<std::uint32_t>(std::stoul(pid))));
  }
  EXPECT_GT(rig.window.pumps, 0);
  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Converted"}));
}

// No row starts before every source is described, so a batch describes as many at once as it
// will run encoders. Each description here waits until the last source's has begun, which it can
// only when all of them run together; one at a time too many would hold them to the bound.
TEST(OutputFitBatchTest, DescribesAsManySourcesAtOnceAsItIsTold) {
  BatchRig rig;
  constexpr int kAtOnce = kDurationProbesAtOnce + 3;
  std::vector<std::string> sources;
  for (int i = 0; i < kAtOnce; ++i) {
    // Appended: GCC 12 at -O3 takes "s" + text for an overlapping copy.
    std::string name = "s";
    name += std::to_string(i);
    sources.push_back(rig.AddSource(name + ".mp4"));
  }
  for (const std::string& source : sources) {
    test_support::WriteBytes(
        source + ".describe",
        "await " + sources.back() +
            ".describe.pid\n"
            "err   Duration: 00:00:05.00, start: 0.000000, bitrate: 1 kb/s\\n\n"
            "exit 1\n");
  }
  EndRequests state;
  CallerThreadHost host(rig.window);
  EngineConfig config;
  config.app_folder = rig.encoder.app_folder();
  config.log_path = rig.encoder.log_path();
  config.knobs.duration_probe_bound_ms = 30'000;  // reached only when they do not all run at once
  RowContext context{state, host, config};

  const std::vector<SourceOutline> outlines = LearnSourceDurations(
      context, sources, rig.output_folder, [](std::size_t, int) {}, kAtOnce);

  ASSERT_EQ(outlines.size(), sources.size());
  for (const SourceOutline& outline : outlines) EXPECT_EQ(outline.seconds, 5);
}

enum class Request { Stop, Close };

class OutputFitRequestTest : public ::testing::TestWithParam<Request> {};

// Stop or a close request while the sources are being described ends the batch before any row
// has changed, without the completion actions.
TEST_P(OutputFitRequestTest, EndsTheBatchBeforeItConverts) {
  // A bound that cannot pass first: the request alone ends the description.
  EngineTestKnobs bounds;
  bounds.duration_probe_bound_ms = 3'600'000;
  BatchRig rig(bounds);
  rig.completion.play_sound = true;
  rig.completion.power_off = true;
  rig.PutSoundInPlace();
  const std::string hanging = rig.AddSource("hangs.mp4");
  test_support::WriteBytes(hanging + ".describe", "hang\n");
  rig.AddSource("quick.mp4");
  rig.window.on_pump = [&] {
    // Once its process id is written whole: the file is there a moment before.
    if (ReadFileText(hanging + ".describe.pid").empty()) return;
    if (GetParam() == Request::Stop) {
      rig.driver.RequestStop();
    } else {
      rig.driver.RequestClose();
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Ready...", "Ready..."}));
  EXPECT_TRUE(rig.window.questions.empty());
  EXPECT_EQ(rig.window.batch_running, (std::vector<bool>{true, false}));
  EXPECT_TRUE(rig.sounds.empty());
  EXPECT_TRUE(rig.power_offs.empty());
  const std::string pid = ReadFileText(hanging + ".describe.pid");
  EXPECT_FALSE(test_support::ProcessRuns(static_cast<std::uint32_t>(std::stoul(pid))));
  EXPECT_FALSE(FileExists(rig.OutputOf("quick")));
}

INSTANTIATE_TEST_SUITE_P(Requests, OutputFitRequestTest,
                         ::testing::Values(Request::Stop, Request::Close));

}  // namespace
}  // namespace skellivar
