// An encoder that never writes is given up on once the start bound has passed (a second here,
// 30 seconds in the program).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "batch_rig.h"

namespace skellivar {
namespace {

constexpr double kShortStartBoundSeconds = 1.0;

TEST(BatchStartBoundTest, EncoderThatHangsWithoutWritingIsGivenUpOnAndEnded) {
  test_support::BatchRig rig({.encoder_start_bound_seconds = kShortStartBoundSeconds});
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
  EXPECT_EQ(EngineConfig{}.encoder_start_bound_seconds, 30.0);
}

}  // namespace
}  // namespace skellivar
