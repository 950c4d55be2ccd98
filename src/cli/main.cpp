// skellivar-cli: converts the files named on its command line, for scripts and machines
// without a desktop.
#include "cli/cli_app.h"
#include "cli/console.h"

int main(int argc, char** argv) {
  using namespace skellivar;
  InstallInterruptHandlers();
  CliEnvironment environment;
  environment.output.out = [](std::string_view text) { WriteText(ConsoleStream::Out, text); };
  environment.output.err = [](std::string_view text) { WriteText(ConsoleStream::Err, text); };
  environment.output.out_is_terminal = IsTerminal(ConsoleStream::Out);
  environment.interrupts = PendingInterrupts;
  environment.wait_for_interrupt = WaitForInterrupt;
  const int status = RunCli(CommandLineArguments(argc, argv), std::move(environment));
  MarkBatchEnded();
  return status;
}
