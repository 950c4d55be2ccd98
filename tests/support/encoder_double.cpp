// A stand-in for the encoder, for tests that need an encoder to misbehave on purpose.
//
// It first writes its arguments, one a line, UTF-8, to "encoder-double-args.txt" in the folder
// of its own executable, and its process id to "encoder-double-pid.txt" there. Then it follows the
// script "encoder-double.txt" from that folder, one command a line:
//   log <text>     <text> to standard output, flushed; \r \n \\ stand for CR, LF, backslash
//   err <text>     the same to standard error
//   sleep <ms>     waits
//   output <bytes> writes a file of that many bytes at its last argument (for the segment
//                  muxer: the first part its pattern names)
//   exit <code>    ends with that status (the status is 0 at the end of a script without it)
//   hang           waits until it is ended
//   await <path>   waits until a file exists at <path>
// A script "<input>.script" beside its input (the argument after -i) comes first, for tests
// whose encoders run side by side, each on its own script; the double then writes its process id
// to "<input>.pid" as well.
// Without a script it acts like a quick successful conversion: a banner, an input description
// of 3 seconds, progress reports ending with a lone CR, 10000 bytes of output, status 0.
// Asked only to describe its input ("-i <input>" last, no output), as a batch asks before it
// converts, it leaves the arguments and process id files alone, which tell of conversions: it
// follows the script "<input>.describe" beside the input when there is one (writing its process
// id to "<input>.describe.pid"), and otherwise describes an input of 3 seconds and ends with the
// status 1 that the encoder gives a run without an output.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "system/files.h"
#include "system/paths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
#include "system/wide_text.h"
#endif

namespace skellivar {
namespace {

constexpr int kScriptErrorStatus = 99;

long ProcessId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

std::FILE* OpenForWriting(const std::string& path) {
#ifdef _WIN32
  return _wfopen(Widen(path).c_str(), L"wb");
#else
  return std::fopen(path.c_str(), "wb");
#endif
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = OpenForWriting(path);
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

void WriteArguments(const std::vector<std::string>& arguments) {
  std::string lines;
  for (const std::string& argument : arguments) {
    lines += argument;
    lines += '\n';
  }
  WriteFile(AppFolder() + "encoder-double-args.txt", lines);
}

std::string DecodeEscapes(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'r' || next == 'n' || next == '\\') {
        decoded += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void SleepMilliseconds(long long milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string ArgumentAfter(const std::vector<std::string>& arguments, std::string_view option) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == option) {
      return arguments[i + 1];
    }
  }
  return {};
}

// The output's format is the last "-f" one's: an earlier one is an input's ("-f concat").
bool OutputFormatIsSegment(const std::vector<std::string>& arguments) {
  for (std::size_t i = arguments.size(); i-- > 1;) {
    if (arguments[i - 1] == "-f") return arguments[i] == "segment";
  }
  return false;
}

// The file the output goes to: the last argument, or for the segment muxer the first part that
// its pattern names ("%d" the number, "%%" a lone "%").
std::string OutputPath(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (!OutputFormatIsSegment(arguments)) return arguments.back();
  const std::string& pattern = arguments.back();
  std::string path;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      path += pattern[i + 1] == 'd' ? std::string("1") : std::string(1, pattern[i + 1]);
      ++i;
    } else {
      path += pattern[i];
    }
  }
  return path;
}

bool WriteOutput(const std::vector<std::string>& arguments, std::size_t size) {
  const std::string path = OutputPath(arguments);
  return !path.empty() && WriteFile(path, std::string(size, 'x'));
}

int ActLikeQuickConversion(const std::vector<std::string>& arguments) {
  Write(stderr, "ffmpeg version double Copyright (c) the Skellivar tests\n");
  Write(stderr, "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '" + ArgumentAfter(arguments, "-i") +
                    "':\n"
                    "  Duration: 00:00:03.00, start: 0.000000, bitrate: 1000 kb/s\n"
                    "  Stream #0:0: Video: h264, yuv420p, 320x240, 24 fps\n"
                    "  Stream #0:1: Audio: aac, 48000 Hz, stereo\n");
  Write(stderr,
        "Output #0, avi, to '" + (arguments.empty() ? std::string() : arguments.back()) + "':\n");
  for (int second = 1; second <= 3; ++second) {
    Write(stderr, "frame=  " + std::to_string(24 * second) +
                      " fps=0.0 q=2.0 size=     256kB time=00:00:0" + std::to_string(second) +
                      ".00 bitrate=2097.2kbits/s speed=2x\r");
  }
  WriteOutput(arguments, 10000);
  return 0;
}

