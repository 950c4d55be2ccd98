// The Linux store's file: where it lies, what a person reads in it, and that the user's settings
// survive damage, a folder that cannot be written, a write cut short and two copies at once.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "settings/settings_store.h"
#include "settings_fixture.h"

namespace skellivar {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr SettingsRoot kUser = SettingsRoot::CurrentUser;

// A file that cannot be opened reads as empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Hidden names are included, so a stray temporary file shows up whatever it is called.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The readers answer as for a key that cannot be opened or has no values.
void ExpectNothingStored(const std::string& key) {
  EXPECT_FALSE(SettingExists(kUser, key, "CheckBox1"));
  EXPECT_FALSE(ReadBoolSetting(kUser, key, "CheckBox1"));
  EXPECT_EQ(ReadStringSetting(kUser, key, "edOutputDir"), "");
}

using test_support::SettingsTest;
using SettingsFileTest = SettingsTest;

TEST_F(SettingsFileTest, IsAReadableJsonFileInTheUsersConfigFolder) {
  WriteStringSetting(kUser, SettingsKey, "edOutputDir", "/home/me/Vidéos/");
  WriteBoolSetting(kUser, SettingsKey, "CheckBox1", true);

  const std::string text = ReadBytes(config_home_ + "/skellivar/settings.json");
  EXPECT_NE(text.find("Vidéos"), std::string::npos) << "non-ASCII text kept readable";
  // Four spaces are two levels of two: the settings key is on the first level, the value's name on
  // the second.
  EXPECT_NE(text.find("\n    \"CheckBox1\""), std::string::npos) << "indented:\n" << text;
  // In the raw string a doubled backslash is JSON's escape for a single one. Json keeps the order
  // of members and its comparison counts it, so edOutputDir, written first, has to come first.
  EXPECT_EQ(Json::parse(text), Json::parse(R"({
    "Software\\Korvanel\\Skellivar": {
      "edOutputDir": { "type": "REG_SZ", "value": "/home/me/Vidéos/" },
      "CheckBox1": { "type": "REG_DWORD", "value": 1 }
    }
  })"));
}

// Keeps $HOME private to the test and gives it back afterwards.
class SettingsHomeTest : public SettingsTest {
 protected:
  void SetUp() override {
    // The base goes first, because home_ is placed beside the config_home_ it sets up.
    SettingsTest::SetUp();
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    home_ = fs::path(config_home_).parent_path() / "home";
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) setenv("HOME", saved_home_->c_str(), 1);
    SettingsTest::TearDown();
  }
  std::string home_;
  std::optional<std::string> saved_home_;
};

TEST_F(SettingsHomeTest, FallsBackToDotConfigWithoutAnAbsoluteXdgConfigHome) {
  const char* const unusable[] = {nullptr, "", "relative/config"};
  for (const char* xdg : unusable) {
    SCOPED_TRACE(xdg ? xdg : "(unset)");
    if (xdg) {
      setenv("XDG_CONFIG_HOME", xdg, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    // Each pass stores a text of its own, so a value left by the pass before cannot satisfy the
    // read below.
    WriteStringSetting(kUser, key_, "edOutputDir", xdg ? xdg : "unset");
    EXPECT_TRUE(fs::exists(home_ + "/.config/skellivar/settings.json"));
    EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), xdg ? xdg : "unset");
  }
  // A relative path would have been created below the working directory of the test run.
  EXPECT_FALSE(fs::exists("relative")) << "a relative path must not be used";
}

TEST_F(SettingsFileTest, ADamagedFileIsKeptAsideAndNeverOverwritten) {
  // Among them are a text cut off in the middle, an empty file, a root that is not an object, a
  // negative REG_DWORD and the byte 0xFF, which never occurs in UTF-8. Each must condemn the whole
  // file.
  const std::string damaged[] = {
      "{\"Software\\\\Korvanel\\\\Skellivar\": {\"CheckBox1\": {\"type\": \"REG_DWORD\", \"val",
      "",
      "[1, 2]",
      R"({"k": {"CheckBox1": {"type": "REG_DWORD", "value": -1}}})",
      R"({"k": {"CheckBox1": {"type": 1, "bytes": "3100"}}})",
      R"({"k": {"CheckBox1": {"type": 3, "bytes": "abc"}}})",
      "{\"k\": {\"edOutputDir\": {\"type\": \"REG_SZ\", \"value\": \"\xff\"}}}",
  };
  const std::string folder = config_home_ + "/skellivar";
  // Files set aside by earlier passes stay in the folder, so each pass looks only for names it has
  // not seen before.
  std::set<std::string> kept;
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    WriteBytes(StoreFile(), bytes);

    // The folder is looked at only after both a read and a write, so the test does not fix which
    // of them moves the damaged file.
    ExpectNothingStored(key_);
    WriteBoolSetting(kUser, key_, "CheckBox2", true);
    EXPECT_TRUE(ReadBoolSetting(kUser, key_, "CheckBox2"));

    // Exactly one new file aside, holding the damaged bytes as they were.
    std::set<std::string> aside;
    for (const std::string& name : NamesIn(folder)) {
      if (name.starts_with("settings.json.damaged-") && !kept.contains(name)) aside.insert(name);
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(ReadBytes(folder + "/" + *aside.begin()), bytes);
    kept.insert(*aside.begin());
  }
}

