// What the console program needs from the platform: its arguments, its two output streams,
// and the interrupt keys and termination requests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "system/wait.h"

namespace skellivar {

// The program's arguments as UTF-8, without the program name (Windows: from the wide command
// line, so any file name arrives intact).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

enum class ConsoleStream { Out, Err };

// Whether the stream is an interactive terminal (not a file or a pipe).
bool IsTerminal(ConsoleStream stream);
// Writes UTF-8 text and flushes it, so a reader of a pipe sees every line at once.
void WriteText(ConsoleStream stream, std::string_view text);

// Totals since the handlers were installed.
struct InterruptCounts {
  unsigned interrupts = 0;    // Ctrl+C (SIGINT; Windows: CTRL_C_EVENT)
  unsigned terminations = 0;  // SIGTERM, SIGHUP, SIGQUIT (Ctrl+\); Windows: Ctrl+Break, the
                              // console being closed
};

// The handlers only count; the program acts on the counts on its own thread. POSIX: a write to a
// closed pipe no longer ends the program (a running encoder must not be left behind).
void InstallInterruptHandlers();
InterruptCounts PendingInterrupts();
// Blocks until an interrupt or termination request arrives (once the handlers are installed),
// `object` is signalled (system/wait.h) or `milliseconds` have passed.
void WaitForInterrupt(std::int32_t milliseconds, WaitObject object);
// Tells a handler that holds the console's close back that the batch has ended (Windows: the
// system ends the program as soon as that handler returns).
void MarkBatchEnded();

}  // namespace skellivar
