/*
 * Checks that the number of files at once and the handling of existing outputs come back after a
 * store and a load, and what loading does with values it cannot use. A text outside the choices
 * leaves the default in place without an error, while a value of another type throws. Each test
 * has a store of its own through the sandbox.
 */
#include "settings/conversion_choices.h"

#include <gtest/gtest.h>

#include "saved_settings_sandbox.h"
#include "settings/settings_store.h"

namespace skellivar {
namespace {

class ConversionChoicesTest : public ::testing::Test {
 protected:
  static ConversionChoices Loaded() {
    ConversionChoices choices;
    LoadConversionChoices(choices);
    return choices;
  }

  test_support::SavedSettingsSandbox sandbox_;
};

TEST_F(ConversionChoicesTest, NothingStoredGivesAutomaticAndReplace) {
  const ConversionChoices choices = Loaded();

  EXPECT_EQ(choices.files_at_once, kAutomaticFilesAtOnce);
  EXPECT_EQ(choices.existing_output, ExistingOutput::Replace);
  EXPECT_FALSE(SettingExists(SettingsRoot::CurrentUser, SettingsKey, "FilesAtOnce"));
}

TEST_F(ConversionChoicesTest, StoredChoicesComeBackAtTheNextLoad) {
  // The automatic choice comes last, when numbers have already been stored, so it has to replace
  // them and cannot pass merely as the default of an empty store.
  for (const int files : {1, 2, kMostFilesAtOnce, kAutomaticFilesAtOnce}) {
    for (const ExistingOutput existing :
         {ExistingOutput::KeepBoth, ExistingOutput::Skip, ExistingOutput::Replace}) {
      SCOPED_TRACE(testing::Message()
                   << "files " << files << ", existing " << static_cast<int>(existing));
      StoreFilesAtOnce(files);
      StoreExistingOutput(existing);

      const ConversionChoices choices = Loaded();
      EXPECT_EQ(choices.files_at_once, files);
      EXPECT_EQ(choices.existing_output, existing);
    }
  }
}

TEST_F(ConversionChoicesTest, StoredTextsOutsideTheChoicesKeepTheDefaults) {
  // The whole text has to match: "2x" must not load as 2, although 2 alone is a choice.
  for (const char* text : {"", "0", "17", "-1", "2x", "replace", "Automatic "}) {
    SCOPED_TRACE(text);
    WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "FilesAtOnce", text);
    WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "ExistingOutputs", text);

    const ConversionChoices choices = Loaded();
    EXPECT_EQ(choices.files_at_once, kAutomaticFilesAtOnce);
    EXPECT_EQ(choices.existing_output, ExistingOutput::Replace);
  }
}

TEST_F(ConversionChoicesTest, AValueOfTheWrongTypeIsReported) {
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "FilesAtOnce", true);
  ConversionChoices choices;
  EXPECT_THROW(LoadConversionChoices(choices), SettingsStoreError);
}

}  // namespace
}  // namespace skellivar
