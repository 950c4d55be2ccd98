// Where the program finds its encoder, its sound and its log. Worked out afresh at every use;
// every folder ends with a path delimiter.
#pragma once

#include <optional>
#include <string>

namespace skellivar {

// The platform's folder delimiter ('\\' on Windows, '/' elsewhere) and the encoder's file name
// ("ffmpeg.exe" on Windows, "ffmpeg" elsewhere).
extern const char kPathDelimiter;
extern const char* const kEncoderFileName;

// The folder of the running executable.
std::string AppFolder();
// The encoder's folder, and the encoder itself, in the program folder `app_folder`.
inline std::string EncoderFolderIn(const std::string& app_folder) {
  return app_folder + "ffmpeg" + kPathDelimiter;
}
inline std::string EncoderPathIn(const std::string& app_folder) {
  return EncoderFolderIn(app_folder) + kEncoderFileName;
}
// The user's temporary folder. On Linux a folder only the user can write: $XDG_RUNTIME_DIR when
// it is the user's own and private, else $TMPDIR (or /tmp) + "skellivar-<uid>", created with mode
// 0700 and checked; throws std::runtime_error when that one is a link, someone else's, or
// writable by others.
std::string TempFolder();
// TempFolder() + "conversion_output1.txt": the one log of every conversion.
std::string LogFilePath();

// The per-user folder of what the program keeps between runs that is not a setting (the queue,
// the record of conversions under way), created when missing: Linux: $XDG_STATE_HOME/skellivar
// (when absolute), else ~/.local/state/skellivar, made with mode 0700; Windows:
// %LOCALAPPDATA%\Skellivar. Throws std::runtime_error when it cannot be created.
std::string StateFolder();
// The folder StateFolder() gives, without a trailing delimiter, whether or not it exists; empty
// on Windows when %LOCALAPPDATA% is not set.
std::string StateFolderPath();

// The user's Videos folder (Windows: the shell's CSIDL_MYVIDEO; Linux: the XDG videos folder
// of user-dirs.dirs, else ~/Videos), with a trailing delimiter; empty when there is none.
std::string VideosFolder();

// `path` made absolute against the current folder, "." and ".." taken lexically (Windows:
// GetFullPathNameW). The encoder runs in a folder of its own, so a relative path would name
// another file there. None when it is no path at all or the current folder is unknown.
std::optional<std::string> AbsolutePath(const std::string& path);

// Whether two paths name the same file the way the platform's file system compares names.
// Windows: letters without regard to case (the system's own case mapping, not only a-z);
// Linux: exactly, byte for byte. A path that is only the beginning of the other is never the
// same.
bool SameFilePath(const std::string& a, const std::string& b);
// The path in the form SameFilePath compares: two paths are the same file's exactly when their
// keys are equal, so that a long list of paths can be searched through a hash of the keys.
std::string FilePathKey(const std::string& path);

}  // namespace skellivar