// A settings file is a small regular file with the store's members only. Anything else, however
// it came there, must neither hold the program at its start nor bring it down: it is set aside
// like a damaged file, and the settings can be kept again.
TEST_F(SettingsFileTest, WhatIsNotASmallStoreIsSetAsideWithoutHangingOrCrashing) {
  // A parser or destructor that calls itself once per level could run out of stack at 200,000
  // levels.
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  // 2 << 20 is 2,097,152 bytes. The JSON around the value is well formed, so size alone is the
  // reason to refuse it.
  const std::string large_value(2 << 20, 'x');
  const struct {
    const char* what;
    std::function<void(const std::string&)> plant;
    fs::file_type kept_as;
  } cases[] = {
      {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       fs::file_type::fifo},
      {"a link to an endless device",
       [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
       fs::file_type::symlink},
      {"a member beside a value's own",
       [](const std::string& path) {
         // The value itself is valid; only the extra member "x" makes the file unacceptable.
         WriteBytes(path, R"({"k": {"CheckBox1": {"type": "REG_DWORD", "value": 1, "x": 0}}})");
       },
       fs::file_type::regular},
      {"a deeply nested array in an extra member",
       [&deep](const std::string& path) {
         WriteBytes(
             path, R"({"k": {"CheckBox1": {"type": "REG_DWORD", "value": 1}, "x": )" + deep + "}}");
       },
       fs::file_type::regular},
      {"a well-formed store of 2 MB",
       [&large_value](const std::string& path) {
         WriteBytes(path, R"({"k": {"edOutputDir": {"type": "REG_SZ", "value": ")" + large_value +
                              "\"}}}");
       },
       fs::file_type::regular},
  };
  const std::string folder = config_home_ + "/skellivar";
  fs::create_directories(folder);
  std::set<std::string> kept;
  for (const auto& planted : cases) {
    SCOPED_TRACE(planted.what);
    // The pass before has left a new regular store here, and mkfifo and create_symlink both fail
    // on a name that exists. For a link, remove_all takes away the link and not its target.
    fs::remove_all(StoreFile());
    planted.plant(StoreFile());

    // A plain open of a pipe for reading waits until a writer comes, and reading /dev/zero to its
    // end never finishes, so a careless reader would hang here.
    ExpectNothingStored(key_);
    WriteBoolSetting(kUser, key_, "CheckBox2", true);
    EXPECT_TRUE(ReadBoolSetting(kUser, key_, "CheckBox2"));

    std::set<std::string> aside;
    for (const std::string& name : NamesIn(folder)) {
      if (name.starts_with("settings.json.damaged-") && !kept.contains(name)) aside.insert(name);
    }
    ASSERT_EQ(aside.size(), 1U);
    // symlink_status looks at the link itself, where status would follow it and report the device.
    // The check also shows that the object was moved as it was, not read and copied.
    EXPECT_EQ(fs::symlink_status(folder + "/" + *aside.begin()).type(), planted.kept_as);
    kept.insert(*aside.begin());
  }
}

TEST_F(SettingsFileTest, AStoreThatCannotBeCreatedIsSilent) {
  // Tests run as root, where permission bits stop nothing: a folder below a regular file
  // cannot be created by anyone.
  WriteBytes(config_home_ + "/not-a-folder", "x");
  setenv("XDG_CONFIG_HOME", (config_home_ + "/not-a-folder/config").c_str(), 1);

  ExpectNothingStored(key_);
  EXPECT_NO_THROW(WriteBoolSetting(kUser, key_, "CheckBox1", true));
  EXPECT_NO_THROW(WriteStringSetting(kUser, key_, "edOutputDir", "/tmp/"));
  ExpectNothingStored(key_);
  // The failed writes must leave nothing behind, neither a folder nor a temporary file.
  EXPECT_EQ(NamesIn(config_home_), std::set<std::string>{"not-a-folder"});
}

TEST_F(SettingsFileTest, AReadOnlyFolderIsSilent) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::create_directories(config_home_);
  // Without the write bit, names can still be looked up, so reading finds no store and only
  // creating one fails.
  fs::permissions(config_home_, fs::perms::owner_read | fs::perms::owner_exec);

  ExpectNothingStored(key_);
  EXPECT_NO_THROW(WriteBoolSetting(kUser, key_, "CheckBox1", true));
  ExpectNothingStored(key_);
  fs::permissions(config_home_, fs::perms::owner_all);
}

