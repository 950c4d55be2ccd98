/*
 * Sets up a private copy of the encoder double and talks to it through files beside that copy. The
 * constructor builds the folder and copies the executable in. A script written there steers later
 * runs, and each conversion leaves its arguments and process id there to be read back. The free
 * functions work without a fixture: they look for partial output in a folder and ask the system
 * whether a process runs.
 */
#include "encoder_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar::test_support {

namespace {

namespace fs = std::filesystem;

std::string DoubleExecutable() {
#ifdef _WIN32
  return AppFolder() + "encoder_double.exe";
#else
  return AppFolder() + "encoder_double";
#endif
}

}  // namespace

// folder_ is declared before app_folder_ and so exists when its path is read here; keep that
// order.
EncoderFixture::EncoderFixture() : app_folder_(IncludeTrailingPathDelimiter(Utf8(folder_.path()))) {
  std::error_code error;
  fs::create_directory(U8Path(encoder_folder()), error);
  // The second look at error comes after the copy, which sets it anew.
  if (error || !fs::copy_file(U8Path(DoubleExecutable()), U8Path(encoder_path()), error) || error) {
    throw std::runtime_error("EncoderFixture: cannot copy " + DoubleExecutable());
  }
}

std::string EncoderFixture::encoder_folder() const { return EncoderFolderIn(app_folder_); }

std::string EncoderFixture::encoder_path() const { return EncoderPathIn(app_folder_); }

std::string EncoderFixture::log_path() const { return app_folder_ + "encoder.log"; }

void EncoderFixture::WriteScript(const std::string& script) const {
  std::ofstream file(U8Path(encoder_folder() + "encoder-double.txt"),
                     std::ios::binary | std::ios::trunc);
  file << script;
  // Flushing brings out a failed write while it can still be thrown; the destructor would swallow
  // it.
  if (!file.flush()) {
    throw std::runtime_error("EncoderFixture: cannot write the script");
  }
}

void EncoderFixture::RemoveScript() const {
  std::error_code error;
  fs::remove(U8Path(encoder_folder() + "encoder-double.txt"), error);
}

std::vector<std::string> EncoderFixture::LastArguments() const {
  const std::string text = ReadFileText(encoder_folder() + "encoder-double-args.txt");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Only text ended by a line break counts: "-i\na.mp4\n" gives "-i" and "a.mp4", and an empty
  // line stays an empty argument.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    arguments.push_back(text.substr(start, end - start));
  }
  return arguments;
}

std::uint32_t EncoderFixture::LastProcessId() const {
  const std::string text = ReadFileText(encoder_folder() + "encoder-double-pid.txt");
  try {
    return text.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(text));
  } catch (const std::exception&) {
    return 0;
  }
}

std::vector<std::pair<std::string, std::int64_t>> FirstPartsBeingWritten(
    const std::string& folder) {
  std::vector<std::pair<std::string, std::int64_t>> parts;
  for (const std::string& path : FilesIn(folder)) {
    // Without a separator, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (name.starts_with(".skellivar-") && name.ends_with("-1.partial")) {
      parts.emplace_back(path, FileSizeOf(path));
    }
  }
  return parts;
}

bool FirstPartsWritten(const std::string& folder, std::int64_t size, std::size_t count) {
  const auto parts = FirstPartsBeingWritten(folder);
  // With a count of 0, an empty list passes.
  return parts.size() == count && std::all_of(parts.begin(), parts.end(), [size](const auto& part) {
           return part.second == size;
         });
}

bool ProcessRuns(std::uint32_t id) {
  // On POSIX, kill with id 0 would address the caller's own process group and succeed.
  if (id == 0) return false;
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  // A process handle is signalled once its process ends, so a zero wait that times out means it
  // still runs.
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
#else
  if (kill(static_cast<pid_t>(id), 0) != 0) return false;
  // The third field of /proc/<id>/stat, after the name in parentheses, is the state. Read as a
  // stream: the file reports a size of 0, which a read by size would take at its word.
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(id) + "/stat"), stat);
  const std::size_t name_end = stat.rfind(')');
  // The name may itself hold parentheses, hence the last one: "42 (a) b) Z" yields ") Z", a
  // zombie, which kill still finds. If no state could be read, kill's answer stands.
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") != 0;
#endif
}

}  // namespace skellivar::test_support
