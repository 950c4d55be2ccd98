/*
 * Builds argument lists for the encoder and the texts of the lists it joins from; it starts no
 * process and touches no file. A preset's template is split into arguments first and gets its
 * paths afterwards. The lists for parts, for picture alone and for sound alone are edits of that
 * result: options are cut out with their values, and the output format is swapped for the segment
 * muxer's. The edits rely on the template's order, with the output's options after the input and
 * the output path last. Nothing is shared between calls but constant tables.
 */
#include "engine/encoder_args.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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
  // The subtraction is unsigned, so `pos` must not lie past the end of `text`; FillPlaceholders
  // keeps it below the size.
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
      // A "%" that opens neither placeholder is copied like any other character.
      result += argument[pos++];
    }
  }
  return result;
}

// The template's arguments: split at blanks outside double quotes, the quotes dropped.
std::vector<std::string> SplitTemplate(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  // Tells an argument that is still empty from no argument at all: a quoted empty pair yields an
  // empty argument, while a run of blanks yields none.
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
  // The last argument has no blank after it to push it. An unclosed quote would make the rest of
  // the text, blanks included, part of this argument.
  if (in_argument) arguments.push_back(current);
  return arguments;
}

// The number following `option` among the arguments; 0 when there is none.
std::int64_t ValueAfter(const std::vector<std::string>& arguments, std::string_view option) {
  const auto found = std::find(arguments.begin(), arguments.end(), option);
  // The value has to start with a number, since std::stoll throws on other text.
  return found == arguments.end() || found + 1 == arguments.end() ? 0 : std::stoll(*(found + 1));
}

// The arguments without each `option` given and the value after it.
std::vector<std::string> WithoutOptions(std::vector<std::string> arguments,
                                        const std::vector<std::vector<std::string>>& options) {
  for (const std::vector<std::string>& option : options) {
    // Option and value must stand side by side to match, and only the first match goes. That is
    // how one of the template's two "-map" options can be removed by its value while the other
    // stays.
    auto found = std::search(arguments.begin(), arguments.end(), option.begin(), option.end());
    if (found != arguments.end())
      arguments.erase(found, found + static_cast<std::ptrdiff_t>(option.size()));
  }
  return arguments;
}

// Each option with the value after it, or only the option where none is given.
std::vector<std::vector<std::string>> OptionsWithValues(const std::vector<std::string>& arguments,
                                                        const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> options;
  for (const std::string& name : names) {
    const auto found = std::find(arguments.begin(), arguments.end(), name);
    // Presets differ in their options: the third sizes the picture with "-s" where the others use
    // "-vf", so callers name both and the missing one is skipped.
    if (found == arguments.end()) continue;
    if (found + 1 == arguments.end()) {
      options.push_back({name});
    } else {
      options.push_back({name, *(found + 1)});
    }
  }
  return options;
}

// How a time between two microseconds is written.
enum class Rounding { kNearest, kUp, kDown };

// The seconds of `frames` output frames, to the microsecond the encoder counts in.
std::string SecondsOfFrames(int frames, Rounding rounding = Rounding::kNearest) {
  // Widened before multiplying, because a million times the frame count leaves the range of a
  // 32-bit int after 2147 frames.
  const long long scaled = static_cast<long long>(frames) * 1000000;
  const long long microseconds =
      rounding == Rounding::kUp ? (scaled + kOutputFramesPerSecond - 1) / kOutputFramesPerSecond
      : rounding == Rounding::kDown
          ? scaled / kOutputFramesPerSecond
          : (scaled + kOutputFramesPerSecond / 2) / kOutputFramesPerSecond;
  std::string text = std::to_string(microseconds / 1000000) + ".";
  const std::string fraction = std::to_string(microseconds % 1000000);
  // Pads the fraction to six digits. At 24 frames a second, 25 frames are 1041667 microseconds to
  // the nearest: the remainder 41667 has five digits and becomes "1.041667", where without the
  // zero it would read as 1.41667.
  return text + std::string(6 - fraction.size(), '0') + fraction;
}

