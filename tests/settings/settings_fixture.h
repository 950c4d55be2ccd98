// Reaching beneath the store's five operations, for tests only: every test gets a key of its own
// (on Linux a whole store of its own in a private configuration folder), removed afterwards,
// and can plant values of any type as another program could have left them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "scratch.h"

namespace skellivar::test_support {

// Registry type numbers, the same on every platform.
inline constexpr std::uint32_t kTypeText = 1;        // REG_SZ
inline constexpr std::uint32_t kTypeExpandText = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t kTypeBinary = 3;      // REG_BINARY
inline constexpr std::uint32_t kTypeNumber = 4;      // REG_DWORD
inline constexpr std::uint32_t kTypeBigEndian = 5;   // REG_DWORD_BIG_ENDIAN
inline constexpr std::uint32_t kTypeQword = 11;      // REG_QWORD

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's own key, written like SettingsKey (outer delimiters), with parents that do not
  // exist before the test.
  std::string key_;
#ifndef _WIN32
  std::optional<ScratchFolder> folder_;
  std::string config_home_;  // the private $XDG_CONFIG_HOME, in folder_
  std::string StoreFile() const { return config_home_ + "/skellivar/settings.json"; }
#endif
};

// Text (kTypeText or kTypeExpandText), stored with its terminating NUL.
void PlantText(const std::string& key, const std::string& name, std::uint32_t type,
               const std::string& text);
void PlantNumber(const std::string& key, const std::string& name, std::uint32_t number);
// Any other type: the bytes as they are.
void PlantBytes(const std::string& key, const std::string& name, std::uint32_t type,
                const std::string& bytes);
bool KeyExists(const std::string& key);

}  // namespace skellivar::test_support
