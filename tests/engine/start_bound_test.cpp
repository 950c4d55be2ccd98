// The one slow test: an encoder that never writes is given up on after about 30 seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "batch_rig.h"

namespace skellivar {
namespace {

TEST(BatchStartBoundTest, EncoderThatHangsWithoutWritingIsGivenUpOnAndEnded) {
  testing::BatchRig rig;
  rig.AddSource("clip.mp4", "hang\n");
  const auto start = std::chrono::steady_clock::now();
  // The batch can only return once the hanging encoder has been ended.
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  const double seconds = rig.SecondsSince(start);
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Error: Cannot start FFMPEG"});
  EXPECT_GE(seconds, 30.0);
  EXPECT_LT(seconds, 40.0);
  EXPECT_EQ(rig.window.progress_max, 0);
}

}  // namespace
}  // namespace skellivar
