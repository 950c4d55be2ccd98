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
  EXPECT_TRUE(FileExists(testing::HelperProgram("skellivar_log_writer")));
  EXPECT_EQ(EncoderFolder(), app + "ffmpeg" + kPathDelimiter);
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

}  // namespace
}  // namespace skellivar
