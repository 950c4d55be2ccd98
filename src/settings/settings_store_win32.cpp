// The settings store on Windows: named values of one registry key under HKEY_CURRENT_USER.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "system/wide_text.h"

namespace skellivar {
namespace {

SettingsStoreError ValueError(const char* prefix, const std::string& name) {
  return SettingsStoreError(prefix + name + "'");
}

HKEY RootHandle(SettingsRoot root) {
  switch (root) {
    case SettingsRoot::CurrentUser:
      return HKEY_CURRENT_USER;
  }
  return HKEY_CURRENT_USER;
}

// The path below the root: the leading delimiter means "from the root", the trailing one adds
// nothing.
std::string PathBelowRoot(const std::string& key) {
  const std::size_t first = key.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  return key.substr(first, key.find_last_not_of('\\') - first + 1);
}

// The key, opened (and created with its parents when missing) for one operation and closed on
// every way out of it, errors included.
class OpenedKey {
 public:
  OpenedKey(SettingsRoot root, const std::string& key) {
    const std::wstring path = Widen(PathBelowRoot(key));
    HKEY handle = nullptr;
    if (RegCreateKeyExW(RootHandle(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &handle, nullptr) == ERROR_SUCCESS) {
      handle_ = handle;
    }
  }
  ~OpenedKey() {
    if (handle_ != nullptr) RegCloseKey(handle_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;

  bool opened() const { return handle_ != nullptr; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

void SetValue(SettingsRoot root, const std::string& key, const std::string& name, DWORD type,
              const BYTE* data, std::size_t size) {
  const OpenedKey opened(root, key);
  if (!opened.opened()) return;
  if (size > MAXDWORD || RegSetValueExW(opened.get(), Widen(name).c_str(), 0, type, data,
                                        static_cast<DWORD>(size)) != ERROR_SUCCESS) {
    throw ValueError("Failed to set data for '", name);
  }
}

}  // namespace

bool SettingExists(SettingsRoot root, const std::string& key, const std::string& name) {
  const OpenedKey opened(root, key);
  return opened.opened() && RegQueryValueExW(opened.get(), Widen(name).c_str(), nullptr, nullptr,
                                             nullptr, nullptr) == ERROR_SUCCESS;
}

bool ReadBoolSetting(SettingsRoot root, const std::string& key, const std::string& name) {
  const OpenedKey opened(root, key);
  if (!opened.opened()) return false;
  DWORD type = REG_NONE;
  // A shorter REG_DWORD leaves the rest of the number zero.
  std::uint32_t number = 0;
  DWORD size = sizeof number;
  const LONG result = RegQueryValueExW(opened.get(), Widen(name).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(&number), &size);
  if (result == ERROR_FILE_NOT_FOUND) return false;
  // More than four bytes do not fit: that is reported before the type is looked at.
  if (result != ERROR_SUCCESS) throw ValueError("Failed to get data for '", name);
  if (type != REG_DWORD) throw ValueError("Invalid data type for '", name);
  return number != 0;
}

std::string ReadStringSetting(SettingsRoot root, const std::string& key, const std::string& name) {
  const OpenedKey opened(root, key);
  if (!opened.opened()) return {};
  const std::wstring wide_name = Widen(name);
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExW(opened.get(), wide_name.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0) {
    return {};
  }
  // One character more than the data holds: text stored without its NUL still ends.
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
  DWORD room = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
  if (RegQueryValueExW(opened.get(), wide_name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(text.data()), &room) != ERROR_SUCCESS) {
    throw ValueError("Failed to get data for '", name);
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ValueError("Invalid data type for '", name);
  return Narrow(text.data());
}

void WriteBoolSetting(SettingsRoot root, const std::string& key, const std::string& name,
                      bool value) {
  const DWORD number = value ? 1 : 0;
  SetValue(root, key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

void WriteStringSetting(SettingsRoot root, const std::string& key, const std::string& name,
                        const std::string& value) {
  const std::wstring text = Widen(value);
  SetValue(root, key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
           (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace skellivar
