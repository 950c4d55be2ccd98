// The settings dialog's memory, on the real per-user store: what the dialog shows as it is made,
// what a change stores, and how a value the store cannot give is reported.
#include "app/dialog_settings.h"

#include <gtest/gtest.h>

#include "saved_settings_sandbox.h"
#include "settings/settings_store.h"

namespace skellivar {
namespace {

// Every control's change is stored at once and shown as it was by the next dialog; the first
// start, with nothing stored, shows the defaults and stores nothing.
TEST(DialogSettingsTest, AChangeIsStoredAtOnceAndLoadedByTheNextDialog) {
  test_support::SavedSettingsSandbox sandbox;
  const DialogSettings first = LoadDialogSettings();
  EXPECT_TRUE(first.options.play_sound);
  EXPECT_FALSE(first.options.power_off);
  EXPECT_EQ(first.choices.files_at_once, kAutomaticFilesAtOnce);
  EXPECT_EQ(first.choices.existing_output, ExistingOutput::Replace);
  for (const char* name : {"CheckBox1", "CheckBox2", "FilesAtOnce", "ExistingOutputs"}) {
    EXPECT_FALSE(SettingExists(SettingsRoot::CurrentUser, SettingsKey, name)) << name;
  }

  StoreDialogSetting(SettingsControl::PlaySoundBox, 0);
  StoreDialogSetting(SettingsControl::PowerOffBox, 1);
  StoreDialogSetting(SettingsControl::FilesAtOnceList, 3);
  StoreDialogSetting(SettingsControl::ExistingOutputList, static_cast<int>(ExistingOutput::Skip));

  const DialogSettings next = LoadDialogSettings();
  EXPECT_FALSE(next.options.play_sound);
  EXPECT_TRUE(next.options.power_off);
  EXPECT_EQ(next.choices.files_at_once, 3);
  EXPECT_EQ(next.choices.existing_output, ExistingOutput::Skip);
  EXPECT_EQ(next.options_failure, "");
  EXPECT_EQ(next.choices_failure, "");
}

// A value of the wrong type stops the options' loading there: what came before it counts, the
// rest keeps its default, and the failure is told once; the choices load all the same.
TEST(DialogSettingsTest, AValueOfTheWrongTypeIsToldAndLoadingStopsThere) {
  test_support::SavedSettingsSandbox sandbox;
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox1", false);
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox2", "yes");
  StoreDialogSetting(SettingsControl::FilesAtOnceList, 2);

  const DialogSettings loaded = LoadDialogSettings();

  EXPECT_FALSE(loaded.options.play_sound);
  EXPECT_FALSE(loaded.options.power_off);
  EXPECT_NE(loaded.options_failure.find("'CheckBox2'"), std::string::npos)
      << loaded.options_failure;
  EXPECT_EQ(loaded.choices.files_at_once, 2);
  EXPECT_EQ(loaded.choices_failure, "");
  EXPECT_FALSE(ReadBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox1"));
}

}  // namespace
}  // namespace skellivar
