// The settings store where there is no registry: one JSON file per user,
// $XDG_CONFIG_HOME/skellivar/settings.json (else ~/.config/skellivar/settings.json).
//
// The file groups the values by key path (less its outer delimiters). Each value keeps its
// registry type so that a read of the wrong type fails as it would on Windows:
//   {
//     "Software\\Korvanel\\Skellivar": {
//       "edOutputDir": { "type": "REG_SZ", "value": "/home/me/Videos/" },
//       "CheckBox1": { "type": "REG_DWORD", "value": 1 },
//       "Other": { "type": 3, "bytes": "00ff" }
//     }
//   }
// Texts are "REG_SZ" or "REG_EXPAND_SZ", 32-bit numbers "REG_DWORD"; a value of any other
// registry type keeps its type number and its raw bytes in hexadecimal.
//
// The user's settings must survive anything: a change is written to a temporary file beside
// the store and renamed over it, under a lock that makes the read-change-write of two running
// copies take turns. A file that cannot be understood is kept aside, never overwritten.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {
namespace {

// Insertion order kept: a person reading the file finds the values where they were.
using Json = nlohmann::ordered_json;

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;
constexpr const char* kTextTypeName = "REG_SZ";
constexpr const char* kExpandTextTypeName = "REG_EXPAND_SZ";
constexpr const char* kNumberTypeName = "REG_DWORD";

SettingsStoreError ValueError(const char* prefix, const std::string& name) {
  return SettingsStoreError(prefix + name + "'");
}

// --- Where the store lies ------------------------------------------------------------------

struct StorePlace {
  std::string folder;
  std::string file;
  std::string lock;
};

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// A relative $XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
std::string ConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::optional<StorePlace> FindStorePlace() {
  const std::string config = ConfigFolder();
  if (config.empty()) return std::nullopt;
  const std::string folder = config + "/skellivar";
  return StorePlace{folder, folder + "/settings.json", folder + "/settings.lock"};
}

// --- File access ---------------------------------------------------------------------------

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that a failure to write back can be seen.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A settings file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kLargestStore = 1 << 20;

// At most `bound` + 1 bytes: enough to tell a file that is too large.
bool ReadAtMost(int fd, std::size_t bound, std::string& text) {
  char buffer[8192];
  while (text.size() <= bound) {
    const std::size_t wanted = std::min(sizeof buffer, bound + 1 - text.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename is only durable once the folder's entry is on disk; a failure here loses nothing.
void SyncFolder(const std::string& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Either the old file or the whole new one is left at `path`, whatever happens on the way.
bool ReplaceFile(const StorePlace& place, const std::string& text) {
  std::string temporary = place.file + ".XXXXXX";
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  bool written = WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
  written = fd.Close() && written;
  if (written) written = ::rename(temporary.c_str(), place.file.c_str()) == 0;
  if (!written) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(place.folder);
  return true;
}

std::string TimestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Keeps a file that cannot be understood under a name of its own, never over an earlier one.
bool MoveAside(const StorePlace& place) {
  const std::string base = place.file + ".damaged-" + TimestampNow();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    struct stat existing {};
    if (::lstat(aside.c_str(), &existing) == 0) continue;
    if (errno != ENOENT) return false;
    return ::rename(place.file.c_str(), aside.c_str()) == 0;
  }
  return false;
}

// --- The file's contents -------------------------------------------------------------------

bool IsHexText(const std::string& text) {
  if (text.size() % 2 != 0) return false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsNumberOfType(const Json& number, std::uint64_t largest) {
  return number.is_number_unsigned() && number.get<std::uint64_t>() <= largest;
}

// A value holds its type and its content, and nothing else.
bool IsWellFormedValue(const Json& value) {
  if (!value.is_object() || value.size() != 2 || !value.contains("type")) return false;
  const Json& type = value["type"];
  if (type.is_string()) {
    if (!value.contains("value")) return false;
    const Json& content = value["value"];
    if (type == kTextTypeName || type == kExpandTextTypeName) return content.is_string();
    if (type == kNumberTypeName) return IsNumberOfType(content, UINT32_MAX);
    return false;
  }
  // The three types above have their readable forms and only those.
  if (!IsNumberOfType(type, UINT32_MAX)) return false;
  const auto number = type.get<std::uint32_t>();
  if (number == kRegSz || number == kRegExpandSz || number == kRegDword) return false;
  return value.contains("bytes") && value["bytes"].is_string() &&
         IsHexText(value["bytes"].get<std::string>());
}

bool IsWellFormedStore(const Json& store) {
  if (!store.is_object()) return false;
  for (const auto& key : store.items()) {
    if (!key.value().is_object()) return false;
    for (const auto& value : key.value().items()) {
      if (!IsWellFormedValue(value.value())) return false;
    }
  }
  return true;
}

enum class FileState { kMissing, kUnreadable, kDamaged, kUnderstood };

struct StoreFile {
  FileState state;
  Json contents;
};

// The store nests three levels deep (keys, values, a value's members); anything deeper is
// not this file, and is never built: copying or writing a deep tree would recurse that deep.
constexpr int kDeepestMember = 3;

// Nothing when the text is not JSON or nests deeper than the store does.
std::optional<Json> ParseStore(const std::string& text) {
  bool too_deep = false;
  const Json::parser_callback_t shallow_only = [&too_deep](int depth, Json::parse_event_t event,
                                                           Json& /*parsed*/) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kDeepestMember) too_deep = true;
    return !too_deep;
  };
  Json contents = Json::parse(text, shallow_only, /*allow_exceptions=*/false);
  if (too_deep || contents.is_discarded()) return std::nullopt;
  return contents;
}

// A file that cannot be read is not a damaged one: it is left alone, and so is a folder. Anything
// else that is not a regular file (a pipe would never end, a device never stop) or is far too
// large is set aside like a damaged file, so that the settings can be kept again.
StoreFile LoadStore(const StorePlace& place) {
  FileDescriptor fd(::open(place.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return {errno == ENOENT ? FileState::kMissing : FileState::kUnreadable, {}};
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) return {FileState::kUnreadable, {}};
  if (S_ISDIR(file.st_mode)) return {FileState::kUnreadable, {}};
  if (!S_ISREG(file.st_mode)) return {FileState::kDamaged, {}};
  std::string text;
  if (!ReadAtMost(fd.get(), kLargestStore, text)) return {FileState::kUnreadable, {}};
  if (text.size() > kLargestStore) return {FileState::kDamaged, {}};
  std::optional<Json> contents = ParseStore(text);
  if (!contents || !IsWellFormedStore(*contents)) return {FileState::kDamaged, {}};
  return {FileState::kUnderstood, std::move(*contents)};
}

std::string StoreText(const Json& contents) {
  // Text that is not UTF-8 cannot be kept in JSON; it is stored with replacement characters.
  return contents.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

// Key paths and value names are compared as the registry compares them: letter case aside.
Json* FindMember(Json& object, const std::string& name) {
  for (auto& member : object.items()) {
    if (EqualIgnoringAsciiCase(member.key(), name)) return &member.value();
  }
  return nullptr;
}

// The path as the file keys it: from the root, the outer delimiters add nothing.
std::string KeyName(const std::string& key) {
  const std::size_t first = key.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  return key.substr(first, key.find_last_not_of('\\') - first + 1);
}

// --- Opening the key -----------------------------------------------------------------------

// Held while the file is read, changed and replaced: another copy of the program waits, so
// neither loses the other's values. The lock lies in a file of its own because the store's
// file is replaced by every change.
std::optional<FileDescriptor> LockStore(const StorePlace& place) {
  if (!ForceDirectories(place.folder)) return std::nullopt;
  if (::access(place.folder.c_str(), W_OK | X_OK) != 0) return std::nullopt;
  FileDescriptor fd(::open(place.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::nullopt;
  // Where the file system has no locks the change still goes ahead: not storing the user's
  // setting at all would be worse than the rare race.
  while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

// The store under the lock, ready to change; nullopt when it cannot be changed safely.
std::optional<Json> LoadForChange(const StorePlace& place) {
  StoreFile file = LoadStore(place);
  switch (file.state) {
    case FileState::kUnderstood:
      return std::move(file.contents);
    case FileState::kMissing:
      return Json::object();
    case FileState::kDamaged:
      if (MoveAside(place)) return Json::object();
      return std::nullopt;
    case FileState::kUnreadable:
      return std::nullopt;
  }
  return std::nullopt;
}

Json& KeyValues(Json& store, const std::string& key) {
  if (Json* values = FindMember(store, KeyName(key))) return *values;
  return store[KeyName(key)] = Json::object();
}

// The values of the key, creating the key when it is missing; nullopt when the key cannot be
// opened or created. Most calls only read: the key is already there.
std::optional<Json> OpenKeyValues(const std::string& key) {
  const std::optional<StorePlace> place = FindStorePlace();
  if (!place) return std::nullopt;
  if (StoreFile file = LoadStore(*place); file.state == FileState::kUnderstood) {
    if (Json* values = FindMember(file.contents, KeyName(key))) return std::move(*values);
  }
  const std::optional<FileDescriptor> lock = LockStore(*place);
  if (!lock) return std::nullopt;
  std::optional<Json> store = LoadForChange(*place);
  if (!store) return std::nullopt;
  if (Json* values = FindMember(*store, KeyName(key))) return std::move(*values);
  KeyValues(*store, key);
  if (!ReplaceFile(*place, StoreText(*store))) return std::nullopt;
  return Json::object();
}

// Stores one value. Silent when the key cannot be opened; a file that cannot be written
// after that is the store refusing the write.
void WriteValue(const std::string& key, const std::string& name, Json value) {
  const std::optional<StorePlace> place = FindStorePlace();
  if (!place) return;
  const std::optional<FileDescriptor> lock = LockStore(*place);
  if (!lock) return;
  std::optional<Json> store = LoadForChange(*place);
  if (!store) return;
  Json& values = KeyValues(*store, key);
  if (Json* existing = FindMember(values, name)) {
    *existing = std::move(value);
  } else {
    values[name] = std::move(value);
  }
  if (!ReplaceFile(*place, StoreText(*store))) throw ValueError("Failed to set data for '", name);
}

// --- What a value holds, as the registry would report it -----------------------------------

std::uint32_t TypeOf(const Json& value) {
  const Json& type = value["type"];
  if (type.is_number()) return type.get<std::uint32_t>();
  if (type == kTextTypeName) return kRegSz;
  if (type == kExpandTextTypeName) return kRegExpandSz;
  return kRegDword;
}

// The registry holds text as UTF-16 with a terminating NUL.
std::size_t Utf16ByteSize(std::string_view utf8) {
  std::size_t units = 1;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // each character starts once
    if (byte >= 0xF0) ++units;           // beyond the 16-bit plane: a surrogate pair
  }
  return units * 2;
}

std::size_t DataSize(const Json& value) {
  switch (TypeOf(value)) {
    case kRegSz:
    case kRegExpandSz:
      return Utf16ByteSize(value["value"].get_ref<const std::string&>());
    case kRegDword:
      return sizeof(std::uint32_t);
    default:
      return value["bytes"].get_ref<const std::string&>().size() / 2;
  }
}

}  // namespace

bool SettingExists(SettingsRoot /*root*/, const std::string& key, const std::string& name) {
  std::optional<Json> values = OpenKeyValues(key);
  return values && FindMember(*values, name) != nullptr;
}

bool ReadBoolSetting(SettingsRoot /*root*/, const std::string& key, const std::string& name) {
  std::optional<Json> values = OpenKeyValues(key);
  if (!values) return false;
  const Json* value = FindMember(*values, name);
  if (value == nullptr) return false;
  // Read into room for a 32-bit number: a larger value does not fit before its type is seen.
  if (DataSize(*value) > sizeof(std::uint32_t)) throw ValueError("Failed to get data for '", name);
  if (TypeOf(*value) != kRegDword) throw ValueError("Invalid data type for '", name);
  return (*value)["value"].get<std::uint32_t>() != 0;
}

std::string ReadStringSetting(SettingsRoot /*root*/, const std::string& key,
                              const std::string& name) {
  std::optional<Json> values = OpenKeyValues(key);
  if (!values) return {};
  const Json* value = FindMember(*values, name);
  if (value == nullptr || DataSize(*value) == 0) return {};
  const std::uint32_t type = TypeOf(*value);
  if (type != kRegSz && type != kRegExpandSz) throw ValueError("Invalid data type for '", name);
  const std::string& text = (*value)["value"].get_ref<const std::string&>();
  return text.substr(0, text.find('\0'));
}

void WriteBoolSetting(SettingsRoot /*root*/, const std::string& key, const std::string& name,
                      bool value) {
  WriteValue(key, name, Json{{"type", kNumberTypeName}, {"value", value ? 1U : 0U}});
}

void WriteStringSetting(SettingsRoot /*root*/, const std::string& key, const std::string& name,
                        const std::string& value) {
  WriteValue(key, name, Json{{"type", kTextTypeName}, {"value", value}});
}

}  // namespace skellivar
