// The completion aids where tests can use them safely: no sound is ever played here.
#include <gtest/gtest.h>

#include <fstream>

#include "encoder_fixture.h"
#include "system/keep_awake.h"
#include "system/sound.h"

namespace skellivar {
namespace {

TEST(PlaySoundFile, ReturnsSilentlyWithoutASoundToPlay) {
  const EncoderFixture folder;  // only for a private folder
  const std::string not_a_sound = folder.app_folder() + "not-a-sound.wav";
  { std::ofstream(not_a_sound) << "no wave data here"; }
  for (const std::string& path : {folder.app_folder() + "missing.wav", not_a_sound}) {
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(PlaySoundFile(path)) << path;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << path;
  }
}

// Whether a sleep inhibitor can be had depends on the machine (a container has no login
// manager); whatever the first answer, giving the request back must leave it to be had again.
TEST(KeepAwake, CanBeTakenAndGivenBackRepeatedly) {
  const bool granted = KeepAwake().Granted();
  for (int i = 0; i < 3; ++i) {
    const KeepAwake awake;
    EXPECT_EQ(awake.Granted(), granted) << "taken again, time " << i + 1;
  }
}

}  // namespace
}  // namespace skellivar
