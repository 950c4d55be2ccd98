// The log's folder on Linux: nobody but the user may be able to put a link where the log is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "environment_posix.h"
#include "scratch.h"
#include "system/paths.h"

namespace skellivar {
namespace {

using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

// Only has to differ from the user running the tests; chown takes the bare number, so no such
// account need exist.
constexpr uid_t kSomeoneElse = 54321;

// mkdir masks its mode with the umask, so chmod sets the exact bits afterwards: under umask 022, a
// wanted 0777 would otherwise come out as 0755.
std::string MakeFolder(const std::string& path, mode_t mode) {
  EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
  return path;
}

// lstat does not follow links, so a link planted at the path would show up as a link and not as
// its target.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// Giving a folder away needs root, as CI and the development machines run.
bool GiveAway(const std::string& path) { return chown(path.c_str(), kSomeoneElse, -1) == 0; }

// Points TMPDIR at a folder with the open, sticky mode 01777 that /tmp usually has. scratch_ must
// stay declared first: tmp_ is made inside it and tmpdir_ takes the path from tmp_, and members
// are initialised in the order of declaration.
class TempFolderTest : public ::testing::Test {
 protected:
  std::string PerUserFolder() const {
    return scratch_ / "tmp" + "/skellivar-" + std::to_string(getuid());
  }

  ScratchFolder scratch_;
  std::string tmp_ = MakeFolder(scratch_ / "tmp", 01777);
  ScopedEnvironment tmpdir_{"TMPDIR", tmp_};
};

TEST_F(TempFolderTest, UsesTheUsersOwnPrivateRuntimeFolder) {
  const std::string runtime = MakeFolder(scratch_ / "runtime", 0700);
  ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime);
  EXPECT_EQ(TempFolder(), runtime + "/");
  EXPECT_EQ(LogFilePath(), runtime + "/conversion_output1.txt");
}

TEST_F(TempFolderTest, MakesAPrivatePerUserFolderWithoutARuntimeFolder) {
  ScopedEnvironment xdg("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(TempFolder(), PerUserFolder() + "/");
  // The mask drops the file type and keeps the permission, sticky and set-id bits, so the mode
  // must be 0700 exactly.
  EXPECT_EQ(ModeOf(PerUserFolder()) & 07777, 0700u);
  EXPECT_EQ(TempFolder(), PerUserFolder() + "/");  // the same folder again
}

TEST_F(TempFolderTest, PassesOverARuntimeFolderThatIsNotPrivate) {
  // The link's target is private and the user's own, so only its being a link can rule it out.
  const std::string target = MakeFolder(scratch_ / "target", 0700);
  const std::string link = scratch_ / "link";
  std::filesystem::create_directory_symlink(target, link);
  const std::string shared = MakeFolder(scratch_ / "shared", 0755);
  const std::string foreign = MakeFolder(scratch_ / "foreign", 0700);
  const bool given_away = GiveAway(foreign);
  for (const std::string& runtime :
       {link, shared, foreign, std::string("relative"), scratch_ / "missing"}) {
    // Without root the folder still belongs to the user and would rightly be taken, so this case
    // is left out.
    if (runtime == foreign && !given_away) continue;
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(TempFolder(), PerUserFolder() + "/") << runtime;
  }
}

TEST_F(TempFolderTest, RefusesAPlantedLinkInPlaceOfThePerUserFolder) {
  ScopedEnvironment xdg("XDG_RUNTIME_DIR", std::nullopt);
  const std::string elsewhere = MakeFolder(scratch_ / "elsewhere", 0700);
  // Followed, the link would lead to a folder with the right owner and mode; the refusal must come
  // from the link itself.
  std::filesystem::create_directory_symlink(elsewhere, PerUserFolder());
  EXPECT_THROW(TempFolder(), std::runtime_error);
  EXPECT_THROW(LogFilePath(), std::runtime_error);
}

TEST_F(TempFolderTest, RefusesAPerUserFolderThatOthersCanWrite) {
  ScopedEnvironment xdg("XDG_RUNTIME_DIR", std::nullopt);
  MakeFolder(PerUserFolder(), 0777);
  EXPECT_THROW(TempFolder(), std::runtime_error);
}

TEST_F(TempFolderTest, RefusesAPerUserFolderOfSomeoneElse) {
  ScopedEnvironment xdg("XDG_RUNTIME_DIR", std::nullopt);
  // The mode is right here, which leaves the owner as the only reason to refuse.
  MakeFolder(PerUserFolder(), 0700);
  if (!GiveAway(PerUserFolder())) GTEST_SKIP() << "giving a folder away needs root";
  EXPECT_THROW(TempFolder(), std::runtime_error);
}

TEST(VideosFolder, ComesFromTheUserDirsFileElseTheHomeFolder) {
  ScratchFolder scratch;
  const std::string home = scratch / "home";
  const std::string config = scratch / "config";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(config);
  ScopedEnvironment home_env("HOME", home);
  ScopedEnvironment config_env("XDG_CONFIG_HOME", config);

  EXPECT_EQ(VideosFolder(), home + "/Videos/");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // VideosFolder reads it.
  std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                            << "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                                            << "XDG_VIDEOS_DIR=\"$HOME/Filme und Serien\"\n";
  EXPECT_EQ(VideosFolder(), home + "/Filme und Serien/");
  // Opening the stream empties the old file first. This path is absolute and already ends in a
  // slash, which must not be doubled.
  std::ofstream(config + "/user-dirs.dirs") << "XDG_VIDEOS_DIR=\"/srv/videos/\"\n";
  EXPECT_EQ(VideosFolder(), "/srv/videos/");
}

}  // namespace
}  // namespace skellivar
