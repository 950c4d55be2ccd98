/*
 * Turns the program's arguments into one ParsedCommandLine and supplies the help and version
 * texts. ParseCommandLine walks the arguments once, from left to right: files are collected, each
 * option's text goes through a small converter that returns nothing for a value it refuses, and
 * the first refusal ends the walk through UsageError. Nothing is printed or converted here; the
 * caller acts on the returned action. The help text and the error messages spell out ranges and
 * choices by hand, so they must change together with the converters.
 */
#include "cli/options.h"

#include <string_view>

#include "engine/encoder_args.h"

namespace skellivar {

namespace {

// Builds its result afresh, so the files and options read before the mistake are not handed on.
ParsedCommandLine UsageError(std::string error) {
  ParsedCommandLine parsed;
  parsed.action = CliAction::UsageError;
  parsed.error = std::move(error);
  return parsed;
}

// Compares with each preset's own decimal text instead of parsing a number, so "1" gives 1 while
// "01", "+1", "1x" and an empty text are refused, and no long digit string can overflow.
std::optional<int> PresetFromText(std::string_view text) {
  for (int preset = 0; preset < kPresetCount; ++preset) {
    if (text == std::to_string(preset)) return preset;
  }
  return std::nullopt;
}

// Counting starts at 1, so "0" is refused; "auto" is the one way to ask for the automatic count.
std::optional<int> FilesAtOnceFromText(std::string_view text) {
  if (text == "auto") return kAutomaticFilesAtOnce;
  for (int count = 1; count <= kMostFilesAtOnce; ++count) {
    if (text == std::to_string(count)) return count;
  }
  return std::nullopt;
}

// The match is exact, including case: "Skip" is refused.
std::optional<ExistingOutput> ExistingOutputFromText(std::string_view text) {
  if (text == "replace") return ExistingOutput::Replace;
  if (text == "keep") return ExistingOutput::KeepBoth;
  if (text == "skip") return ExistingOutput::Skip;
  return std::nullopt;
}

// One "--name[=value]" argument split at its first "=".
struct LongOption {
  std::string name;
  // Absent without a "="; present but empty for "--output=", which therefore does not go on to use
  // the next argument.
  std::optional<std::string> inline_value;
};

// Later "=" signs stay in the value: "--output=a=b" gives "--output" and "a=b".
LongOption SplitLongOption(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return {std::string(argument), std::nullopt};
  return {std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

bool IsOption(std::string_view argument) {
  // A lone "-" conventionally names a file, so it is left to the file list.
  return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

// A repeated option overwrites the earlier one, so "--preset 0 --preset 2" leaves 2. Whichever
// comes first, a mistake or a request for help, decides the result.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CliOptions& options = parsed.options;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Files may stand between options. Once "--" has been seen, everything is a file, even "-h",
    // "/?" or a second "--".
    if (options_ended || (!IsOption(argument) && argument != "/?")) {
      options.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const LongOption option = SplitLongOption(argument);
    const auto flag_without_value = [&]() -> bool { return !option.inline_value.has_value(); };
    // The option's value: after "=", else the next argument.
    const auto take_value = [&]() -> std::optional<std::string> {
      if (option.inline_value) return option.inline_value;
      // Moves the loop's own index on, so the value is not read again as a file or option. It is
      // taken whatever it looks like: "--preset --sound" reports '--sound' as an invalid preset.
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };

    // -h, and /? as Windows programs take it: asking for help never converts anything.
    if (argument == "-h" || argument == "/?") {
      parsed.action = CliAction::Help;
      return parsed;
    }
    // Returns from inside the loop, before the check for files, so "--help" alone is no usage
    // error.
    if (option.name == "--help" || option.name == "--version") {
      if (!flag_without_value()) return UsageError("option '" + option.name + "' takes no value");
      parsed.action = option.name == "--help" ? CliAction::Help : CliAction::Version;
      return parsed;
    }
    if (option.name == "--sound" || option.name == "--power-off") {
      if (!flag_without_value()) return UsageError("option '" + option.name + "' takes no value");
      (option.name == "--sound" ? options.play_sound : options.power_off) = true;
      continue;
    }
    if (option.name == "--preset") {
      const std::optional<std::string> value = take_value();
      if (!value) return UsageError("option '--preset' needs a value: 0, 1 or 2");
      const std::optional<int> preset = PresetFromText(*value);
      if (!preset) return UsageError("invalid preset '" + *value + "': choose 0, 1 or 2");
      options.preset = *preset;
      continue;
    }
    if (option.name == "--jobs") {
      const std::optional<std::string> value = take_value();
      if (!value) return UsageError("option '--jobs' needs a value: 1 to 16, or auto");
      const std::optional<int> count = FilesAtOnceFromText(*value);
      if (!count) return UsageError("invalid job count '" + *value + "': choose 1 to 16, or auto");
      options.choices.files_at_once = *count;
      continue;
    }
    if (option.name == "--existing") {
      const std::optional<std::string> value = take_value();
      if (!value) return UsageError("option '--existing' needs a value: replace, keep or skip");
      const std::optional<ExistingOutput> choice = ExistingOutputFromText(*value);
      if (!choice) {
        return UsageError("invalid choice '" + *value +
                          "' for '--existing': choose replace, keep or skip");
      }
      options.choices.existing_output = *choice;
      continue;
    }
    if (option.name == "--output") {
      const std::optional<std::string> value = take_value();
      // Refuses an empty folder in both forms, "--output=" and a separate empty argument. Whether
      // the folder exists is not checked here.
      if (!value || value->empty()) return UsageError("option '--output' needs a folder");
      options.output_folder = *value;
      continue;
    }
    // Unknown single-dash arguments end here too; for "-x=1" the message names only "-x".
    return UsageError("unknown option '" + option.name + "'");
  }
  if (options.files.empty()) return UsageError("no files to convert were given");
  // Set only now: until the whole line has been accepted, the action keeps its default,
  // UsageError.
  parsed.action = CliAction::Convert;
  return parsed;
}

std::string HelpText() {
  std::string text =
      "Usage: skellivar-cli [OPTION]... FILE...\n"
      "Convert video files into AVI files the Wii can play (Motion-JPEG video, PCM audio),\n"
      "in the order given, each into \"Converted-\" + its name + \".avi\" in the output folder.\n"
      "\n"
      "  --preset N       quality preset (default 0):\n";
  // Numbers and names come from the table that PresetFromText's range matches, so the list shows
  // exactly the presets accepted.
  for (int preset = 0; preset < kPresetCount; ++preset) {
    text += "                     " + std::to_string(preset) + "  " +
            kPresetNames[static_cast<std::size_t>(preset)] + "\n";
  }
  text +=
      "  --output FOLDER  where the converted files go (default: the folder the Skellivar\n"
      "                   window shows at start: the remembered folder, else your Videos folder)\n"
      "  --jobs N         run up to N encoders at once, 1 to 16, or auto (default: as many\n"
      "                   as this computer's processors keep busy); with more than one, a\n"
      "                   long film converts in pieces at once, each on an encoder of its own\n"
      "  --existing WHAT  when an output of that name already exists: replace (default: the\n"
      "                   new one replaces it once finished), keep (the new one is numbered\n"
      "                   \" (2)\"), or skip (the file is not converted)\n"
      "  --sound          play the completion sound when the batch is done\n"
      "  --power-off      power the computer off when the batch is done\n"
      "  -h, --help       show this help and exit\n"
      "  --version        show the version and exit\n"
      "  --               end of options: every argument after it is a file\n"
      "\n"
      "Ctrl+C stops the batch: every running file is ended and reads \"Stopped\"; no later\n"
      "file starts.\n"
      "\n"
      "Exit status: 0 every file converted (or skipped by --existing skip); 1 a file failed,\n"
      "was stopped or did not start; 2 a usage error, or no destination folder; 3 another\n"
      "copy of Skellivar is converting.\n";
  return text;
}

std::string VersionText() { return "skellivar-cli (Skellivar) 1.0\n"; }

}  // namespace skellivar
