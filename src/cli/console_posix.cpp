#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "cli/console.h"

namespace skellivar {

namespace {

// A signal handler can reach nothing but objects of static storage; lock-free atomics are safe
// to change there.
std::atomic<unsigned> interrupt_count{0};
std::atomic<unsigned> termination_count{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

extern "C" void CountSignal(int signal_number) {
  if (signal_number == SIGINT) {
    interrupt_count.fetch_add(1);
  } else {
    termination_count.fetch_add(1);
  }
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

std::FILE* StreamOf(ConsoleStream stream) { return stream == ConsoleStream::Out ? stdout : stderr; }

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsTerminal(ConsoleStream stream) { return isatty(fileno(StreamOf(stream))) == 1; }

void WriteText(ConsoleStream stream, std::string_view text) {
  std::FILE* file = StreamOf(stream);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path result;
  for (const std::filesystem::path& part : absolute) {
    if (part != ".") result /= part;
  }
  return result.string();
}

void InstallInterruptHandlers() {
  Handle(SIGINT, CountSignal);
  Handle(SIGTERM, CountSignal);
  Handle(SIGHUP, CountSignal);
  Handle(SIGQUIT, CountSignal);  // Ctrl+\ would otherwise end the program mid-row
  Handle(SIGPIPE, SIG_IGN);
}

InterruptCounts PendingInterrupts() { return {interrupt_count.load(), termination_count.load()}; }

void MarkBatchEnded() {}

}  // namespace skellivar
