#include <windows.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "system/files.h"
#include "system/text.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

DWORD AttributesOf(const std::string& path) {
  if (path.empty()) return kNoAttributes;
  return GetFileAttributesW(Widen(path).c_str());
}

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

// "\\.\CON", "\\?\NUL": a name in the system's device namespace, unless it goes on to a drive
// or a network share ("\\?\C:\...", "\\?\UNC\...", the long form of a plain path).
bool IsDeviceNamespacePath(const std::string& path) {
  if (path.size() < 4 || path[0] != '\\' || path[1] != '\\' || (path[2] != '.' && path[2] != '?') ||
      path[3] != '\\') {
    return false;
  }
  const std::string rest = path.substr(4);
  const bool drive = rest.size() >= 3 && rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/');
  const bool share = rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
                     (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
                     rest[3] == '\\';
  return !drive && !share;
}

// "\\.\pipe\name": a named pipe of this machine, whose every open connects to its server.
bool IsLocalPipePath(const std::string& path) {
  return IsDeviceNamespacePath(path) && path.size() > 9 &&
         EqualIgnoringAsciiCase(std::string_view(path).substr(4, 5), "pipe\\");
}

// Asks for a free instance without connecting to one; a busy pipe exists all the same.
bool LocalPipeExists(const std::string& path) {
  const std::wstring name = L"\\\\.\\" + Widen(path.substr(4));
  if (WaitNamedPipeW(name.c_str(), 1)) return true;
  return GetLastError() == ERROR_SEM_TIMEOUT;
}

// Opened for no access at all: nothing is read from a device or sent to it.
HANDLE OpenForNoAccess(const std::string& path) {
  return CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// "C:" and "C:\" name a drive, not a folder to create.
bool IsDriveRoot(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

}  // namespace

bool ForceDelete(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = AttributesOf(path);
  // Read-only, hidden and system files refuse deletion until their attributes are cleared.
  // A folder's attributes are left alone: it is never deleted here.
  if (attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
  }
  if (AttributesOf(path) != kNoAttributes) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The entry's own data, as a directory search reports it, without the search: Wine answers a
// search for one name by reading the whole folder, which a folder of thousands of queued files
// pays for thousands of times over. A name with wildcards names no file.
std::int64_t FileSizeOf(const std::string& path) {
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return -1;
  WIN32_FILE_ATTRIBUTE_DATA found{};
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &found)) return -1;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                                   found.nFileSizeLow);
}

namespace {

// The encoder may still be writing the file: reading, writing and deleting are left open to it.
HANDLE OpenShared(const std::string& path) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(Widen(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The last `max_bytes` of the file (or all of it); the size is taken once: what the writer adds
// meanwhile is left for the next look.
std::string ReadTail(const std::string& path, std::int64_t max_bytes) {
  const HANDLE file = OpenShared(path);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && max_bytes > 0) {
    LARGE_INTEGER start{};
    start.QuadPart = size.QuadPart > max_bytes ? size.QuadPart - max_bytes : 0;
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      text.resize(static_cast<std::size_t>(size.QuadPart - start.QuadPart));
      std::size_t filled = 0;
      while (filled < text.size()) {
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(text.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, text.data() + filled, wanted, &got, nullptr) || got == 0) break;
        filled += got;
      }
      text.resize(filled);
    }
  }
  CloseHandle(file);
  return text;
}

}  // namespace

std::string ReadFileText(const std::string& path) {
  return ReadTail(path, std::numeric_limits<std::int64_t>::max());
}

std::string ReadFileTail(const std::string& path, std::int64_t max_bytes) {
  return ReadTail(path, max_bytes);
}

