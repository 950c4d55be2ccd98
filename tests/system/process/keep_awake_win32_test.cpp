// Keeping Windows awake: the request belongs to the thread and is withdrawn with the instance.
// (Linux's inhibitor is tested against a login manager double: keep_awake_posix_test.cpp.)
#include <gtest/gtest.h>

#include "system/keep_awake.h"

namespace skellivar {
namespace {

// Whatever the first answer, giving the request back must leave it to be had again.
TEST(KeepAwake, CanBeTakenAndGivenBackRepeatedly) {
  const bool granted = KeepAwake().Granted();
  for (int i = 0; i < 3; ++i) {
    const KeepAwake awake;
    EXPECT_EQ(awake.Granted(), granted) << "taken again, time " << i + 1;
  }
}

}  // namespace
}  // namespace skellivar
