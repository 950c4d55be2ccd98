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

TEST(WaitPumping, PumpsOnceForNoTimeOrANegativeTime) {
  for (const std::int32_t milliseconds : {0, -1, -100000}) {
    int pumped = 0;
    WaitPumping(milliseconds, [&] { ++pumped; });
    EXPECT_EQ(pumped, 1) << milliseconds;
  }
}

TEST(WaitPumping, KeepsPumpingUntilTheTimeHasPassed) {
  int pumped = 0;
  const std::uint32_t before = TickCount();
  WaitPumping(100, [&] { ++pumped; });
  EXPECT_GE(TickCount() - before, 100u);
  EXPECT_GE(pumped, 5);  // one round takes a sleep of about a millisecond
}

TEST(WaitPumping, WaitsWithoutAPump) {
  const std::uint32_t before = TickCount();
  WaitPumping(20, MessagePump{});
  EXPECT_GE(TickCount() - before, 20u);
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
