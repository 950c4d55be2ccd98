// An encoder that never writes is given up on once the start bound has passed (a second here,
// 30 seconds in the program); one whose log stands still once it has begun it, for the bound of a
// hung encoder (a second here, a minute in the program), is ended and its row fails, and the
// batch goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "batch_rig.h"
#include "system/files.h"

namespace skellivar {
namespace {

using test_support::BatchRig;
using test_support::kDescribesInput;
using test_support::kReportsProgress;

constexpr double kShortStartBoundSeconds = 1.0;
constexpr std::int32_t kShortHungBoundMs = 1000;

TEST(BatchStartBoundTest, EncoderThatHangsWithoutWritingIsGivenUpOnAndEnded) {
  BatchRig rig({.encoder_start_bound_seconds = kShortStartBoundSeconds});
  rig.AddSource("clip.mp4", "hang\n");
  const auto start = std::chrono::steady_clock::now();
  // The batch can only return once the hanging encoder has been ended.
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Error: Cannot start FFMPEG"});
  EXPECT_GE(rig.SecondsSince(start), kShortStartBoundSeconds);
  EXPECT_FALSE(test_support::ProcessRuns(rig.encoder.LastProcessId()));
  EXPECT_EQ(rig.window.progress_max, 0);
}

TEST(BatchStartBoundTest, TheProgramWaitsThirtySeconds) {
  EXPECT_EQ(EngineTestKnobs{}.encoder_start_bound_seconds, 30.0);
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const std::string& path : FilesIn(folder)) names.insert(path.substr(folder.size()));
  return names;
}

struct HungCase {
  const char* name;
  std::string script;
  int files_at_once;
};

void PrintTo(const HungCase& c, std::ostream* out) { *out << c.name; }

class HungEncoderTest : public ::testing::TestWithParam<HungCase> {};

// The hung encoder is ended through its own process, its row leaves nothing, and the next row
// converts as ever.
TEST_P(HungEncoderTest, IsEndedItsRowFailsAndTheNextRowConverts) {
  BatchRig rig({.hung_encoder_silence_ms = kShortHungBoundMs});
  rig.window.choices.files_at_once = GetParam().files_at_once;
  const std::string hung = rig.AddSource("hung.mp4", GetParam().script);
  rig.AddSource("next.mp4");
  const auto start = std::chrono::steady_clock::now();

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses,
            (std::vector<std::string>{"Error: The encoder stopped responding", "Converted"}));
  EXPECT_GE(rig.SecondsSince(start), kShortHungBoundMs / 1000.0);
  const std::uint32_t hung_encoder = BatchRig::EncoderProcessOf(hung);
  ASSERT_NE(hung_encoder, 0u);
  EXPECT_FALSE(test_support::ProcessRuns(hung_encoder));
  EXPECT_EQ(NamesIn(rig.output_folder), std::set<std::string>{"Converted-next.avi"});
}

// Before the description: a source on a hung share, which the encoder waits for after its
// banner. While converting: input that stops coming in the middle.
INSTANTIATE_TEST_SUITE_P(Phases, HungEncoderTest,
                         ::testing::Values(HungCase{"BeforeTheDescription",
                                                    "err ffmpeg version double\\n\nhang\n", 1},
                                           HungCase{"WhileConverting",
                                                    std::string(kDescribesInput) + "\n" +
                                                        kReportsProgress + "\noutput 20000\nhang\n",
                                                    1},
                                           HungCase{"WhileConvertingBesideAnotherRow",
                                                    std::string(kDescribesInput) + "\n" +
                                                        kReportsProgress + "\noutput 20000\nhang\n",
                                                    2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The bound is on the log's silence, not on the conversion's length: an encoder that writes a
// report every tenth of a second for twice the bound converts.
TEST(HungEncoderTest, EncoderThatKeepsWritingIsNotEnded) {
  constexpr std::int32_t kBoundMs = 2000;
  BatchRig rig({.hung_encoder_silence_ms = kBoundMs});
  std::string script = std::string(kDescribesInput) + "\n";
  for (int report = 0; report < 2 * kBoundMs / 100; ++report) {
    script += std::string(kReportsProgress) + "\nsleep 100\n";
  }
  rig.AddSource("slow.mp4", script + test_support::kReportsWholeInput + "\noutput 20000\n");

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(FileSizeOf(rig.OutputOf("slow")), 20000);
}

}  // namespace
}  // namespace skellivar
