/*
 * Checks which folder the output box starts with and what a picked folder leaves in the store.
 * InitialOutputFolder takes the stored folder if it exists and otherwise the videos folder it is
 * given, which it creates when needed, leaving the stored value alone. RememberOutputFolder adds a
 * missing trailing delimiter, stores the result and returns it, so that the next start shows the
 * same text.
 */
#include "settings/output_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "saved_settings_sandbox.h"
#include "settings/settings_store.h"
#include "system/files.h"
#include "system/paths.h"

namespace skellivar {
namespace {

constexpr const char* kValue = "edOutputDir";

class OutputFolderTest : public ::testing::Test {
 protected:
  // The name is joined on as it is, so Scratch() has to end in a delimiter; the result has none of
  // its own at the end.
  std::string Folder(const std::string& name) const { return sandbox_.Scratch() + name; }
  static void Store(const std::string& text) {
    WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kValue, text);
  }
  static std::string Stored() {
    return ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, kValue);
  }
  // Tells a value that was never stored from a stored empty text: both read as "".
  static bool AnythingStored() {
    return SettingExists(SettingsRoot::CurrentUser, SettingsKey, kValue);
  }

  test_support::SavedSettingsSandbox sandbox_;
};

TEST_F(OutputFolderTest, FirstStartShowsTheVideosFolderCreatesItAndStoresNothing) {
  // Neither "home" nor "Videos" is made here, so the parent has to be created along with the
  // folder.
  const std::string videos = Folder("home") + kPathDelimiter + "Videos" + kPathDelimiter;

  EXPECT_EQ(InitialOutputFolder(videos), videos);
  EXPECT_TRUE(DirectoryExists(videos));
  EXPECT_FALSE(AnythingStored());
}

TEST_F(OutputFolderTest, RememberedExistingFolderIsUsedExactlyAsStored) {
  const std::string videos = Folder("Videos") + kPathDelimiter;
  // With and without the trailing delimiter: a remembered text comes back unchanged, while a new
  // pick is brought to one form.
  for (const std::string& stored : {Folder("Out"), Folder("Out") + kPathDelimiter}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(ForceDirectories(Folder("Out")));
    Store(stored);

    EXPECT_EQ(InitialOutputFolder(videos), stored);
    EXPECT_FALSE(DirectoryExists(videos)) << "the Videos folder is not touched";
  }
}

TEST_F(OutputFolderTest, VanishedOrEmptyRememberedFolderFallsBackWithoutRecreatingOrForgetting) {
  const std::string videos = Folder("Videos") + kPathDelimiter;
  for (const std::string& stored : {Folder("Gone") + kPathDelimiter, std::string()}) {
    SCOPED_TRACE(stored);
    Store(stored);

    EXPECT_EQ(InitialOutputFolder(videos), videos);
    // Created on the first pass and found in place on the second.
    EXPECT_TRUE(DirectoryExists(videos));
    EXPECT_FALSE(DirectoryExists(Folder("Gone")));
    EXPECT_EQ(Stored(), stored) << "a vanished folder stays remembered until a new pick";
  }
}

TEST_F(OutputFolderTest, NoVideosFolderGivesAnEmptyBoxAndCreatesNothing) {
  EXPECT_EQ(InitialOutputFolder(""), "");
  EXPECT_FALSE(AnythingStored());
}

TEST_F(OutputFolderTest, StoredValueOfAnotherTypeThrowsBeforeAnyFolderIsCreated) {
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, kValue, true);
  const std::string videos = Folder("Videos") + kPathDelimiter;

  try {
    InitialOutputFolder(videos);
    FAIL() << "expected a SettingsStoreError";
  } catch (const SettingsStoreError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'edOutputDir'");
  }
  EXPECT_FALSE(DirectoryExists(videos));
}

TEST_F(OutputFolderTest, PickedFolderGetsOneTrailingDelimiterAndIsRememberedAsShown) {
#ifdef _WIN32
  const std::string root = "C:\\";
#else
  const std::string root = "/";
#endif
  const std::string out = Folder("Out");
  // A root already ends in its delimiter and must not get a second one: "/" stays "/" and does not
  // become "//".
  const struct {
    std::string picked;
    std::string shown;
  } cases[] = {
      {out, out + kPathDelimiter},
      {out + kPathDelimiter, out + kPathDelimiter},
      {root, root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked);
    EXPECT_EQ(RememberOutputFolder(c.picked), c.shown);
    EXPECT_EQ(Stored(), c.shown);
  }
}

TEST_F(OutputFolderTest, PickedFolderIsWhatTheNextStartShows) {
  // The folder has to exist, or the next start would fall back to the videos folder.
  ASSERT_TRUE(ForceDirectories(Folder("Picked")));
  const std::string shown = RememberOutputFolder(Folder("Picked"));

  EXPECT_EQ(InitialOutputFolder(Folder("Videos") + kPathDelimiter), shown);
}

}  // namespace
}  // namespace skellivar
