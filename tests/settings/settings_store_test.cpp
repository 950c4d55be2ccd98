// The store's answers, the same on every platform: on Windows against the real registry, on
// Linux against the real file.
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "settings_fixture.h"

namespace skellivar {
namespace {

using namespace test_support;  // the fixture and the planting of values

constexpr SettingsRoot kUser = SettingsRoot::CurrentUser;

// A reader's answer as one text, errors included, so a table can say what it expects.
std::string BoolAnswer(const std::string& key, const std::string& name) {
  // Only the store's own error becomes text; any other exception escapes and fails the test.
  try {
    return ReadBoolSetting(kUser, key, name) ? "true" : "false";
  } catch (const SettingsStoreError& error) {
    return std::string("error: ") + error.what();
  }
}

std::string StringAnswer(const std::string& key, const std::string& name) {
  try {
    // The prefix keeps an empty text apart from an error, and a stored text that itself begins
    // with "error: " apart from a real one.
    return "text: " + ReadStringSetting(kUser, key, name);
  } catch (const SettingsStoreError& error) {
    return std::string("error: ") + error.what();
  }
}

using Planter = void (*)(const std::string& key, const std::string& name);

// One row of the table: how to plant a value and what the existence check and both readers must
// then say. Existence has its own column because the readers cannot show it: a missing value and
// an empty REG_SZ both read as "text: ".
struct StoredValueCase {
  // Names the row in failure messages and is also the last part of its key, so each row needs a
  // different one.
  const char* stored;
  Planter plant;
  bool exists;
  const char* bool_answer;
  const char* string_answer;
};

// Expected when the data fits the reader but has the wrong type. Both messages contain the value's
// name, so the rows hold only for "CheckBox1".
constexpr const char* kInvalidType = "error: Invalid data type for 'CheckBox1'";
// The bool reader complains of size before type. "1" takes (1 + 1) * 2 = 4 bytes, fits and is
// refused for its type; "10" takes 6 and a surrogate pair (2 + 1) * 2 = 6, so neither fits, nor do
// the 8 bytes of a REG_QWORD.
constexpr const char* kNoRoom = "error: Failed to get data for 'CheckBox1'";

// Text sizes count UTF-16 units and the NUL: a bool reader has room for 4 bytes.
const StoredValueCase kStoredValueCases[] = {
    {"nothing", [](const std::string&, const std::string&) {}, false, "false", "text: "},
    {"REG_DWORD 5", [](auto& k, auto& n) { PlantNumber(k, n, 5); }, true, "true", kInvalidType},
    {"REG_DWORD 0", [](auto& k, auto& n) { PlantNumber(k, n, 0); }, true, "false", kInvalidType},
    {"REG_SZ \"1\" (4 bytes)", [](auto& k, auto& n) { PlantText(k, n, kTypeText, "1"); }, true,
     kInvalidType, "text: 1"},
    {"empty REG_SZ", [](auto& k, auto& n) { PlantText(k, n, kTypeText, ""); }, true, kInvalidType,
     "text: "},
    {"REG_SZ \"10\" (6 bytes)", [](auto& k, auto& n) { PlantText(k, n, kTypeText, "10"); }, true,
     kNoRoom, "text: 10"},
    {"REG_SZ of one 16-bit character", [](auto& k, auto& n) { PlantText(k, n, kTypeText, "é"); },
     true, kInvalidType, "text: é"},
    {"REG_SZ of one surrogate pair",
     [](auto& k, auto& n) { PlantText(k, n, kTypeText, "\xF0\x9F\x98\x80"); }, true, kNoRoom,
     "text: \xF0\x9F\x98\x80"},
    {"REG_EXPAND_SZ, not expanded",
     [](auto& k, auto& n) { PlantText(k, n, kTypeExpandText, "%USERPROFILE%\\Videos\\"); }, true,
     kNoRoom, "text: %USERPROFILE%\\Videos\\"},
    {"non-ASCII REG_SZ",
     [](auto& k, auto& n) { PlantText(k, n, kTypeText, "C:\\Vidéos\\日本語\\"); }, true, kNoRoom,
     "text: C:\\Vidéos\\日本語\\"},
    {"empty REG_BINARY", [](auto& k, auto& n) { PlantBytes(k, n, kTypeBinary, ""); }, true,
     kInvalidType, "text: "},
    {"REG_BINARY shaped like a number",
     [](auto& k, auto& n) { PlantBytes(k, n, kTypeBinary, std::string("\x01\0\0\0", 4)); }, true,
     kInvalidType, kInvalidType},
    {"REG_DWORD_BIG_ENDIAN",
     [](auto& k, auto& n) { PlantBytes(k, n, kTypeBigEndian, std::string("\0\0\0\x01", 4)); }, true,
     kInvalidType, kInvalidType},
    {"REG_QWORD", [](auto& k, auto& n) { PlantBytes(k, n, kTypeQword, std::string(8, '\x01')); },
     true, kNoRoom, kInvalidType},
};

TEST_F(SettingsTest, ReadersAnswerForEveryKindOfStoredValue) {
  for (const StoredValueCase& c : kStoredValueCases) {
    SCOPED_TRACE(c.stored);
    // A key for each row, so that no row sees a value planted by an earlier one; the "nothing" row
    // depends on that.
    const std::string key = key_ + c.stored + "\\";
    c.plant(key, "CheckBox1");
    EXPECT_EQ(SettingExists(kUser, key, "CheckBox1"), c.exists);
    EXPECT_EQ(BoolAnswer(key, "CheckBox1"), c.bool_answer);
    EXPECT_EQ(StringAnswer(key, "CheckBox1"), c.string_answer);
  }
}

// Even the operations that only read are expected to leave the key behind.
TEST_F(SettingsTest, EveryOperationCreatesTheKeyWithItsParents) {
  using Operation = void (*)(const std::string& key);
  const struct {
    const char* name;
    Operation run;
  } operations[] = {
      {"SettingExists", [](auto& key) { EXPECT_FALSE(SettingExists(kUser, key, "CheckBox1")); }},
      {"ReadBoolSetting",
       [](auto& key) { EXPECT_FALSE(ReadBoolSetting(kUser, key, "CheckBox1")); }},
      {"ReadStringSetting",
       [](auto& key) { EXPECT_EQ(ReadStringSetting(kUser, key, "edOutputDir"), ""); }},
      {"WriteBoolSetting", [](auto& key) { WriteBoolSetting(kUser, key, "CheckBox1", false); }},
      {"WriteStringSetting", [](auto& key) { WriteStringSetting(kUser, key, "edOutputDir", "x"); }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    // Each operation starts from a key that no other has touched, so finding it afterwards is that
    // operation's doing alone.
    const std::string key = key_ + operation.name + "\\";
    operation.run(key);
    // KeyExists looks beneath the store and does not create the key, which SettingExists would do.
    EXPECT_TRUE(KeyExists(key));
  }
}

TEST_F(SettingsTest, WrittenBooleansAreNumbersThatReadBack) {
  WriteBoolSetting(kUser, key_, "CheckBox2", false);
  // Needed because a missing value reads as false too; only this shows that the false was really
  // stored.
  EXPECT_TRUE(SettingExists(kUser, key_, "CheckBox2"));
  EXPECT_FALSE(ReadBoolSetting(kUser, key_, "CheckBox2"));
  // The text reader's refusal shows that the boolean was not stored as text.
  EXPECT_EQ(StringAnswer(key_, "CheckBox2"), "error: Invalid data type for 'CheckBox2'");

  WriteBoolSetting(kUser, key_, "CheckBox2", true);
  EXPECT_TRUE(ReadBoolSetting(kUser, key_, "CheckBox2"));
}

// All the texts go to the same name, so each pass also checks that a write replaces the text
// before it. Trailing backslashes, outer spaces and "%TEMP%" must come back as written, neither
// trimmed nor expanded.
TEST_F(SettingsTest, WrittenTextsComeBackUnchanged) {
  const char* const texts[] = {"",
                               "C:\\Users\\Me\\Videos\\",
                               "/home/me/Vidéos/日本語/",
                               "\xF0\x9F\x8E\xAC clips\\",
                               "  spaces  ",
                               "%TEMP%"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    WriteStringSetting(kUser, key_, "edOutputDir", text);
    // For the empty text this is the check that matters, since reading a missing value gives "" as
    // well.
    EXPECT_TRUE(SettingExists(kUser, key_, "edOutputDir"));
    EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), text);
  }
}

// Uses the bool reader's 4-byte room as a measure of the stored size. Without its NUL "ab" would
// fit and the complaint would be about its type.
TEST_F(SettingsTest, WrittenTextsCarryTheirTerminatingNul) {
  WriteStringSetting(kUser, key_, "edOutputDir", "ab");  // 4 bytes without the NUL, 6 with it
  EXPECT_EQ(BoolAnswer(key_, "edOutputDir"), "error: Failed to get data for 'edOutputDir'");
  WriteStringSetting(kUser, key_, "edOutputDir", "");
  // The empty text is 2 bytes with its NUL, which fits, so here the type is what gets refused.
  EXPECT_EQ(BoolAnswer(key_, "edOutputDir"), "error: Invalid data type for 'edOutputDir'");
}

// Goes from number to text and back to number. Each reader throws on the other's type, so a type
// left over from the earlier write would fail the test.
TEST_F(SettingsTest, AWriteReplacesAValueOfAnotherType) {
  WriteBoolSetting(kUser, key_, "edOutputDir", true);
  WriteStringSetting(kUser, key_, "edOutputDir", "D:\\out\\");
  EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), "D:\\out\\");
  WriteBoolSetting(kUser, key_, "edOutputDir", false);
  EXPECT_FALSE(ReadBoolSetting(kUser, key_, "edOutputDir"));
}

