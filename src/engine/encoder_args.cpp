#include "engine/encoder_args.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kSourcePlaceholder = "%SOURCE%";
constexpr std::string_view kDestPlaceholder = "%DEST%";

// The sound keeps to the picture from its start: "-af aresample=async=1:first_pts=0" is what
// FFmpeg 5.1 made of the older "-async 1" (same output, byte for byte), and FFmpeg 7 no longer
// knows "-async" at all.
constexpr std::array<std::string_view, kPresetCount> kPresetTemplates = {
    "-y -strict experimental -i \"%SOURCE%\" -map 0:V:0 -map 0:a:0 -ss 0.00 -vcodec mjpeg "
    "-r 24.000000 -b:v 10300000 -vf scale=640:480,pad=848:480:104:0:black -acodec pcm_s16le "
    "-b:a 320000 -ar 48000 -ac 2 -f avi -af aresample=async=1:first_pts=0 -threads 0 \"%DEST%\"",
    "-y -strict experimental -i \"%SOURCE%\" -map 0:V:0 -map 0:a:0 -ss 0.00 -vcodec mjpeg "
    "-r 24.000000 -b:v 8388608 -vf scale=640:480,pad=720:480:40:0:black -acodec pcm_s16le "
    "-b:a 128000 -ar 48000 -ac 2 -f avi -af aresample=async=1:first_pts=0 -threads 0 \"%DEST%\"",
    "-y -strict experimental -i \"%SOURCE%\" -map 0:V:0 -map 0:a:0 -ss 0.00 -vcodec mjpeg "
    "-r 24.000000 -s 640x480 -b:v 5100000 -acodec pcm_s16le -b:a 128000 -ar 44100 -ac 2 "
    "-f avi -af aresample=async=1:first_pts=0 -threads 0 \"%DEST%\"",
};

// The selector offers only the three presets; anything else falls back to the first rather
// than reading past the tables.
std::size_t PresetSlot(int preset) {
  return preset < 0 || preset >= kPresetCount ? 0 : static_cast<std::size_t>(preset);
}

std::string_view TemplateOf(int preset) { return kPresetTemplates[PresetSlot(preset)]; }

bool StartsWithIgnoringAsciiCase(std::string_view text, std::size_t pos, std::string_view prefix) {
  return text.size() - pos >= prefix.size() &&
         EqualIgnoringAsciiCase(text.substr(pos, prefix.size()), prefix);
}

// Both placeholders in one pass over the template's own text: a path is never searched again,
// so a file named "%DEST%.mp4" keeps its name.
std::string FillPlaceholders(std::string_view argument, std::string_view source,
                             std::string_view dest) {
  std::string result;
  std::size_t pos = 0;
  while (pos < argument.size()) {
    if (StartsWithIgnoringAsciiCase(argument, pos, kSourcePlaceholder)) {
      result += source;
      pos += kSourcePlaceholder.size();
    } else if (StartsWithIgnoringAsciiCase(argument, pos, kDestPlaceholder)) {
      result += dest;
      pos += kDestPlaceholder.size();
    } else {
      result += argument[pos++];
    }
  }
  return result;
}

// The template's arguments: split at blanks outside double quotes, the quotes dropped.
std::vector<std::string> SplitTemplate(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_argument = true;
    } else if (c == ' ' && !quoted) {
      if (in_argument) arguments.push_back(current);
      current.clear();
      in_argument = false;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) arguments.push_back(current);
  return arguments;
}

// The number following `option` among the arguments; 0 when there is none.
std::int64_t ValueAfter(const std::vector<std::string>& arguments, std::string_view option) {
  const auto found = std::find(arguments.begin(), arguments.end(), option);
  return found == arguments.end() || found + 1 == arguments.end() ? 0 : std::stoll(*(found + 1));
}

}  // namespace

std::vector<std::string> EncoderArgumentList(int preset, const std::string& source,
                                             const std::string& dest) {
  std::vector<std::string> arguments = SplitTemplate(TemplateOf(preset));
  for (std::string& argument : arguments) argument = FillPlaceholders(argument, source, dest);
  return arguments;
}

std::int64_t NominalBytesPerSecond(int preset) {
  const std::vector<std::string> arguments = SplitTemplate(TemplateOf(preset));
  const std::int64_t video_bits = ValueAfter(arguments, "-b:v");
  const std::int64_t sound_bits = ValueAfter(arguments, "-ar") * ValueAfter(arguments, "-ac") * 16;
  return (video_bits + sound_bits) / 8;
}

int PartSeconds(int preset) {
  return static_cast<int>(kLargestCardFile * 9 / 10 / NominalBytesPerSecond(preset));
}

int WorstCasePartSeconds(int preset) {
  return static_cast<int>(kLargestCardFile / kMostBytesPerSecond[PresetSlot(preset)]) - 1;
}

int EvenPartSeconds(int duration_seconds, int longest_part_seconds) {
  if (duration_seconds <= longest_part_seconds || longest_part_seconds <= 0) {
    return longest_part_seconds;
  }
  const int parts = (duration_seconds + longest_part_seconds - 1) / longest_part_seconds;
  return std::min(duration_seconds / parts + 1, longest_part_seconds);
}

std::vector<std::string> PartedEncoderArgumentList(int preset, const std::string& source,
                                                   const std::string& part_pattern,
                                                   int part_seconds) {
  std::vector<std::string> arguments = EncoderArgumentList(preset, source, part_pattern);
  const auto format = std::find(arguments.begin(), arguments.end(), "-f");
  if (format == arguments.end() || format + 1 == arguments.end()) return arguments;
  *(format + 1) = "segment";
  arguments.insert(format + 2,
                   {"-segment_format", "avi", "-segment_time", std::to_string(part_seconds),
                    "-reset_timestamps", "1", "-segment_start_number", "1"});
  return arguments;
}

}  // namespace skellivar
