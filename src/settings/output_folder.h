// The output folder box: what it shows at start and what "..." remembers.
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

}  // namespace skellivar