TEST_F(SettingsTest, ValuesAreKeptApartByNameAndKey) {
  // The child lies directly under the test's key and uses the same value name, so a store that
  // mixed up the two paths would return the wrong text.
  const std::string child = key_ + "Child\\";
  WriteBoolSetting(kUser, key_, "CheckBox1", true);
  WriteStringSetting(kUser, key_, "edOutputDir", "first");
  WriteStringSetting(kUser, child, "edOutputDir", "second");

  EXPECT_TRUE(ReadBoolSetting(kUser, key_, "CheckBox1"));
  EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), "first");
  EXPECT_EQ(ReadStringSetting(kUser, child, "edOutputDir"), "second");
  // The parent has this value and the child does not: a lookup must not fall back to the parent.
  EXPECT_FALSE(SettingExists(kUser, child, "CheckBox1"));
  EXPECT_FALSE(SettingExists(kUser, key_, "CheckBox2"));
}

// Outer delimiters are optional, and upper and lower case are the same in both paths and value
// names.
TEST_F(SettingsTest, KeyPathsAndNamesMatchAsTheRegistryMatchesThem) {
  WriteStringSetting(kUser, key_, "edOutputDir", "D:\\out\\");
  const std::string bare = key_.substr(1, key_.size() - 2);  // no outer delimiters
  std::string upper = key_;
  // toupper is defined only for unsigned char values and EOF, hence the inner cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_EQ(ReadStringSetting(kUser, bare, "edOutputDir"), "D:\\out\\");
  EXPECT_EQ(ReadStringSetting(kUser, upper, "EDOUTPUTDIR"), "D:\\out\\");
  // Writing under the other spelling must change the existing value, not add a second one beside
  // it; reading through the first spelling shows which happened.
  WriteStringSetting(kUser, upper, "EDOUTPUTDIR", "E:\\");
  EXPECT_EQ(ReadStringSetting(kUser, key_, "edOutputDir"), "E:\\");
}

}  // namespace
}  // namespace skellivar
