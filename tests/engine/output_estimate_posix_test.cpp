// A queue that cannot fit on a real small file system: a tmpfs of 4 MB mounted for the test
// (skipped where mounting is not permitted), with the real encoder describing the sources and
// with the encoder double converting after Yes.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "batch_rig.h"
#include "real_encoder_rig.h"
#include "scratch.h"
#include "system/files.h"
#include "system/regional.h"

namespace skellivar {
namespace {

using test_support::BatchRig;
using test_support::RealEncoderRig;

// "." as the user's decimal separator gives it.
std::string Localised(std::string text) {
  const std::string separator = DecimalSeparator();
  for (std::size_t at = text.find('.'); at != std::string::npos && at + 1 < text.size();
       at = text.find('.', at + separator.size())) {
    text.replace(at, 1, separator);
  }
  return text;
}

// A tmpfs of 4 MiB at a folder of its own, unmounted when the test ends.
class SmallFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectories(folder_);
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_ && umount(folder_.c_str()) != 0) umount2(folder_.c_str(), MNT_DETACH);
  }

  std::string Folder() const { return folder_ + "/"; }
  bool Empty() const { return FilesUnder(folder_).empty(); }

 private:
  test_support::ScratchFolder scratch_;
  std::string folder_ = scratch_ / "card";
  bool mounted_ = false;
};

// Two 5-second clips at preset 0 need 14,795,000 bytes.
TEST_F(SmallFileSystem, NoEndsTheBatchBeforeAnyRowChanges) {
  RealEncoderRig rig;
  for (const char* name : {"one.mp4", "two.mp4"}) {
    RealEncoderRig::MakeClip(rig.InputFolder() + name, 5);
    rig.window.AddRow(rig.InputFolder() + name);
  }
  rig.window.output_folder = Folder();
  rig.window.go_on = false;

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.questions,
            std::vector<std::string>{Localised(
                "The converted files need about 14.2 MB, but the folder has 4 MB free.")});
  EXPECT_EQ(rig.window.durations, (std::map<int, int>{{0, 5}, {1, 5}}));
  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Ready...", "Ready..."}));
  EXPECT_EQ(rig.window.batch_running, (std::vector<bool>{true, false}));
  EXPECT_TRUE(rig.window.progress.empty());
  EXPECT_TRUE(Empty());
}

// The double describes 3 seconds: 4,438,500 bytes at preset 0.
TEST_F(SmallFileSystem, YesConvertsAsIfNothingWasAsked) {
  BatchRig rig;
  rig.completion.play_sound = true;
  rig.PutSoundInPlace();
  rig.AddSource("clip.mp4");
  rig.window.output_folder = Folder();

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.questions,
            std::vector<std::string>{
                Localised("The converted files need about 4.3 MB, but the folder has 4 MB free.")});
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_TRUE(FileExists(Folder() + "Converted-clip.avi"));
  EXPECT_EQ(rig.sounds.size(), 1u);
}

}  // namespace
}  // namespace skellivar
