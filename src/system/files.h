// File operations of the core. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skellivar {

// Deletes the file even when it is read-only, hidden or system; true when nothing is left at
// the path afterwards. Failures are silent.
bool ForceDelete(const std::string& path);

// The size a directory search reports for the path (folders match too), or -1.
std::int64_t FileSizeOf(const std::string& path);

// The whole file as bytes, unchanged; empty when it is missing or empty. Others may keep writing
// the file meanwhile: it is opened with reading and writing left open to them, its size is taken
// once and at most that many bytes are read.
std::string ReadFileText(const std::string& path);

// The size of what has been written into the file so far, as an open of it reports it (also while
// another process writes it, when a directory search may lag behind), or -1 when it cannot be
// opened. Cheap enough to ask many times a second.
std::int64_t WrittenSize(const std::string& path);

// The file's last `max_bytes` bytes (all of it when it is smaller), opened and read as
// ReadFileText does.
std::string ReadFileTail(const std::string& path, std::int64_t max_bytes);

// The bytes this user may still write on the file system that holds `folder` (quotas and space
// kept for the system left out), or -1 when the system cannot tell.
std::int64_t FreeSpaceOf(const std::string& folder);

// Anything at the path: a file, a folder, a pipe, a socket or a device ("NUL", "\\.\pipe\name"
// on Windows). Nothing is read from it or sent to it, and a pipe is not connected to.
bool PathExists(const std::string& path);
bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder (a link to one counts)
// An existing plain file of data (a link to one counts): not a folder, pipe, socket or device.
bool IsRegularFile(const std::string& path);
// Whether `path` itself is a symbolic link (on Windows any reparse point: a symbolic link, a
// junction, a mount point), whatever it leads to, a dangling one included.
bool IsLink(const std::string& path);
// The paths of the files directly inside the folder (links to files count, folders do not), in no
// particular order; empty when the folder cannot be read.
std::vector<std::string> FilesIn(const std::string& folder);
// The paths of the files inside the folder and all of its subfolders, in no particular order;
// links to folders are not followed, so that a link back up cannot make it endless.
// `going_on`, when given, is asked after each entry of a folder the walk reads, with the files
// found so far: a long walk can tell how far it has come, and ends at once when it returns false.
using WalkGoingOn = std::function<bool(const std::vector<std::string>& found)>;
std::vector<std::string> FilesUnder(const std::string& folder, const WalkGoingOn& going_on = {});
// Gives the file `from` the path `to`, replacing a file there (even a read-only one); true when it
// worked. Both paths lie in one folder.
bool RenameReplacing(const std::string& from, const std::string& to);
// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// Gives the file at `path` the content `bytes` so that whatever ends the program meanwhile (a
// crash, a kill, a power cut) leaves either the old content or the new one whole, never a cut
// one: the bytes go to TemporaryNameFor(path) in the same folder, reach the disk, and that file
// then takes the path's place. True when the new content is in place; on failure the old file
// is left as it was.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// The file WriteFileAtomically writes before it takes the path's place; one cut short by a crash
// is written over by the next write.
std::string TemporaryNameFor(const std::string& path);

}  // namespace skellivar
