// The output folder box: what it shows at start, "..." and "Open".
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "ui_sandbox.h"
#include "window_rig.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

// The helpers below use this value name to reach the settings store directly, so a test can seed
// it before Start or check it apart from what the box shows.
constexpr const char* kValue = "edOutputDir";

bool Stored() { return SettingExists(SettingsRoot::CurrentUser, SettingsKey, kValue); }
QString StoredFolder() {
  return QString::fromStdString(ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, kValue));
}
void Store(const QString& folder) {
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kValue, folder.toStdString());
}

// Each test gets its own sandbox and rig. Anything the first start should find, such as a stored
// value or a videos folder, has to be set up before rig.Start().
class OutputFolderTest : public ::testing::Test {
 protected:
  // Declared before the rig, which is built from it and is destroyed first.
  UiSandbox sandbox;
  WindowRig rig{sandbox};
};

TEST_F(OutputFolderTest, FirstStartShowsTheVideosFolderMakesItAndStoresNothing) {
  // Without this precondition the isDir check below could pass on a folder that was there before
  // the start.
  ASSERT_FALSE(QFileInfo(sandbox.DefaultVideos()).exists());
  rig.Start();
  EXPECT_EQ(rig.OutputBox()->text(), sandbox.DefaultVideos());
  EXPECT_TRUE(QFileInfo(sandbox.DefaultVideos()).isDir());
  EXPECT_FALSE(Stored());
}

TEST_F(OutputFolderTest, TheVideosFolderIsTheOneTheUserDirsFileNames) {
  const QString films = sandbox.Home() + QStringLiteral("/Films");
  sandbox.SetVideosFolder(films);
  rig.Start();
  // The folder is set without a trailing delimiter and shown with one: "/Films" becomes "/Films/".
  EXPECT_EQ(rig.OutputBox()->text(), films + u'/');
  EXPECT_TRUE(QFileInfo(films).isDir());
}

TEST_F(OutputFolderTest, AStoredFolderThatExistsIsShownUnchanged) {
  QDir().mkpath(sandbox.Scratch() + QStringLiteral("out"));
  // Written without the trailing delimiter, as another program might.
  Store(sandbox.Scratch() + QStringLiteral("out"));
  rig.Start();
  // Unlike a picked folder, a stored one gains no delimiter when shown.
  EXPECT_EQ(rig.OutputBox()->text(), sandbox.Scratch() + QStringLiteral("out"));
}

TEST_F(OutputFolderTest, AStoredFolderThatVanishedGivesWayToTheVideosFolderAndStaysStored) {
  const QString vanished = sandbox.Scratch() + QStringLiteral("gone/");
  Store(vanished);
  rig.Start();
  EXPECT_EQ(rig.OutputBox()->text(), sandbox.DefaultVideos());
  // The fallback affects only the display: the start neither recreates the lost folder nor
  // overwrites its stored path.
  EXPECT_FALSE(QFileInfo(vanished).exists());
  EXPECT_EQ(StoredFolder(), vanished);
}

TEST_F(OutputFolderTest, APickedFolderIsShownAndStoredWithOneTrailingDelimiter) {
  rig.Start();
  const QString picked = sandbox.Scratch() + QStringLiteral("picked");
  QDir().mkpath(picked);
  rig.BrowseThroughDialog(picked);
  EXPECT_EQ(rig.OutputBox()->text(), picked + u'/');
  EXPECT_EQ(StoredFolder(), picked + u'/');

  // The root already ends in the delimiter, so adding one blindly would give "//".
  rig.BrowseThroughDialog(QStringLiteral("/"));
  EXPECT_EQ(rig.OutputBox()->text(), QStringLiteral("/"));
  EXPECT_EQ(StoredFolder(), QStringLiteral("/"));

  // The next start shows what was picked last.
  rig.Exit();
  rig.Start();
  EXPECT_EQ(rig.OutputBox()->text(), QStringLiteral("/"));
}

TEST_F(OutputFolderTest, ACancelledPickChangesNothing) {
  rig.Start();
  // The null string plays the part of a dialog closed without a choice.
  rig.BrowseThroughDialog(QString());
  EXPECT_EQ(rig.OutputBox()->text(), sandbox.DefaultVideos());
  EXPECT_FALSE(Stored());
}

TEST_F(OutputFolderTest, ATypedFolderIsOpenedButNeverStored) {
  rig.Start();
  const QString typed = sandbox.Scratch() + QStringLiteral("typed");
  // The folder must exist, because Open ignores a missing one.
  QDir().mkpath(typed);
  rig.OutputBox()->setText(typed);
  rig.Button("OpenFolderButton")->click();
  // Exactly one open is expected, with the text as typed and no delimiter added.
  EXPECT_EQ(rig.opened, std::vector<std::string>{typed.toStdString()});
  EXPECT_FALSE(Stored());

  // Restarting shows that leaving the program does not save the typed text either.
  rig.Exit();
  rig.Start();
  EXPECT_EQ(rig.OutputBox()->text(), sandbox.DefaultVideos());
}

TEST_F(OutputFolderTest, OpenOnAFolderThatDoesNotExistDoesNothing) {
  rig.Start();
  rig.OutputBox()->setText(sandbox.Scratch() + QStringLiteral("missing"));
  rig.Button("OpenFolderButton")->click();
  // The path was never created, so the click must leave both of the rig's lists empty.
  EXPECT_TRUE(rig.opened.empty());
  EXPECT_TRUE(rig.boxes.empty());
}

}  // namespace
}  // namespace skellivar::test_support
