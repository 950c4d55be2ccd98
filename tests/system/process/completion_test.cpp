// The completion aids where tests can use them safely: no sound is ever played here.
#include <gtest/gtest.h>

#include <fstream>

#include "encoder_fixture.h"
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

}  // namespace
}  // namespace skellivar