std::int64_t WrittenSize(const std::string& path) {
  const HANDLE file = OpenShared(path);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  const bool known = GetFileSizeEx(file, &size) != 0;
  CloseHandle(file);
  return known ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

std::int64_t FreeSpaceOf(const std::string& folder) {
  ULARGE_INTEGER available{};
  // The caller's share: a disk quota counts, as the outputs will be written under this user.
  if (folder.empty() || !GetDiskFreeSpaceExW(Widen(folder).c_str(), &available, nullptr, nullptr)) {
    return -1;
  }
  return static_cast<std::int64_t>(
      std::min<ULONGLONG>(available.QuadPart, std::numeric_limits<std::int64_t>::max()));
}

bool PathExists(const std::string& path) {
  if (path.empty()) return false;
  if (IsLocalPipePath(path)) return LocalPipeExists(path);
  if (AttributesOf(path) != kNoAttributes) return true;
  // A device in the system's namespace ("\\.\NUL", "\\?\CON") has no attributes to show: the
  // system's list of device names knows it, else an open of it tells.
  wchar_t target[MAX_PATH];
  if (IsDeviceNamespacePath(path) &&
      QueryDosDeviceW(Widen(path.substr(4)).c_str(), target, MAX_PATH) != 0) {
    return true;
  }
  const HANDLE device = OpenForNoAccess(path);
  if (device == INVALID_HANDLE_VALUE) return false;
  CloseHandle(device);
  return true;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(const std::string& path) {
  std::string own = path;
  while (own.size() > 3 && IsPathDelimiter(own.back())) own.pop_back();
  const DWORD attributes = AttributesOf(own);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsRegularFile(const std::string& path) {
  // Asked first: even a look at a pipe's attributes may connect to it.
  if (IsDeviceNamespacePath(path)) return false;
  const DWORD attributes = AttributesOf(path);
  if (attributes == kNoAttributes ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  // A device name ("NUL", "CON.mp4" where the system still reserves it) may show the attributes
  // of a plain file: what an open of it reaches tells.
  const HANDLE file = OpenForNoAccess(path);
  // A plain file opens for no access whatever its permissions and sharing.
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty()) return files;
  const std::string prefix = IsPathDelimiter(folder.back()) ? folder : folder + '\\';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Widen(prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      files.push_back(prefix + Narrow(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

namespace {

// False when `going_on` ended the walk.
bool CollectFilesUnder(const std::string& folder, std::vector<std::string>& files,
                       const WalkGoingOn& going_on) {
  if (folder.empty()) return true;
  const std::string prefix = IsPathDelimiter(folder.back()) ? folder : folder + '\\';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Widen(prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  std::vector<std::string> subfolders;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      files.push_back(prefix + Narrow(name));
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {  // a junction or a link
      subfolders.push_back(prefix + Narrow(name));
    }
    if (going_on && !going_on(files)) {
      FindClose(search);
      return false;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::string& subfolder : subfolders) {
    if (!CollectFilesUnder(subfolder, files, going_on)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> FilesUnder(const std::string& folder, const WalkGoingOn& going_on) {
  std::vector<std::string> files;
  CollectFilesUnder(folder, files, going_on);
  return files;
}

namespace {

// Windows refuses to replace a file that anyone has open, even to read it for a moment (a virus
// scanner, an indexer, a backup): such a move is tried again, often, for about half a second.
bool MoveOverHeldFile(const std::wstring& from, const std::wstring& to, DWORD flags) {
  constexpr ULONGLONG kPatienceMs = 500;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | flags)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        GetTickCount64() - start > kPatienceMs)
      return false;
    Sleep(1);
  }
}

}  // namespace

bool RenameReplacing(const std::string& from, const std::string& to) {
  const std::wstring target = Widen(to);
  // A read-only file refuses to be replaced until its attributes are cleared.
  const DWORD attributes = AttributesOf(to);
  if (attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  return MoveOverHeldFile(Widen(from), target, 0);
}

std::string TemporaryNameFor(const std::string& path) { return path + ".new"; }

namespace {

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, wanted, &done, nullptr) || done == 0) return false;
    written += done;
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::wstring temporary = Widen(TemporaryNameFor(path));
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Without the flush the move could reach the disk before the data, and a power cut would leave
  // an empty file under the old name.
  const bool written = WriteAll(file, bytes) && FlushFileBuffers(file) != 0;
  CloseHandle(file);
  if (!written || !MoveOverHeldFile(temporary, Widen(path), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool ForceDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && IsPathDelimiter(folder.back())) folder.pop_back();
  if (folder.empty()) return false;
  if (DirectoryExists(folder)) return true;
  if (IsDriveRoot(folder)) return false;
  const std::size_t delimiter = folder.find_last_of("\\/");
  if (delimiter != std::string::npos && delimiter > 0 &&
      !ForceDirectories(folder.substr(0, delimiter))) {
    return false;
  }
  CreateDirectoryW(Widen(folder).c_str(), nullptr);
  return DirectoryExists(folder);
}

}  // namespace skellivar
