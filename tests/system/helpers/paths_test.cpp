/*
 * Checks the path functions against the running machine's own folders and against fixed names.
 * Folder results must end with a delimiter, because callers append file names directly, as the
 * expected log path does. Expectations for comparing names differ between Windows and other
 * platforms.
 */
#include "system/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "system/files.h"
#include "system/text.h"
#include "test_child.h"

namespace skellivar {
namespace {

bool EndsWithDelimiter(const std::string& path) {
  // The empty check comes first because back() on an empty string is undefined.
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
  // Only the delimiter is checked, so the test does not depend on the folder existing.
  EXPECT_TRUE(EndsWithDelimiter(videos)) << videos;
}

// Against the current folder, "." and ".." taken by their names; an empty text is no path.
TEST(AbsolutePathTest, TakesARelativePathFromTheCurrentFolder) {
  const std::string here = IncludeTrailingPathDelimiter(std::filesystem::current_path().string());
  const std::string d(1, kPathDelimiter);
  EXPECT_EQ(AbsolutePath("clip.mp4"), here + "clip.mp4");
  // "in" and the ".." after it cancel out, leaving the same result as the plain name above.
  EXPECT_EQ(AbsolutePath("." + d + "in" + d + ".." + d + "clip.mp4"), here + "clip.mp4");
  // An absolute path comes back unchanged, its trailing delimiter included.
  EXPECT_EQ(AbsolutePath(here + "in" + d), here + "in" + d);
  EXPECT_EQ(AbsolutePath(""), std::nullopt);
}

TEST(SameFilePathTest, FollowsThePlatformsFileNames) {
  EXPECT_TRUE(SameFilePath("/clips/a.mp4", "/clips/a.mp4"));
  EXPECT_FALSE(SameFilePath("/clips/a.mp4", "/clips/a.mp4.mkv"));
  // The prefix case is tried in both orders, so a comparison that stops at the end of either
  // argument fails.
  EXPECT_FALSE(SameFilePath("/clips/a.mp4.mkv", "/clips/a.mp4"));
#ifdef _WIN32
  EXPECT_TRUE(SameFilePath("C:\\Clips\\a.mp4", "c:\\clips\\A.MP4"));
  // The two names differ in one UTF-8 byte, 0x84 against 0xA4, so folding ASCII letters alone
  // would not match them.
  EXPECT_TRUE(SameFilePath("C:\\Clips\\\xC3\x84.mp4", "C:\\Clips\\\xC3\xA4.mp4"));  // Ä, ä
#else
  EXPECT_FALSE(SameFilePath("/clips/a.mp4", "/clips/A.mp4"));
  EXPECT_FALSE(SameFilePath("/clips/\xC3\x84.mp4", "/clips/\xC3\xA4.mp4"));
#endif
}

}  // namespace
}  // namespace skellivar
