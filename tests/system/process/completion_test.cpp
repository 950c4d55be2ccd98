// The completion aids where tests can use them safely: no sound is ever played here.
#include <gtest/gtest.h>

#include <string>

#include "scratch.h"
#include "system/sound.h"

namespace skellivar {
namespace {

TEST(PlaySoundFile, ReturnsSilentlyWithoutASoundToPlay) {
  const test_support::ScratchFolder folder;
  const std::string not_a_sound = folder / "not-a-sound.wav";
  test_support::WriteBytes(not_a_sound, "no wave data here");
  for (const std::string& path : {folder / "missing.wav", not_a_sound}) {
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(PlaySoundFile(path)) << path;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << path;
  }
}

}  // namespace
}  // namespace skellivar
