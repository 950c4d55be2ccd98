// The console program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/conversion_choices.h"

namespace skellivar {

struct CliOptions {
  int preset = 0;
  std::optional<std::string> output_folder;  // absent: the folder the main window would show
  bool play_sound = false;                   // completion actions only when asked for
  bool power_off = false;
  // The console keeps no settings: its choices come from the command line alone, defaults else.
  ConversionChoices choices;
  std::vector<std::string> files;
};

enum class CliAction { Convert, Help, Version, UsageError };

struct ParsedCommandLine {
  CliAction action = CliAction::UsageError;
  CliOptions options;
  std::string error;  // for UsageError: what was wrong, one line
};

// GNU-style long options: "--name value" and "--name=value"; "--" ends the options; "--help" and
// "--version" answer at once. `arguments` excludes the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

}  // namespace skellivar
