#include <windows.h>
// After <windows.h>:
#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "cli/console.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// The console's handler runs on a thread of its own that the system starts; it reaches the
// program only through these.
std::atomic<unsigned> interrupt_count{0};
std::atomic<unsigned> termination_count{0};
std::atomic<bool> batch_ended{false};
// Set by the handler, so that a wait blocked on it wakes at once; it resets itself when a wait
// takes it.
HANDLE wake_event = nullptr;

void Wake() {
  if (wake_event != nullptr) SetEvent(wake_event);
}

// The system ends the program once the handler of a console being closed returns, and allows
// it about five seconds: wait a little less for the batch to end its encoder.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI CountConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      interrupt_count.fetch_add(1);
      Wake();
      return TRUE;
    case CTRL_BREAK_EVENT:
      termination_count.fetch_add(1);
      Wake();
      return TRUE;
    case CTRL_CLOSE_EVENT: {
      termination_count.fetch_add(1);
      Wake();
      const DWORD start = GetTickCount();
      while (!batch_ended.load() && GetTickCount() - start < kCloseGraceMs) Sleep(50);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

HANDLE HandleOf(ConsoleStream stream) {
  return GetStdHandle(stream == ConsoleStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool IsTerminal(ConsoleStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

void WriteText(ConsoleStream stream, std::string_view text) {
  if (IsTerminal(stream)) {
    // The console shows UTF-16 whatever its code page is.
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    WriteConsoleW(HandleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &written,
                  nullptr);
    return;
  }
  std::FILE* file = stream == ConsoleStream::Out ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

void InstallInterruptHandlers() {
  if (wake_event == nullptr) wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(CountConsoleEvent, TRUE);
}

InterruptCounts PendingInterrupts() { return {interrupt_count.load(), termination_count.load()}; }

void WaitForInterrupt(std::int32_t milliseconds, WaitObject object) {
  HANDLE waited[2];
  DWORD count = 0;
  if (wake_event != nullptr) waited[count++] = wake_event;
  if (object != kNoWaitObject) waited[count++] = reinterpret_cast<HANDLE>(object);
  const DWORD timeout = milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds);
  if (count == 0) {
    Sleep(timeout);
    return;
  }
  WaitForMultipleObjects(count, waited, FALSE, timeout);
}

void MarkBatchEnded() { batch_ended.store(true); }

}  // namespace skellivar
