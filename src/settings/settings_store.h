// The per-user settings store: named values under one key. Windows keeps them in the registry
// under HKEY_CURRENT_USER; Linux in a per-user file with the same keys, names, types, answers
// and errors. Every operation opens the key, does one thing and closes it again; nothing is
// cached.
#pragma once

#include <stdexcept>
#include <string>

namespace skellivar {

enum class SettingsRoot { CurrentUser };

// The key of all of the program's settings (a leading delimiter: from the root).
inline constexpr const char* SettingsKey = "\\Software\\Korvanel\\Skellivar\\";

// A value of the wrong type, or a write the store refuses. The text names the value:
// "Invalid data type for '<name>'", "Failed to get data for '<name>'",
// "Failed to set data for '<name>'".
class SettingsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A key that cannot be opened or created is silent: readers answer false or the empty text,
// writers write nothing. Readers of an absent value answer the same. The key is created (with
// its parents) by every operation, readers included.
bool SettingExists(SettingsRoot root, const std::string& key, const std::string& name);
bool ReadBoolSetting(SettingsRoot root, const std::string& key, const std::string& name);
std::string ReadStringSetting(SettingsRoot root, const std::string& key, const std::string& name);
void WriteBoolSetting(SettingsRoot root, const std::string& key, const std::string& name,
                      bool value);
void WriteStringSetting(SettingsRoot root, const std::string& key, const std::string& name,
                        const std::string& value);

}  // namespace skellivar
