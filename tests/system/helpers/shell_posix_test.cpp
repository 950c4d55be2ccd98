// Opening a target hands it to the desktop's opener as one argument, through no shell.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "environment_posix.h"
#include "scratch.h"
#include "system/shell.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

// Children of this process that have ended and were not reaped.
int ZombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...: the name may hold blanks and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && state == "Z") ++zombies;
  }
  if (proc) closedir(proc);
  return zombies;
}

class OpenInShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string opener = scratch_ / "xdg-open";
    // Writes its arguments one per line, then renames the file so that it appears complete.
    test_support::WriteBytes(
        opener,
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OPENED.part\"\n"
        "mv \"$OPENED.part\" \"$OPENED\"\n");
    chmod(opener.c_str(), 0700);
  }

  std::string Open(const std::string& target) {
    const std::string opened = scratch_ / "opened";
    ScopedEnvironment path("PATH", test_support::Utf8(scratch_.path()) + ":/usr/bin:/bin");
    ScopedEnvironment out("OPENED", opened);
    OpenInShell(target);
    if (!test_support::WaitForFile(opened, 30s)) return "(not opened)";
    std::ifstream file(opened);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(opened);
    return text.str();
  }

  ScratchFolder scratch_;
};

TEST_F(OpenInShellTest, GivesTheTargetAsOneArgumentWithoutAShell) {
  const std::string planted = scratch_ / "planted";
  const std::string target = "/videos/a b; touch " + planted + " $(touch " + planted + ") 'q\"";
  EXPECT_EQ(Open(target), "[" + target + "]\n");
  EXPECT_EQ(Open("https://example.invalid/?a=1&b=2"), "[https://example.invalid/?a=1&b=2]\n");
  // A leading '-' would read as an option of the opener.
  EXPECT_EQ(Open("-v"), "[./-v]\n");
  EXPECT_FALSE(std::filesystem::exists(planted));
}

TEST_F(OpenInShellTest, LeavesNoZombieBehind) {
  ASSERT_EQ(Open("/videos"), "[/videos]\n");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (ZombieChildren() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(OpenInShellTest, IsSilentWithoutAnOpener) {
  ScopedEnvironment path("PATH", test_support::Utf8(scratch_.path() / "nothing-here"));
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(OpenInShell("/videos"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace skellivar
