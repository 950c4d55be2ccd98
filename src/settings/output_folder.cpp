#include "settings/output_folder.h"

#include "settings/settings_store.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr const char* kOutputFolderValue = "edOutputDir";
constexpr const char* kPresetValue = "cbPreset";
constexpr const char* kAddFolderValue = "AddFolder";

// The folder stored as `value`, when it still names an existing folder; else the empty text.
// A vanished folder stays stored: only a new pick replaces it.
std::string RememberedFolderIfPresent(const char* value) {
  if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, value)) return {};
  std::string folder = ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, value);
  return DirectoryExists(folder) ? folder : std::string{};
}

}  // namespace

std::string InitialOutputFolder(const std::string& videos_folder) {
  std::string folder = RememberedFolderIfPresent(kOutputFolderValue);
  if (folder.empty()) folder = videos_folder;
  // An empty path names no folder to create; Convert then reports the missing destination.
  if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
  return folder;
}

std::string RememberOutputFolder(const std::string& picked_folder) {
  std::string folder = IncludeTrailingPathDelimiter(picked_folder);
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kOutputFolderValue, folder);
  return folder;
}

int RememberedPreset(int preset_count) {
  if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, kPresetValue)) return 0;
  const std::string text = ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, kPresetValue);
  for (int preset = 0; preset < preset_count; ++preset) {
    if (text == std::to_string(preset)) return preset;
  }
  return 0;
}

void RememberPreset(int preset) {
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kPresetValue, std::to_string(preset));
}

std::string RememberedAddFolder() { return RememberedFolderIfPresent(kAddFolderValue); }

void RememberAddFolder(const std::string& folder) {
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, kAddFolderValue,
                     IncludeTrailingPathDelimiter(folder));
}

}  // namespace skellivar
