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
  PlaySoundFile(folder.app_folder() + "missing.wav");
  PlaySoundFile(not_a_sound);
}

// Whether a sleep inhibitor can be had depends on the machine; taking and giving it back must
// work either way.
TEST(KeepAwake, CanBeTakenAndGivenBackRepeatedly) {
  for (int i = 0; i < 3; ++i) {
    const KeepAwake awake;
  }
}

}  // namespace
}  // namespace skellivar
