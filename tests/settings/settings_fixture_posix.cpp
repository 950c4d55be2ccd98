// On Linux the store is a file: planting a value means writing the file as a person editing it
// would.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "settings_fixture.h"

namespace skellivar::test_support {
namespace {

using Json = nlohmann::ordered_json;

// The variable is read afresh on each call, so the path follows whatever SetUp has set. It must be
// set: call this only between SetUp and TearDown.
std::string StoreFilePath() {
  return std::string(std::getenv("XDG_CONFIG_HOME")) + "/skellivar/settings.json";
}

// Takes off one character at each end, so "\A\B\" becomes "A\B". The key must have both outer
// delimiters.
std::string KeyName(const std::string& key) { return key.substr(1, key.size() - 2); }

// A missing file counts as an empty store, while text that is not JSON throws from the parser.
Json LoadStoreFile() {
  std::ifstream in(StoreFilePath());
  if (!in) return Json::object();
  return Json::parse(in);
}

void Plant(const std::string& key, const std::string& name, Json value) {
  Json store = LoadStoreFile();
  // Creates the key's object and the entry when absent and replaces an entry already there.
  // Everything else survives because the whole document is written back.
  store[KeyName(key)][name] = std::move(value);
  std::filesystem::create_directories(std::filesystem::path(StoreFilePath()).parent_path());
  std::ofstream(StoreFilePath()) << store.dump(2);
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Bytes from 0x80 up would be negative in a signed char and index before the digits; as
  // unsigned, 0x9F gives "9f".
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace

void SettingsTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  key_ = std::string("\\Software\\Skellivar Test ") + std::to_string(getpid()) + " " +
         test->test_suite_name() + "." + test->name() + "\\Korvanel\\Skellivar\\";
  folder_.emplace();
  config_home_ = Utf8(folder_->path()) + "/config";
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1), 0);
}

void SettingsTest::TearDown() {
  // Later tests find the variable unset, not put back to an earlier value.
  unsetenv("XDG_CONFIG_HOME");
  folder_.reset();
}

void PlantText(const std::string& key, const std::string& name, std::uint32_t type,
               const std::string& text) {
  Plant(key, name,
        {{"type", type == kTypeExpandText ? "REG_EXPAND_SZ" : "REG_SZ"}, {"value", text}});
}

void PlantNumber(const std::string& key, const std::string& name, std::uint32_t number) {
  Plant(key, name, {{"type", "REG_DWORD"}, {"value", number}});
}

void PlantBytes(const std::string& key, const std::string& name, std::uint32_t type,
                const std::string& bytes) {
  Plant(key, name, {{"type", type}, {"bytes", Hex(bytes)}});
}

// Looks for the exact spelling of the whole path: a parent does not exist merely because its child
// does.
bool KeyExists(const std::string& key) { return LoadStoreFile().contains(KeyName(key)); }

}  // namespace skellivar::test_support
