/*
 * Checks how the two completion options are stored and loaded again, one value each: CheckBox1 for
 * the sound and CheckBox2 for power-off. Each test runs in a sandbox of its own, stores through
 * the setters or writes a raw value of the wrong type, and then loads. Loading fills the caller's
 * object, sound first, so an exception halfway leaves the options already read in place.
 */
#include "settings/completion_options.h"

#include <gtest/gtest.h>

#include "saved_settings_sandbox.h"
#include "settings/settings_store.h"

namespace skellivar {
namespace {

class CompletionOptionsTest : public ::testing::Test {
 protected:
  // A new object for each load, so that nothing from an earlier load can pass for a stored value.
  static CompletionOptions Loaded() {
    CompletionOptions options;
    LoadCompletionOptions(options);
    return options;
  }
  static bool Stored(const char* name) {
    return SettingExists(SettingsRoot::CurrentUser, SettingsKey, name);
  }

  test_support::SavedSettingsSandbox sandbox_;
};

TEST_F(CompletionOptionsTest, NothingStoredGivesSoundOnPowerOffOffAndStoresNothing) {
  const CompletionOptions options = Loaded();

  EXPECT_TRUE(options.play_sound);
  EXPECT_FALSE(options.power_off);
  EXPECT_FALSE(Stored("CheckBox1"));
  EXPECT_FALSE(Stored("CheckBox2"));
}

TEST_F(CompletionOptionsTest, StoredClicksComeBackAtTheNextLoad) {
  // The four combinations share one store, so each pass after the first must also overwrite what
  // the pass before it left.
  for (const bool sound : {false, true}) {
    for (const bool power_off : {false, true}) {
      SCOPED_TRACE(testing::Message() << "sound " << sound << ", power-off " << power_off);
      StorePlaySound(sound);
      StorePowerOff(power_off);

      const CompletionOptions options = Loaded();
      EXPECT_EQ(options.play_sound, sound);
      EXPECT_EQ(options.power_off, power_off);
    }
  }
}

TEST_F(CompletionOptionsTest, OnlyTheStoredOptionChangesTheOtherKeepsItsDefault) {
  StorePowerOff(true);
  CompletionOptions options = Loaded();
  EXPECT_TRUE(options.play_sound);
  EXPECT_TRUE(options.power_off);
}

TEST_F(CompletionOptionsTest, WrongTypeStopsLoadingAndKeepsWhatWasLoadedBefore) {
  // A text where the sound option belongs: nothing is loaded, the power-off option included.
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox1", "1");
  // Stored as true so that power_off staying false below shows that the load stopped before it.
  StorePowerOff(true);
  CompletionOptions options;
  EXPECT_THROW(LoadCompletionOptions(options), SettingsStoreError);
  EXPECT_TRUE(options.play_sound);
  EXPECT_FALSE(options.power_off);

  // A text where the power-off option belongs: the sound option loaded before it stays.
  StorePlaySound(false);
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox2", "1");
  // Back to the defaults, with the sound on: the false seen below can then only come from the load
  // that throws.
  options = CompletionOptions{};
  try {
    LoadCompletionOptions(options);
    FAIL() << "expected a SettingsStoreError";
  } catch (const SettingsStoreError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'CheckBox2'");
  }
  EXPECT_FALSE(options.play_sound);
  EXPECT_FALSE(options.power_off);
}

}  // namespace
}  // namespace skellivar
