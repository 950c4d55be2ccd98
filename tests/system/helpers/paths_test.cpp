#include "system/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "system/files.h"
#include "test_child.h"

namespace skellivar {
namespace {

bool EndsWithDelimiter(const std::string& path) {
  return !path.empty() && path.back() == kPathDelimiter;
}

TEST(Paths, FolderOfTheExecutableHoldsTheProgramsBuiltBesideIt) {
  const std::string app = AppFolder();
  ASSERT_TRUE(EndsWithDelimiter(app)) << app;
  EXPECT_TRUE(FileExists(test_support::HelperProgram("skellivar_log_writer")));
  EXPECT_TRUE(FileExists(EncoderPathIn(app)));
}

TEST(Paths, TheLogLiesInAnExistingTemporaryFolder) {
  const std::string temp = TempFolder();
  EXPECT_TRUE(EndsWithDelimiter(temp)) << temp;
  EXPECT_TRUE(DirectoryExists(temp)) << temp;
  EXPECT_EQ(LogFilePath(), temp + "conversion_output1.txt");
}

TEST(Paths, VideosFolderEndsWithADelimiter) {
  const std::string videos = VideosFolder();
  EXPECT_TRUE(EndsWithDelimiter(videos)) << videos;
}

TEST(SameFilePathTest, FollowsThePlatformsFileNames) {
  EXPECT_TRUE(SameFilePath("/clips/a.mp4", "/clips/a.mp4"));
  EXPECT_FALSE(SameFilePath("/clips/a.mp4", "/clips/a.mp4.mkv"));
  EXPECT_FALSE(SameFilePath("/clips/a.mp4.mkv", "/clips/a.mp4"));
#ifdef _WIN32
  EXPECT_TRUE(SameFilePath("C:\\Clips\\a.mp4", "c:\\clips\\A.MP4"));
  EXPECT_TRUE(SameFilePath("C:\\Clips\\\xC3\x84.mp4", "C:\\Clips\\\xC3\xA4.mp4"));  // Ä, ä
#else
  EXPECT_FALSE(SameFilePath("/clips/a.mp4", "/clips/A.mp4"));
  EXPECT_FALSE(SameFilePath("/clips/\xC3\x84.mp4", "/clips/\xC3\xA4.mp4"));
#endif
}

}  // namespace
}  // namespace skellivar
