#include "settings/output_folder.h"

#include "settings/settings_store.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr const char* kOutputFolderValue = "edOutputDir";

// The folder "..." remembered, when it still names an existing folder; else the empty text.
// A vanished folder stays stored: only a new pick replaces it.
std::string RememberedFolderIfPresent() {
  if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, kOutputFolderValue)) return {};
  std::string folder =
      ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, kOutputFolderValue);
  return DirectoryExists(folder) ? folder : std::string{};
}

}  // namespace

std::string InitialOutputFolder(const std::string& videos_folder) {
  std::string folder = RememberedFolderIfPresent();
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

}  // namespace skellivar