// A file line of a concat list, the name quoted as the concat demuxer reads it.
std::string ListFileLine(const std::string& file) {
  std::string quoted;
  for (char c : file) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped quote
      // written and the quoting opened again: it's.avi becomes 'it'\''s.avi'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return "file '" + quoted + "'\n";
}

// Puts `replacement` in place of the output format's "-f <format>".
void ReplaceFormat(std::vector<std::string>& arguments,
                   const std::vector<std::string>& replacement) {
  const auto format = std::find(arguments.begin(), arguments.end(), "-f");
  if (format == arguments.end() || format + 1 == arguments.end()) return;
  // The erase invalidates `format`, so the insertion goes by the iterator it returns, and the
  // replacement lands where the old format stood, ahead of the output path.
  const auto at = arguments.erase(format, format + 2);
  arguments.insert(at, replacement.begin(), replacement.end());
}

}  // namespace

std::vector<std::string> EncoderArgumentList(int preset, const std::string& source,
                                             const std::string& dest) {
  std::vector<std::string> arguments = SplitTemplate(TemplateOf(preset));
  // Paths go in only after the split, so blanks and quotes in them cannot break an argument in
  // two.
  for (std::string& argument : arguments) argument = FillPlaceholders(argument, source, dest);
  return arguments;
}

// The sound is reckoned from sample rate, channels and 16 bits, not from "-b:a", which does not
// set the size of PCM. For preset 0 that is 10300000 + 48000 * 2 * 16 = 11836000 bits, or 1479500
// bytes a second.
std::int64_t NominalBytesPerSecond(int preset) {
  const std::vector<std::string> arguments = SplitTemplate(TemplateOf(preset));
  const std::int64_t video_bits = ValueAfter(arguments, "-b:v");
  const std::int64_t sound_bits = ValueAfter(arguments, "-ar") * ValueAfter(arguments, "-ac") * 16;
  return (video_bits + sound_bits) / 8;
}

int PartSeconds(int preset) {
  // Multiplied before dividing, in 64 bits, as the file size times nine does not fit in 32. Preset
  // 0 gets 3865470565 / 1479500 = 2612 seconds.
  return static_cast<int>(kLargestCardFile * 9 / 10 / NominalBytesPerSecond(preset));
}

int WorstCasePartSeconds(int preset) {
  // The second taken off leaves room for the frame by which a part may overrun. Preset 0 gets 428
  // - 1 = 427 seconds.
  return static_cast<int>(kLargestCardFile / kMostBytesPerSecond[PresetSlot(preset)]) - 1;
}

int EvenPartSeconds(int duration_seconds, int longest_part_seconds) {
  // An unknown duration of 0 ends here too, with the longest length unchanged, and so does a
  // longest length of 0, which must not reach the division below.
  if (duration_seconds <= longest_part_seconds || longest_part_seconds <= 0) {
    return longest_part_seconds;
  }
  // Rounded up to whole parts: 2640 seconds with a longest part of 2612 make 2 parts of 2640 / 2 +
  // 1 = 1321 seconds. The cap matters when the even share is already the longest: 5224 seconds
  // would give 2613 and stay at 2612.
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
  // "-f avi" has become "-f segment", so the AVI format moves to "-segment_format". These options
  // must come before the output path, since the encoder applies options to the output named after
  // them.
  arguments.insert(format + 2,
                   {"-segment_format", "avi", "-segment_time", std::to_string(part_seconds),
                    "-reset_timestamps", "1", "-segment_start_number", "1"});
  return arguments;
}

