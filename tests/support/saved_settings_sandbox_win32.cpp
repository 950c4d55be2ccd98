/*
 * Gives a test an empty set of the program's registry values and its own state folder, and undoes
 * both at the end. The constructor reads each named value into memory, deletes it, then points
 * LOCALAPPDATA into the scratch folder; the destructor restores the variable first and the values
 * after it. Saved carries the old state between the two, its array running parallel to
 * kValueNames.
 */
#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "saved_settings_sandbox.h"

namespace skellivar::test_support {

namespace {

constexpr const wchar_t* kKeyPath = L"Software\\Korvanel\\Skellivar";
constexpr std::array<const wchar_t*, 6> kValueNames = {
    L"edOutputDir", L"cbPreset", L"CheckBox1", L"CheckBox2", L"FilesAtOnce", L"ExistingOutputs"};

struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Null when the key cannot be opened or created.
HKEY OpenSettingsKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// Queries twice: first without a buffer to learn the size, then for the bytes. Type and bytes are
// kept uninterpreted, so a value of any registry type can go back as it was.
std::optional<RawValue> ReadRaw(HKEY key, const wchar_t* name) {
  DWORD size = 0;
  RawValue value;
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  if (RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  return value;
}

std::optional<std::wstring> Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  // The first call counts the terminating NUL, the second does not: for "C:\x" they return 5 and
  // 4, and this resize drops the spare character.
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

}  // namespace

struct SavedSettingsSandbox::Saved {
  std::array<std::optional<RawValue>, kValueNames.size()> values;
  // Captured while Saved is being built, before the constructor's body redirects the variable.
  std::optional<std::wstring> local_app_data = Environment(L"LOCALAPPDATA");
};

SavedSettingsSandbox::SavedSettingsSandbox()
    : saved_(std::make_unique<Saved>()), scratch_(Utf8(folder_.path()) + "\\") {
  HKEY key = OpenSettingsKey();
  if (!key) throw std::runtime_error("cannot open the settings key");
  for (std::size_t i = 0; i < kValueNames.size(); ++i) {
    saved_->values[i] = ReadRaw(key, kValueNames[i]);
    RegDeleteValueW(key, kValueNames[i]);
  }
  RegCloseKey(key);
  const std::filesystem::path state = folder_.path() / L"state";
  std::filesystem::create_directory(state);
  SetEnvironmentVariableW(L"LOCALAPPDATA", state.c_str());
}

SavedSettingsSandbox::~SavedSettingsSandbox() {
  // A null value removes the variable, which restores the case where it was not set.
  SetEnvironmentVariableW(L"LOCALAPPDATA",
                          saved_->local_app_data ? saved_->local_app_data->c_str() : nullptr);
  if (HKEY key = OpenSettingsKey()) {
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
      // Deleting first also clears values the test created that did not exist before.
      RegDeleteValueW(key, kValueNames[i]);
      if (const auto& value = saved_->values[i]) {
        RegSetValueExW(key, kValueNames[i], 0, value->type, value->data.data(),
                       static_cast<DWORD>(value->data.size()));
      }
    }
    RegCloseKey(key);
  }
}

}  // namespace skellivar::test_support
