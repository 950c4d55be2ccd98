#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "system/files.h"

namespace skellivar {

namespace {

bool NothingAt(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool ForceDelete(const std::string& path) {
  // Removing a directory entry needs no write permission on the file itself, so a read-only file
  // goes like any other. Folders are never removed.
  unlink(path.c_str());
  return NothingAt(path);
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

std::int64_t FreeSpaceOf(const std::string& folder) {
  struct statvfs info {};
  if (folder.empty() || statvfs(folder.c_str(), &info) != 0) return -1;
  // f_bavail, not f_bfree: the blocks kept for the superuser are no room for this program.
  const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) *
                                   static_cast<unsigned long long>(info.f_frsize);
  return static_cast<std::int64_t>(
      std::min<unsigned long long>(bytes, std::numeric_limits<std::int64_t>::max()));
}

namespace {

// Reads from `fd`'s current position until `text` is full or the file ends; keeps what it got.
void ReadInto(int fd, std::string& text) {
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = read(fd, text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
}

// The last `max_bytes` of a regular file (or all of it); the size is taken once: what the writer
// adds meanwhile is left for the next look.
std::string ReadTail(const std::string& path, std::int64_t max_bytes) {
  // Non-blocking open: a FIFO planted at the path must not hang the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return "";
  std::string text;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && max_bytes > 0) {
    const std::int64_t size = info.st_size;
    const std::int64_t start = size > max_bytes ? size - max_bytes : 0;
    if (start == 0 || lseek(fd, static_cast<off_t>(start), SEEK_SET) == start) {
      text.resize(static_cast<std::size_t>(size - start));
      ReadInto(fd, text);
    }
  }
  close(fd);
  return text;
}

}  // namespace

std::string ReadFileText(const std::string& path) {
  return ReadTail(path, std::numeric_limits<std::int64_t>::max());
}

std::string ReadFileTail(const std::string& path, std::int64_t max_bytes) {
  return ReadTail(path, max_bytes);
}

std::int64_t WrittenSize(const std::string& path) { return FileSizeOf(path); }

bool PathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return !path.empty() && lstat(WithoutTrailingSlashes(path).c_str(), &info) == 0 &&
         S_ISLNK(info.st_mode);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return files;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = readdir(listing)) {
    const std::string path = prefix + entry->d_name;
    if (FileExists(path)) files.push_back(path);
  }
  closedir(listing);
  return files;
}

namespace {

// False when `going_on` ended the walk.
bool CollectFilesUnder(const std::string& folder, std::vector<std::string>& files,
                       const WalkGoingOn& going_on) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return true;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      subfolders.push_back(path);
    } else if (FileExists(path)) {  // a link to a file counts, a link to a folder does not
      files.push_back(path);
    }
    if (going_on && !going_on(files)) {
      closedir(listing);
      return false;
    }
  }
  closedir(listing);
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

// Renaming needs no write permission on the file itself, so a read-only one is replaced too.
bool RenameReplacing(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

std::string TemporaryNameFor(const std::string& path) { return path + ".new"; }

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t done = write(fd, bytes.data() + written, bytes.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    written += static_cast<std::size_t>(done);
  }
  return true;
}

// The rename itself lives in the folder's entries: they reach the disk only with the folder.
void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string temporary = TemporaryNameFor(path);
  // What the program keeps for itself is the user's alone.
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // Without the flush the rename could reach the disk before the data, and a power cut would
  // leave an empty file under the old name.
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool ForceDirectories(const std::string& path) {
  const std::string folder = WithoutTrailingSlashes(path);
  if (folder.empty()) return false;
  if (DirectoryExists(folder)) return true;
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(folder.substr(0, slash))) {
    return false;
  }
  mkdir(folder.c_str(), 0777);  // the user's umask decides who may look in
  return DirectoryExists(folder);
}

}  // namespace skellivar