std::optional<long long> Number(std::string_view text) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(std::string(text), &used);
    if (used == text.size()) {
      return value;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The status to end with, once a line ends the run; nothing while the script goes on.
std::optional<int> RunLine(std::string_view line, const std::vector<std::string>& arguments) {
  const std::size_t blank = line.find(' ');
  const std::string_view command = line.substr(0, blank);
  const std::string_view rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
  const std::optional<long long> number = Number(rest);
  if (command.empty()) {
    return std::nullopt;
  }
  if (command == "log" || command == "err") {
    Write(command == "log" ? stdout : stderr, DecodeEscapes(rest));
    return std::nullopt;
  }
  if (command == "sleep" && number && *number >= 0) {
    SleepMilliseconds(*number);
    return std::nullopt;
  }
  if (command == "output" && number && *number >= 0) {
    return WriteOutput(arguments, static_cast<std::size_t>(*number))
               ? std::nullopt
               : std::optional<int>(kScriptErrorStatus);
  }
  if (command == "exit" && number) {
    return static_cast<int>(*number);
  }
  if (command == "await" && !rest.empty()) {
    while (!FileExists(std::string(rest))) SleepMilliseconds(10);
    return std::nullopt;
  }
  if (command == "hang") {
    for (;;) {
      SleepMilliseconds(1000);
    }
  }
  Write(stderr, "encoder double: cannot follow the script line: " + std::string(line) + "\n");
  return kScriptErrorStatus;
}

int RunScript(std::string_view script, const std::vector<std::string>& arguments) {
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script = end == std::string_view::npos ? "" : script.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (const std::optional<int> status = RunLine(line, arguments)) {
      return *status;
    }
  }
  return 0;
}

bool AskedToDescribeOnly(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 && arguments[arguments.size() - 2] == "-i";
}

int Describe(const std::string& source) {
  if (FileExists(source + ".describe")) {
    WriteFile(source + ".describe.pid", std::to_string(ProcessId()));
    return RunScript(ReadFileText(source + ".describe"), {});
  }
  Write(stderr, "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '" + source +
                    "':\n"
                    "  Duration: 00:00:03.00, start: 0.000000, bitrate: 1000 kb/s\n"
                    "  Stream #0:0: Video: h264, yuv420p, 320x240, 24 fps\n"
                    "  Stream #0:1: Audio: aac, 48000 Hz, stereo\n"
                    "At least one output file must be specified\n");
  return 1;
}

int Run(const std::vector<std::string>& arguments) {
  if (AskedToDescribeOnly(arguments)) return Describe(arguments.back());
  WriteArguments(arguments);
  WriteFile(AppFolder() + "encoder-double-pid.txt", std::to_string(ProcessId()));
  const std::string source = ArgumentAfter(arguments, "-i");
  if (!source.empty() && FileExists(source + ".script")) {
    WriteFile(source + ".pid", std::to_string(ProcessId()));
    return RunScript(ReadFileText(source + ".script"), arguments);
  }
  const std::string script_path = AppFolder() + "encoder-double.txt";
  if (!FileExists(script_path)) {
    return ActLikeQuickConversion(arguments);
  }
  return RunScript(ReadFileText(script_path), arguments);
}

}  // namespace
}  // namespace skellivar

#ifdef _WIN32
// wmain: the arguments as Windows gives them, in UTF-16, so that no code page can change them.
int wmain(int argc, wchar_t** argv) {
  // The log must get the bytes as written: no LF turned into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(skellivar::Narrow(argv[i]));
  }
  return skellivar::Run(arguments);
}
#else
int main(int argc, char** argv) {
  return skellivar::Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