std::vector<std::string> ChunkEncoderArgumentList(int preset, const std::string& source,
                                                  const ChunkRange& chunk,
                                                  const std::string& chunk_pattern) {
  std::vector<std::string> arguments = EncoderArgumentList(preset, source, chunk_pattern);
  // The values are read from the preset's own list, because the sample rate, for one, differs
  // between presets and a pair with another value would not be removed.
  arguments = WithoutOptions(
      arguments, OptionsWithValues(arguments, {"-acodec", "-b:a", "-ar", "-ac", "-af"}));
  arguments = WithoutOptions(arguments, {{"-map", "0:a:0"}});
  // With first frame 2400 and a preroll of 48 the seek goes to frame 2352, which is 98.000000
  // seconds at 24 frames a second.
  const int seek_frames = chunk.first_frame - chunk.preroll_frames;
  if (seek_frames > 0) {
    // Placed before "-i", "-ss" seeks in the source; after it, the encoder would decode from the
    // start and throw the earlier frames away.
    const auto input = std::find(arguments.begin(), arguments.end(), "-i");
    arguments.insert(input, {"-ss", SecondsOfFrames(seek_frames)});
  }
  std::vector<std::string> output = {"-an"};
  // The limit counts every frame written, so the preroll is added to the chunk's own. Without a
  // frame count the chunk runs to the end of the source.
  if (chunk.frames) {
    output.insert(output.end(),
                  {"-frames:v", std::to_string(chunk.preroll_frames + *chunk.frames)});
  }
  output.insert(output.end(), {"-f", "segment", "-segment_format", "avi"});
  // The muxer starts a new part at the frame numbered here: a preroll of 48 puts frames 0 to 47 in
  // part 0 and the rest in part 1. It cuts only at key frames, which every MJPEG frame is.
  if (chunk.preroll_frames > 0) {
    output.insert(output.end(), {"-segment_frames", std::to_string(chunk.preroll_frames),
                                 "-segment_start_number", "0"});
  } else {
    // One part, numbered as the chunk's own frames are when a preroll goes before them.
    output.insert(output.end(), {"-segment_time", "1000000000", "-segment_start_number", "1"});
  }
  output.insert(output.end(), {"-reset_timestamps", "1"});
  ReplaceFormat(arguments, output);
  return arguments;
}

std::vector<std::string> SoundEncoderArgumentList(int preset, const std::string& source,
                                                  const std::string& sound_file) {
  std::vector<std::string> arguments = EncoderArgumentList(preset, source, sound_file);
  // Names are compared whole, so removing "-r" leaves "-ar" alone.
  arguments = WithoutOptions(arguments,
                             OptionsWithValues(arguments, {"-vcodec", "-r", "-b:v", "-vf", "-s"}));
  arguments = WithoutOptions(arguments, {{"-map", "0:V:0"}});
  // Keeps "-f" and "avi" next to each other, the pair SoundPartsArgumentList looks for.
  ReplaceFormat(arguments, {"-vn", "-f", "avi"});
  return arguments;
}

std::string ChunkListText(const std::vector<std::string>& chunk_files) {
  std::string text = "ffconcat version 1.0\n";
  for (const std::string& file : chunk_files) text += ListFileLine(file);
  return text;
}

std::vector<std::string> SoundPartsArgumentList(int preset, const std::string& source,
                                                const std::string& part_pattern, int part_seconds) {
  std::vector<std::string> arguments = SoundEncoderArgumentList(preset, source, part_pattern);
  const std::vector<std::string> avi = {"-f", "avi"};
  const auto format = std::search(arguments.begin(), arguments.end(), avi.begin(), avi.end());
  if (format == arguments.end()) return arguments;
  *(format + 1) = "segment";
  arguments.insert(format + 2,
                   {"-segment_format", "avi", "-segment_time", std::to_string(part_seconds),
                    "-reset_timestamps", "1", "-segment_start_number", "1"});
  return arguments;
}

