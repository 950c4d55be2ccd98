/*
 * Plants raw values in the current user's registry and clears them away after each test. The top
 * key's name is built from the process id and the running test's names, so SetUp and TearDown
 * arrive at the same key without storing it. The planting functions turn their values into bytes
 * and hand them to one writer, which creates the key when needed.
 */
#include <windows.h>

#include "settings_fixture.h"
#include "system/wide_text.h"

namespace skellivar::test_support {
namespace {

// The test's key lies under a top key of its own, so removing that leaves nothing behind.
std::wstring TopKey() {
  // There is a current test only while one is running, so this cannot be called from outside a
  // test.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::wstring top = L"Software\\Skellivar Test ";
  top.append(std::to_wstring(GetCurrentProcessId()))
      .append(L" ")
      .append(Widen(test->test_suite_name()))
      .append(L".")
      .append(Widen(test->name()));
  return top;
}

// Written like SettingsKey: both outer delimiters.
std::string AsKeyPath(const std::wstring& below_root) {
  std::string key = "\\";
  key.append(Narrow(below_root)).append("\\");
  return key;
}

std::wstring BelowRoot(const std::string& key) {
  return Widen(key.substr(1, key.size() - 2));  // our keys have both outer delimiters
}

void Plant(const std::string& key, const std::string& name, DWORD type, const BYTE* data,
           DWORD size) {
  HKEY handle = nullptr;
  // Opens the key or creates it with its missing parents. A failed ASSERT here leaves only this
  // function, and the calling test runs on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, BelowRoot(key).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const LONG result = RegSetValueExW(handle, Widen(name).c_str(), 0, type, data, size);
  // Closed before the result is checked, because a failing ASSERT returns at once and would leave
  // the handle open.
  RegCloseKey(handle);
  ASSERT_EQ(result, ERROR_SUCCESS);
}

}  // namespace

void SettingsTest::SetUp() {
  key_ = AsKeyPath(TopKey() + L"\\Korvanel\\Skellivar");
  ASSERT_FALSE(KeyExists(key_));
}

void SettingsTest::TearDown() {
  const std::wstring top = TopKey();
  // The results are not looked at, since a test may have created nothing; what counts is that the
  // key cannot be opened afterwards.
  RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, top.c_str());
  EXPECT_FALSE(KeyExists(AsKeyPath(top)));
}

void PlantText(const std::string& key, const std::string& name, std::uint32_t type,
               const std::string& text) {
  const std::wstring wide = Widen(text);
  // The size is in bytes and includes the NUL: "1" is (1 + 1) * 2 = 4.
  Plant(key, name, type, reinterpret_cast<const BYTE*>(wide.c_str()),
        static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void PlantNumber(const std::string& key, const std::string& name, std::uint32_t number) {
  Plant(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

void PlantBytes(const std::string& key, const std::string& name, std::uint32_t type,
                const std::string& bytes) {
  Plant(key, name, type, reinterpret_cast<const BYTE*>(bytes.data()),
        static_cast<DWORD>(bytes.size()));
}

bool KeyExists(const std::string& key) {
  HKEY handle = nullptr;
  // Opens without creating, so asking does not change the answer. Any failure to open counts as
  // absent.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, BelowRoot(key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

}  // namespace skellivar::test_support
