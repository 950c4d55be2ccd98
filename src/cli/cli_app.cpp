#include "cli/cli_app.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cli/options.h"
#include "settings/output_folder.h"
#include "settings/settings_store.h"
#include "system/paths.h"

namespace skellivar {

namespace {

// Before the summary, the files that failed or were stopped again, with why: in a batch of
// several their own lines have scrolled away.
std::string NotConvertedText(const FileQueue& queue) {
  std::string text;
  if (queue.Count() < 2) return text;
  for (int row = 0; row < queue.Count(); ++row) {
    const QueueRow& shown = queue.Row(row);
    if (shown.result.state != RowState::Failed && shown.result.state != RowState::Stopped) continue;
    if (text.empty()) text = "Not converted:\n";
    text += "  " + PrintableText(shown.path + ": " + shown.Status()) + "\n";
  }
  return text;
}

// The completion actions follow the flags only: a box ticked in the window must never power a
// machine off at the end of a script.
CompletionOptions FlagCompletion(const CliOptions& options) {
  return {.play_sound = options.play_sound, .power_off = options.power_off};
}

std::string AbsoluteOrAsGiven(const std::string& path) { return AbsolutePath(path).value_or(path); }

// The folder given, else what the main window shows at start. A stored setting of the wrong
// type leaves no folder, as in the window; the batch's guard then reports it.
std::string OutputFolder(const CliOptions& options, const ConsoleOutput& output) {
  if (options.output_folder) return AbsoluteOrAsGiven(*options.output_folder);
  try {
    return InitialOutputFolder(VideosFolder());
  } catch (const SettingsStoreError& error) {
    ReportError(output, error.what());
    return {};
  }
}

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const std::string& file : files) paths.push_back(AbsoluteOrAsGiven(file));
  return paths;
}

int ExitStatus(BatchResult result, const FileQueue& queue) {
  switch (result) {
    case BatchResult::Finished:
      return queue.NoneLeftUnconverted() ? kExitAllConverted : kExitSomeNotConverted;
    case BatchResult::NoFiles:
    case BatchResult::NoDestination:
    case BatchResult::NoStateFolder:
      return kExitUsage;
    case BatchResult::OtherCopyConverting:
      return kExitOtherCopy;
    case BatchResult::AlreadyRunning:
    case BatchResult::Declined:
      break;
  }
  return kExitSomeNotConverted;
}

// The log and the batch lock live in the temporary folder; a folder that cannot be used is a
// fault of the set-up, not of any file. The text names the folder.
std::string TemporaryFolderFault(const EngineConfig& config) {
  if (!config.log_path.empty() && !config.lock_path.empty()) return {};
  try {
    TempFolder();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

int ConvertFiles(const CliOptions& options, CliEnvironment& environment) {
  const ConsoleOutput& output = environment.output;
  if (const std::string fault = TemporaryFolderFault(environment.seams.config); !fault.empty()) {
    ReportError(output, fault);
    return kExitUsage;
  }
  ConsoleView window(OutputFolder(options, output), options.preset, output, environment.interrupts,
                     environment.wait_for_interrupt);
  MainWindowModel model(
      window, [&options] { return FlagCompletion(options); },
      [&options] { return options.choices; }, QueueLife::InMemory, std::move(environment.seams));
  window.Connect(model);
  model.AddFiles(AbsolutePaths(options.files));
  const BatchResult result = model.Convert();
  if (result == BatchResult::Finished && !model.LastBatchSummary().empty()) {
    output.out(NotConvertedText(model.Queue()) + model.LastBatchSummary() + "\n");
  }
  return ExitStatus(result, model.Queue());
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, CliEnvironment environment) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  switch (parsed.action) {
    case CliAction::Help:
      environment.output.out(HelpText());
      return kExitAllConverted;
    case CliAction::Version:
      environment.output.out(VersionText());
      return kExitAllConverted;
    case CliAction::UsageError:
      ReportError(environment.output, parsed.error);
      environment.output.err(std::string("Try '") + kCliProgramName +
                             " --help' for more information.\n");
      return kExitUsage;
    case CliAction::Convert:
      break;
  }
  try {
    return ConvertFiles(parsed.options, environment);
  } catch (const std::exception& error) {
    // The batch has ended its encoder before an error got this far (the runner sees to it).
    ReportError(environment.output, error.what());
    return kExitSomeNotConverted;
  }
}

}  // namespace skellivar