std::vector<std::string> SoundWithPartsArgumentList(int preset, const std::string& source,
                                                    const std::string& sound_file,
                                                    const std::string& part_pattern,
                                                    int part_seconds) {
  std::vector<std::string> arguments =
      SoundPartsArgumentList(preset, source, part_pattern, part_seconds);
  // The whole file is a second output of the same run: its options are those after the input.
  const std::vector<std::string> whole = SoundEncoderArgumentList(preset, source, sound_file);
  // The input and the options before it are already in the parts' list. Only what follows the
  // source's path is appended, so the source is read once for both outputs.
  const auto input = std::find(whole.begin(), whole.end(), "-i");
  if (input == whole.end() || input + 1 == whole.end()) return whole;
  arguments.insert(arguments.end(), input + 2, whole.end());
  return arguments;
}

std::string PartListText(const std::vector<ChunkRange>& chunks,
                         const std::vector<std::string>& chunk_files, int first_frame,
                         std::optional<int> frames) {
  std::string text = "ffconcat version 1.0\n";
  // Chunks are taken in the order given, and any without a file name of its own are left out.
  for (std::size_t i = 0; i < chunks.size() && i < chunk_files.size(); ++i) {
    const ChunkRange& chunk = chunks[i];
    // True when the part needs no outpoint in this chunk, because the part is open-ended or the
    // chunk is over by the part's end. Take chunks of 2400 frames from 0 and 2400, and a part of
    // 1000 frames from 2000: the first chunk gets only an inpoint, 2000 frames in, and the second
    // only an outpoint, 3000 - 2400 = 600 frames in.
    const bool chunk_ends_first =
        !frames || (chunk.frames && chunk.first_frame + *chunk.frames <= first_frame + *frames);
    // Ends are exclusive, so a chunk that ends on the part's first frame, or starts on the frame
    // after its last, adds nothing.
    const bool before_part = chunk.frames && chunk.first_frame + *chunk.frames <= first_frame;
    const bool after_part = frames && chunk.first_frame >= first_frame + *frames;
    if (before_part || after_part) continue;
    text += ListFileLine(chunk_files[i]);
    // Cut between two frames' times, so that the frame at the cut is the one meant whichever
    // way the microseconds round.
    if (first_frame > chunk.first_frame) {
      text += "inpoint " + SecondsOfFrames(first_frame - chunk.first_frame, Rounding::kUp) + "\n";
    }
    // Both points count from the chunk's own start, as its file's timestamps begin at zero.
    if (!chunk_ends_first) {
      text += "outpoint " +
              SecondsOfFrames(first_frame + *frames - chunk.first_frame, Rounding::kDown) + "\n";
    }
  }
  return text;
}

std::vector<std::string> JoinPartArgumentList(const std::string& part_list,
                                              const std::string& sound_part,
                                              const std::string& part_file) {
  // "-safe 0" lets the concat demuxer take file names it would otherwise refuse. The picture comes
  // from input 0, the list, and the sound from input 1, and "-c copy" passes both on without
  // encoding them again.
  return {"-y",   "-f",    "concat", "-safe", "0",  "-i",   part_list, "-i",  sound_part,
          "-map", "0:v:0", "-map",   "1:a:0", "-c", "copy", "-f",      "avi", part_file};
}

std::vector<std::string> JoinArgumentList(const std::string& chunk_list,
                                          const std::string& sound_file,
                                          const std::string& part_pattern, int part_seconds) {
  // The segment options match those of PartedEncoderArgumentList, so the parts are numbered from 1
  // and start at time zero here as well.
  return {"-y",
          "-f",
          "concat",
          "-safe",
          "0",
          "-i",
          chunk_list,
          "-i",
          sound_file,
          "-map",
          "0:v:0",
          "-map",
          "1:a:0",
          "-c",
          "copy",
          "-f",
          "segment",
          "-segment_format",
          "avi",
          "-segment_time",
          std::to_string(part_seconds),
          "-reset_timestamps",
          "1",
          "-segment_start_number",
          "1",
          part_pattern};
}

}  // namespace skellivar
