/*
 * Keeps the batch choices in the settings store as short texts and turns them back into a count
 * and an enum value. Loading compares the stored text with the texts that storing can write, so
 * anything else leaves the caller's value untouched. A new choice therefore needs its text known
 * to both directions.
 */
#include "settings/conversion_choices.h"

#include <array>
#include <string>
#include <utility>

#include "settings/settings_store.h"

namespace skellivar {

namespace {

constexpr const char* kFilesAtOnceValue = "FilesAtOnce";
constexpr const char* kExistingOutputsValue = "ExistingOutputs";

// Stored as text: the store keeps flags and texts, and a text stays readable in the registry.
constexpr std::array<std::pair<ExistingOutput, const char*>, 3> kExistingOutputTexts = {{
    {ExistingOutput::Replace, "Replace"},
    {ExistingOutput::KeepBoth, "KeepBoth"},
    {ExistingOutput::Skip, "Skip"},
}};

// An absent value gives the empty text, which matches no choice.
std::string StoredText(const char* name) {
  if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, name)) return {};
  return ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, name);
}

void LoadFilesAtOnce(int& files_at_once) {
  const std::string text = StoredText(kFilesAtOnceValue);
  if (text == "Automatic") {
    files_at_once = kAutomaticFilesAtOnce;
    return;
  }
  // Matching whole texts instead of parsing means "4" gives 4, while "04", "17" or "4 files"
  // change nothing.
  for (int count = 1; count <= kMostFilesAtOnce; ++count) {
    if (text == std::to_string(count)) files_at_once = count;
  }
}

void LoadExistingOutput(ExistingOutput& existing_output) {
  const std::string text = StoredText(kExistingOutputsValue);
  for (const auto& [choice, stored] : kExistingOutputTexts) {
    if (text == stored) existing_output = choice;
  }
}

}  // namespace

void LoadConversionChoices(ConversionChoices& choices) {
  LoadFilesAtOnce(choices.files_at_once);
  LoadExistingOutput(choices.existing_output);
}

void StoreFilesAtOnce(int files_at_once) {
  // A count outside 1 to kMostFilesAtOnce, such as 0 or 17, is stored as "Automatic" and loads
  // back as kAutomaticFilesAtOnce.
  const std::string text = files_at_once >= 1 && files_at_once <= kMostFilesAtOnce
                               ? std::to_string(files_at_once)
                               : std::string("Automatic");
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kFilesAtOnceValue, text);
}

void StoreExistingOutput(ExistingOutput existing_output) {
  for (const auto& [choice, stored] : kExistingOutputTexts) {
    if (choice == existing_output) {
      WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kExistingOutputsValue, stored);
    }
  }
}

}  // namespace skellivar
