#include "system/machine.h"

#include <gtest/gtest.h>

#include <thread>

namespace skellivar {
namespace {

TEST(MachineTest, ReportsItsProcessorsAndFreeMemory) {
  const MachineFigures machine = ThisMachine();
  EXPECT_GE(machine.logical_processors, 1);
  // Those this process may use: never more than the machine has.
  if (std::thread::hardware_concurrency() > 0) {
    EXPECT_LE(machine.logical_processors, static_cast<int>(std::thread::hardware_concurrency()));
  }
  // A test program runs in some free memory, and no machine has a petabyte of it.
  EXPECT_GT(machine.available_memory, 0);
  EXPECT_LT(machine.available_memory, std::int64_t{1} << 50);
}

}  // namespace
}  // namespace skellivar
