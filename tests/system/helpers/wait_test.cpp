#include "system/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace skellivar {
namespace {

TEST(TickCount, AdvancesInMilliseconds) {
  const std::uint32_t before = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::uint32_t elapsed = TickCount() - before;
  EXPECT_GE(elapsed, 40u);  // the Windows tick moves in steps of up to 16 ms
  EXPECT_LT(elapsed, 60000u);
}

// A headless window cannot tell that a message has arrived: it hands back after a short slice,
// with its messages handled before and after.
TEST(WaitPumpingFor, PumpsBeforeAndAfterAShortSlice) {
  for (const std::int32_t milliseconds : {0, 100, 60000}) {
    int pumped = 0;
    WaitPumpingFor(milliseconds, kNoWaitObject, [&] { ++pumped; });
    EXPECT_EQ(pumped, 2) << milliseconds;
  }
}

}  // namespace
}  // namespace skellivar