TEST_F(SettingsFileTest, AStoreFileThatCannotBeReadIsLeftAlone) {
  fs::create_directories(StoreFile());  // a folder where the file should be

  ExpectNothingStored(key_);
  // Damaged content is moved aside, but something that cannot be read as a file stays where it is,
  // and the new value is dropped without an error.
  EXPECT_NO_THROW(WriteBoolSetting(kUser, key_, "CheckBox1", true));
  EXPECT_TRUE(fs::is_directory(StoreFile()));
  EXPECT_EQ(NamesIn(config_home_ + "/skellivar").count("settings.json"), 1U);
}

TEST_F(SettingsFileTest, AWriteCutShortBeforeTheRenameLeavesTheOldFile) {
  WriteStringSetting(kUser, key_, "edOutputDir", "/old/");
  WriteBoolSetting(kUser, key_, "CheckBox1", true);
  const std::string before = ReadBytes(StoreFile());
  // What a crash between writing the temporary file and renaming it leaves behind.
  const std::string stale = StoreFile() + ".a1B2c3";
  // The leftover is half a store under a temporary name. Neither the read nor the write below may
  // take it for the store.
  WriteBytes(stale, before.substr(0, before.size() / 2));

  EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), "/old/");
  // This write sets one value and has to carry the other two over from the old file.
  WriteBoolSetting(kUser, key_, "CheckBox2", true);
  EXPECT_TRUE(ReadBoolSetting(kUser, key_, "CheckBox1"));
  EXPECT_TRUE(ReadBoolSetting(kUser, key_, "CheckBox2"));
  EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), "/old/");
}

// Files of this process may grow no larger than `bytes` while it lives, as on a full disk.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit is set, and the destructor lifts the limit before it
  // restores the handler. At no moment is the limit in force while SIGXFSZ could still end the
  // process.
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);  // fail the write instead of ending us
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    // Only the soft limit is lowered: an ordinary process could not raise a lowered hard limit
    // again.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_handler_);
  }
  // A copy would lift the limit as soon as it was destroyed, while the original still counted on
  // it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_handler_;
};

TEST_F(SettingsFileTest, AWriteThatFailsHalfwayLeavesTheOldFileAndSaysSo) {
  WriteStringSetting(kUser, key_, "edOutputDir", "/old/");
  const std::string before = ReadBytes(StoreFile());
  // "/new/" is as long as "/old/", so the new file would be as large as this one. Being over 64
  // bytes, it is sure to hit the limit partway.
  ASSERT_GT(before.size(), 64U);

  std::string error;
  {
    // Only the write runs under the limit. The message is carried out of the block and checked
    // once the limit is lifted, so the test's own output is not cut short.
    const FileSizeLimit full_disk(64);
    try {
      WriteStringSetting(kUser, key_, "edOutputDir", "/new/");
    } catch (const SettingsStoreError& e) {
      error = e.what();
    }
  }
  EXPECT_EQ(error, "Failed to set data for 'edOutputDir'");
  EXPECT_EQ(ReadBytes(StoreFile()), before);
  // The lock file is expected to stay after a write; only the temporary file has to go.
  EXPECT_EQ(NamesIn(config_home_ + "/skellivar"),
            (std::set<std::string>{"settings.json", "settings.lock"}))
      << "no temporary file left behind";
  EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), "/old/");
}

TEST_F(SettingsFileTest, TwoCopiesWritingAtOnceLoseNoValue) {
  constexpr int kValues = 40;
  // Stored before the fork, so that both processes start from an existing file.
  WriteBoolSetting(kUser, key_, "Shared", false);
  // Both processes go through the same loop and share only the files. Their names differ (child0
  // to child39, parent0 to parent39), while "Shared" is written by both.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  const std::string writer = child == 0 ? "child" : "parent";
  // A failed expectation in the child would not reach the parent's results, so the child collects
  // failures here and reports them through its exit code.
  bool all_written = true;
  for (int i = 0; i < kValues; ++i) {
    try {
      WriteStringSetting(kUser, key_, writer + std::to_string(i), writer);
      WriteBoolSetting(kUser, key_, "Shared", child == 0);
    } catch (const SettingsStoreError&) {
      all_written = false;
    }
  }
  // _exit runs no destructors and does not return to the test framework, so the child neither
  // clears away the folder the parent is still using nor goes on with the remaining tests.
  if (child == 0) _exit(all_written ? 0 : 1);

  int status = 0;
  // The child's writes are complete only once it has ended, so the values are read after this
  // wait. A child killed by a signal fails the WIFEXITED check below.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(all_written);
  // All 80 values must be there. If one process read the store, the other wrote it, and the first
  // then wrote back its older copy, the other's value would be gone.
  for (const std::string name : {"child", "parent"}) {
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(ReadStringSetting(kUser, key_, name + std::to_string(i)), name) << i;
    }
  }
  // Which process wrote last depends on timing, so only the presence of the value is checked.
  EXPECT_TRUE(SettingExists(kUser, key_, "Shared"));
}

}  // namespace
}  // namespace skellivar
