#include "encoder_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 here; std::filesystem would read a plain std::string in the ANSI code page
// on Windows.
fs::path FsPath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string DoubleExecutable() {
#ifdef _WIN32
  return AppFolder() + "encoder_double.exe";
#else
  return AppFolder() + "encoder_double";
#endif
}

std::string MakeUniqueFolder() {
  std::random_device random;
  const fs::path temp = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto number = (static_cast<unsigned long long>(random()) << 32) | random();
    const fs::path folder = temp / ("app-" + std::to_string(number));
    std::error_code error;
    if (fs::create_directory(folder, error)) {
      return IncludeTrailingPathDelimiter(Utf8(folder));
    }
  }
  throw std::runtime_error("EncoderFixture: cannot make a temporary folder");
}

}  // namespace

EncoderFixture::EncoderFixture() : app_folder_(MakeUniqueFolder()) {
  std::error_code error;
  fs::create_directory(FsPath(encoder_folder()), error);
  if (error || !fs::copy_file(FsPath(DoubleExecutable()), FsPath(encoder_path()), error) || error) {
    fs::remove_all(FsPath(app_folder_), error);
    throw std::runtime_error("EncoderFixture: cannot copy " + DoubleExecutable());
  }
}

// Windows keeps a running program's file from being deleted, and an ended one's for a moment
// after it has gone: removing is retried for a while.
EncoderFixture::~EncoderFixture() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code error;
  while (fs::remove_all(FsPath(app_folder_), error) == static_cast<std::uintmax_t>(-1) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string EncoderFixture::encoder_folder() const {
  return app_folder_ + "ffmpeg" + kPathDelimiter;
}

std::string EncoderFixture::encoder_path() const { return encoder_folder() + kEncoderFileName; }

std::string EncoderFixture::log_path() const { return app_folder_ + "encoder.log"; }

void EncoderFixture::WriteScript(const std::string& script) const {
  std::ofstream file(FsPath(encoder_folder() + "encoder-double.txt"),
                     std::ios::binary | std::ios::trunc);
  file << script;
  if (!file.flush()) {
    throw std::runtime_error("EncoderFixture: cannot write the script");
  }
}

void EncoderFixture::RemoveScript() const {
  std::error_code error;
  fs::remove(FsPath(encoder_folder() + "encoder-double.txt"), error);
}

std::vector<std::string> EncoderFixture::LastArguments() const {
  const std::string text = ReadFileText(encoder_folder() + "encoder-double-args.txt");
  std::vector<std::string> arguments;
  std::size_t start = 0;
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

bool ProcessRuns(std::uint32_t id) {
  if (id == 0) return false;
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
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
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") != 0;
#endif
}

}  // namespace skellivar
