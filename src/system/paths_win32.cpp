#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"
#include "system/wide_text.h"

namespace skellivar {

const char kPathDelimiter = '\\';
const char* const kEncoderFileName = "ffmpeg.exe";

namespace {

// Calls `fill(buffer, size)` of a Windows function that returns the length written, or the size
// needed when the buffer is too small; 0 is a failure.
template <typename Fill>
std::wstring WindowsText(Fill fill) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return L"";
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(static_cast<std::size_t>(length) + 1, L'\0');
  }
  return L"";
}

std::string ModuleFilePath() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 6; ++attempt) {
    // GetModuleFileNameW cuts the path short and returns the buffer size when it does not fit.
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      buffer.resize(length);
      return Narrow(buffer);
    }
    buffer.assign(buffer.size() * 4, L'\0');
  }
  return "";
}

}  // namespace

std::string AppFolder() {
  const std::string path = ModuleFilePath();
  return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string TempFolder() {
  return IncludeTrailingPathDelimiter(
      Narrow(WindowsText([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); })));
}

std::string LogFilePath() { return TempFolder() + "conversion_output1.txt"; }

// From the environment, as the system sets it at logon, so that a test can point it elsewhere.
std::string StateFolderPath() {
  const std::string base = Narrow(WindowsText([](wchar_t* buffer, DWORD size) {
    return GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, size);
  }));
  return base.empty() ? "" : IncludeTrailingPathDelimiter(base) + "Skellivar";
}

std::string StateFolder() {
  const std::string folder = StateFolderPath();
  if (folder.empty()) throw std::runtime_error("The local application data folder is not set.");
  if (!ForceDirectories(folder))
    throw std::runtime_error("Cannot create the folder " + folder + ".");
  return IncludeTrailingPathDelimiter(folder);
}

std::string VideosFolder() {
  PIDLIST_ABSOLUTE item = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_MYVIDEO, &item)) || item == nullptr) {
    return "";
  }
  wchar_t path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDListW(item, path);
  CoTaskMemFree(item);
  if (!found || path[0] == L'\0') return "";
  return IncludeTrailingPathDelimiter(Narrow(path));
}

// Upper case as the file system folds names: plain ASCII, the rule, without converting the path;
// anything else by the system's invariant mapping.
std::string FilePathKey(const std::string& path) {
  const bool ascii = std::all_of(path.begin(), path.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string key = path;
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
  }
  const std::wstring wide = Widen(path);
  std::wstring key(wide.size(), L'\0');
  // Upper case has as many UTF-16 units as the path: the mapping is one unit to one.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                    static_cast<int>(wide.size()), key.data(), static_cast<int>(key.size()),
                    nullptr, nullptr, 0) != static_cast<int>(key.size())) {
    return Narrow(wide);
  }
  return Narrow(key);
}

std::optional<std::string> AbsolutePath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  return Narrow(full);
}

bool SameFilePath(const std::string& a, const std::string& b) {
  return FilePathKey(a) == FilePathKey(b);
}

}  // namespace skellivar
