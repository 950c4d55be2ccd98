// Reading the encoder's log as the encoder means it: its input's duration and its own messages,
// apart from the text it only echoes from the files (their names, metadata and chapter titles).
//
// How the log is read:
// - Lines end at CR, at LF or at CR LF. The text after the last break is a line the encoder is
//   still writing: it is not complete. Empty lines play no part. A header, and a part's opening
//   line (below), run on past breaks in the name they echo, to the name's end ("':" and
//   "' for writing") that a break follows: a name with a line break in it is no line of the log.
// - A description is a line that begins "Input #" or "Output #" (the header, which echoes the
//   file's name: "Input #0, mov, from '<name>':") and the indented lines after it: the metadata
//   and chapter values, the duration and the stream list. It ends at the next line that begins
//   neither with a blank nor with "[" (a component's message, which another thread may write into
//   the middle of a description).
// - The input's duration line is the first complete line outside an output's description that is
//   indented by exactly two blanks and then begins "Duration:". Metadata and chapter values stand
//   deeper (four blanks and more, in both encoder builds), so a tag that holds "Duration: " is
//   never taken for it.
// - The encoder's own messages are all other lines outside the descriptions, the last one
//   included even while it is being written, with every name that a complete header echoed cut
//   out of them ("<name>: No such file or directory" keeps ": No such file or directory").
//   The names of the output's parts, which the segment muxer echoes as it opens each one
//   ("[segment @ 0x…] Opening '<name>' for writing"), are cut out the same way; those lines
//   themselves are no messages.
//   A name that no header echoed (an input that could not be opened, an output that could not be
//   created) cannot be told apart from the message; the run fails either way.
// - A warning "Could not find codec parameters for stream N" is no message of the conversion when
//   the log describes the input (a header "Input #0" or a duration line) and its stream list does
//   not show stream N as one the conversion takes: the first video stream that is not an
//   attached picture, and the first audio stream. A stream the list does not show yet (a look
//   while the encoder writes the list) is not taken either; the finished log decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skellivar {

// The text between "Duration: " and ", " on the input's duration line (empty when the line holds
// no such text), or nullopt while the log has no complete duration line.
std::optional<std::string> InputDurationText(std::string_view log);

// The encoder's own messages, in the order of the log.
std::vector<std::string> EncoderMessages(std::string_view log);

// A stream the conversion takes, as the input's description shows it; no number when the
// description shows none of its kind.
struct TakenStream {
  std::optional<int> number;
  std::string codec;  // the codec's name on its stream line: "Video: av1 (Main), …" gives "av1"
  std::string text;   // its stream line from "Video:" or "Audio:" on
};

// Both at once, from one reading of the log, with the streams the conversion takes.
struct EncoderLogReading {
  std::optional<std::string> duration;  // as InputDurationText gives it
  std::vector<std::string> messages;    // as EncoderMessages gives them
  TakenStream video;                    // the first video stream that is no attached picture
  TakenStream sound;                    // the first audio stream
  // The first input's description as far as the encoder's own words go: its header up to the
  // echoed name ("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from ") and its stream lines, one a line.
  std::string description;
};
EncoderLogReading ReadEncoderLog(std::string_view log);

// How far the encoder got, in milliseconds of media time: the furthest time its progress reports
// among `messages` tell (the clock between "time=" and " bitrate="), or nullopt when none tells
// one. The furthest, not the last: FFmpeg 7's closing report may give the time of a stream that
// ended early.
std::optional<std::int64_t> FurthestReportTime(const std::vector<std::string>& messages);

// The frames the encoder's last progress report among `messages` counts ("frame=  240 fps=…"),
// or nullopt when none does: how many frames it wrote in all, once it has ended.
std::optional<int> LastReportedFrames(const std::vector<std::string>& messages);

// The milliseconds of a clock text as the encoder writes it, "hh:mm:ss" with an optional fraction
// after a "." whatever the user's decimal separator; nullopt for any other text ("N/A", a
// negative time, a report cut short).
std::optional<std::int64_t> ClockMilliseconds(std::string_view clock);

// The log without the encoder's opening banner: its "ffmpeg version" line and the indented lines
// after it (its build, its configuration, its libraries' versions), which tell a user nothing of
// the conversion. A log that opens otherwise is returned whole.
std::string_view WithoutBanner(std::string_view log);

// The part of a log that the encoder is still writing that reads as the finished log will: its
// complete lines up to a header or opening line whose name has not ended yet, and, while they
// do not describe the input yet, only those before the first
// codec-parameters warning, which the description that follows it may show to be of no matter.
// A reading of it finds a duration or a failure only where the finished log finds the same.
std::string_view SettledLog(std::string_view log);

}  // namespace skellivar
