#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

const char kPathDelimiter = '/';
const char* const kEncoderFileName = "ffmpeg";

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// A real folder (not a link to one) that belongs to this user and that nobody else can write:
// only then can nobody plant a link where the log file is created.
bool IsPrivateFolder(const std::string& path, mode_t forbidden_mode_bits) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & forbidden_mode_bits) == 0;
}

std::string RuntimeFolder() {
  const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
  if (runtime.empty() || runtime.front() != '/') return "";
  // The runtime folder must be private outright (0700), as the XDG rules ask of it.
  return IsPrivateFolder(runtime, S_IRWXG | S_IRWXO) ? runtime : "";
}

// $TMPDIR (else /tmp) + "skellivar-<uid>": made with mode 0700 when missing; refused when it is a
// link, someone else's, or writable by others, since then someone else controls what is in it.
std::string PerUserTempFolder() {
  std::string base = EnvironmentValue("TMPDIR");
  if (base.empty() || base.front() != '/') base = "/tmp";
  const std::string folder =
      IncludeTrailingPathDelimiter(base) + "skellivar-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    throw std::runtime_error("Cannot create the temporary folder " + folder + ".");
  }
  if (!IsPrivateFolder(folder, S_IWGRP | S_IWOTH)) {
    throw std::runtime_error("The temporary folder " + folder +
                             " is not a private folder of this user.");
  }
  return folder;
}

// The value of XDG_VIDEOS_DIR in the user-dirs file: "$HOME/..." or an absolute path.
std::string UserDirsVideosFolder(const std::string& home) {
  std::string config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string key = "XDG_VIDEOS_DIR=\"";
  std::string line;
  while (std::getline(file, line)) {
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return "";
}

}  // namespace

std::string AppFolder() {
  for (std::size_t size = 4096; size <= 1 << 20; size *= 4) {
    std::string buffer(size, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) return "";
    if (static_cast<std::size_t>(length) < size) {  // else the path may have been cut short
      buffer.resize(static_cast<std::size_t>(length));
      return buffer.substr(0, buffer.rfind('/') + 1);
    }
  }
  return "";
}

std::string TempFolder() {
  const std::string runtime = RuntimeFolder();
  return IncludeTrailingPathDelimiter(runtime.empty() ? PerUserTempFolder() : runtime);
}

std::string LogFilePath() { return TempFolder() + "conversion_output1.txt"; }

namespace {

std::string StateBaseFolder() {
  std::string base = EnvironmentValue("XDG_STATE_HOME");
  if (base.empty() || base.front() != '/') base = HomeFolder() + "/.local/state";
  return base;
}

}  // namespace

std::string StateFolderPath() {
  return IncludeTrailingPathDelimiter(StateBaseFolder()) + "skellivar";
}

std::string StateFolder() {
  const std::string base = StateBaseFolder();
  const std::string folder = StateFolderPath();
  // Only the folder of our own is made private; the base may be shared as the user set it up.
  if (!ForceDirectories(base) || (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)) {
    throw std::runtime_error("Cannot create the folder " + folder + ".");
  }
  return IncludeTrailingPathDelimiter(folder);
}

std::string VideosFolder() {
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  const std::string videos = UserDirsVideosFolder(home);
  return IncludeTrailingPathDelimiter(videos.empty() ? home + "/Videos" : videos);
}

std::optional<std::string> AbsolutePath(const std::string& path) {
  // std::filesystem::path holds the bytes as they are.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  return absolute.lexically_normal().native();
}

bool SameFilePath(const std::string& a, const std::string& b) { return a == b; }

std::string FilePathKey(const std::string& path) { return path; }

}  // namespace skellivar
