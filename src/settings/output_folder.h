// The main window's remembered folders and preset: what the output folder box shows at start and
// what "..." remembers, the last batch's preset, and where Add and Add Folder last picked.
#pragma once

#include <string>

namespace skellivar {

// The remembered folder when it still exists, else `videos_folder`; a folder that does not
// exist is then created (silently, whether or not that works). Nothing is stored. Throws
// SettingsStoreError when the stored value is not text.
std::string InitialOutputFolder(const std::string& videos_folder);

// A folder the user picked: with a trailing delimiter, stored as "edOutputDir". Returns the text
// for the box. Throws SettingsStoreError when the store refuses the write (the box still shows it).
std::string RememberOutputFolder(const std::string& picked_folder);

// The preset of the last batch a window started, stored as "cbPreset": 0 to `preset_count` - 1,
// else 0. Throws SettingsStoreError when the stored value is not text.
int RememberedPreset(int preset_count);
// Throws SettingsStoreError when the store refuses the write.
void RememberPreset(int preset);

// The folder Add or Add Folder last picked in, stored as "AddFolder", while it still exists;
// else the empty text. Throws SettingsStoreError when the stored value is not text.
std::string RememberedAddFolder();
// Throws SettingsStoreError when the store refuses the write.
void RememberAddFolder(const std::string& folder);

}  // namespace skellivar
