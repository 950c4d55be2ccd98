#include "engine/log_reading.h"

#include <charconv>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kInputHeader = "Input #";
constexpr std::string_view kOutputHeader = "Output #";
constexpr std::string_view kInputNameStart = ", from '";
constexpr std::string_view kOutputNameStart = ", to '";
constexpr std::string_view kNameEnd = "':";
constexpr std::string_view kSegmentMuxer = "[segment @ ";
constexpr std::string_view kOpeningStart = "] Opening '";
constexpr std::string_view kOpeningEnd = "' for writing";
constexpr std::string_view kDurationLineStart = "  Duration:";
constexpr std::string_view kDurationStart = "Duration: ";
constexpr std::string_view kDurationEnd = ", ";
constexpr std::string_view kFirstInputStream = "Stream #0:";
constexpr std::string_view kStreamWarning = "Could not find codec parameters for stream ";
constexpr std::string_view kAttachedPicture = "(attached pic)";
constexpr std::string_view kReportTimeStart = "time=";
constexpr std::string_view kReportTimeEnd = " bitrate=";

struct LogLine {
  std::string_view text;
  bool complete = false;
  // A header or opening line whose echoed name has no end in the log yet: a break in the name
  // ended it for now.
  bool name_unended = false;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// A header or a part's opening line echoes a name that may itself hold line breaks: such a line
// runs on to the first end of the name that a line break follows. Returns where that end lies,
// npos when its end has not been written yet, or nullopt when the line echoes no name.
std::optional<std::size_t> EchoingLineEnd(std::string_view log, std::size_t line_start,
                                          std::size_t first_break) {
  const std::string_view line = log.substr(line_start, first_break - line_start);
  std::string_view name_start;
  std::string_view name_end = kNameEnd;
  if (StartsWith(line, kInputHeader)) {
    name_start = kInputNameStart;
  } else if (StartsWith(line, kOutputHeader)) {
    name_start = kOutputNameStart;
  } else if (StartsWith(line, kSegmentMuxer)) {
    name_start = kOpeningStart;
    name_end = kOpeningEnd;
  } else {
    return std::nullopt;
  }
  const std::size_t from = line.find(name_start);
  if (from == std::string_view::npos) return std::nullopt;
  for (std::size_t at = log.find(name_end, line_start + from + name_start.size());
       at != std::string_view::npos; at = log.find(name_end, at + 1)) {
    const std::size_t after = at + name_end.size();
    if (after < log.size() && IsLineBreak(log[after])) return after;
  }
  return std::string_view::npos;
}

// CR LF, a lone CR and a lone LF each end a line, as the progress reports need; a line that
// echoes a name ends only after the name (EchoingLineEnd).
std::vector<LogLine> SplitLines(std::string_view log) {
  std::vector<LogLine> lines;
  std::size_t pos = 0;
  while (pos < log.size()) {
    std::size_t end = log.find_first_of("\r\n", pos);
    bool name_unended = false;
    if (end != std::string_view::npos) {
      const std::optional<std::size_t> echo_end = EchoingLineEnd(log, pos, end);
      name_unended = echo_end == std::string_view::npos;
      if (echo_end && !name_unended) end = *echo_end;
    }
    if (end == std::string_view::npos) {
      lines.push_back({log.substr(pos), false});
      break;
    }
    lines.push_back({log.substr(pos, end - pos), true, name_unended});
    pos = end;
    if (pos < log.size() && log[pos] == '\r') ++pos;
    if (pos < log.size() && log[pos] == '\n') ++pos;
  }
  return lines;
}

// The digits at the start of `text`, or nullopt when it begins with none. Long runs are no
// stream number the encoder writes.
std::optional<int> LeadingNumber(std::string_view text) {
  int number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return number;
}

// "Input #0, mov, from '<name>':" gives <name>; a header still being written gives none.
std::string EchoedName(const LogLine& header) {
  if (!header.complete) return {};
  const bool input = StartsWith(header.text, kInputHeader);
  const std::string_view start = input ? kInputNameStart : kOutputNameStart;
  const std::size_t from = header.text.find(start);
  if (from == std::string_view::npos) return {};
  const std::string_view rest = header.text.substr(from + start.size());
  if (rest.size() < kNameEnd.size() || rest.substr(rest.size() - kNameEnd.size()) != kNameEnd) {
    return {};
  }
  return std::string(rest.substr(0, rest.size() - kNameEnd.size()));
}

// "[segment @ 0x…] Opening '<name>' for writing", as the segment muxer starts each part, gives
// <name>; any other line gives none.
std::string OpenedPartName(const LogLine& line) {
  if (!line.complete || !StartsWith(line.text, kSegmentMuxer)) return {};
  const std::size_t from = line.text.find(kOpeningStart);
  const std::string_view text = line.text;
  if (from == std::string_view::npos || text.size() < kOpeningEnd.size() ||
      text.substr(text.size() - kOpeningEnd.size()) != kOpeningEnd) {
    return {};
  }
  const std::size_t begin = from + kOpeningStart.size();
  if (begin > text.size() - kOpeningEnd.size()) return {};
  return std::string(text.substr(begin, text.size() - kOpeningEnd.size() - begin));
}

enum class StreamKind { Video, Cover, Audio, Other };

struct ListedStream {
  StreamKind kind = StreamKind::Other;
  std::string codec;
  std::string text;
};

// "Video: av1 (Main), yuv420p…" gives "av1": the type's first word.
std::string CodecOfType(std::string_view type) {
  const std::size_t start = type.find(": ");
  if (start == std::string_view::npos) return {};
  const std::string_view rest = type.substr(start + 2);
  return std::string(rest.substr(0, rest.find_first_of(" ,")));
}

// The streams of the first input by number, from its description's stream lines.
class StreamList {
 public:
  void Add(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos || !StartsWith(line.substr(at), kFirstInputStream)) return;
    const std::string_view after = line.substr(at + kFirstInputStream.size());
    const std::optional<int> number = LeadingNumber(after);
    const std::size_t colon = after.find(": ");
    if (!number || colon == std::string_view::npos) return;
    const std::string_view type = after.substr(colon + 2);
    StreamKind kind = StreamKind::Other;
    if (StartsWith(type, "Video:")) {
      kind = type.find(kAttachedPicture) != std::string_view::npos ? StreamKind::Cover
                                                                   : StreamKind::Video;
    } else if (StartsWith(type, "Audio:")) {
      kind = StreamKind::Audio;
    }
    streams_.emplace(*number, ListedStream{kind, CodecOfType(type), std::string(type)});
  }

  // Taken by the conversion: the first video stream that is no cover, and the first audio stream.
  bool Takes(int number) const {
    const auto found = streams_.find(number);
    if (found == streams_.end()) return false;
    const StreamKind kind = found->second.kind;
    return (kind == StreamKind::Video || kind == StreamKind::Audio) && Taken(kind).number == number;
  }

  TakenStream Taken(StreamKind kind) const {
    for (const auto& [number, stream] : streams_) {
      if (stream.kind == kind) return {number, stream.codec, stream.text};
    }
    return {};
  }

 private:
  std::map<int, ListedStream> streams_;
};

// The log split into what the encoder describes and what it says itself.
struct ReadLog {
  std::optional<std::string> duration;
  std::vector<std::string_view> messages;
  std::vector<std::string> names;
  StreamList streams;
  std::string description;
  bool describes_input = false;
};

// The first input's header without the name it echoes after ", from".
std::string HeaderWithoutName(std::string_view header) {
  constexpr std::string_view kFrom = ", from ";
  const std::size_t from = header.find(kFrom);
  return std::string(header.substr(0, from == std::string_view::npos ? 0 : from + kFrom.size()));
}

bool IsStreamLine(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  return at != std::string_view::npos && StartsWith(line.substr(at), kFirstInputStream);
}

enum class Block { None, Input, Output };

ReadLog Read(std::string_view log) {
  ReadLog read;
  Block block = Block::None;
  bool first_input = false;
  for (const LogLine& line : SplitLines(log)) {
    const std::string_view text = line.text;
    if (text.empty()) continue;
    if (StartsWith(text, kInputHeader) || StartsWith(text, kOutputHeader)) {
      block = StartsWith(text, kInputHeader) ? Block::Input : Block::Output;
      first_input = StartsWith(text, "Input #0,");
      if (block == Block::Input) read.describes_input = true;
      if (first_input) read.description = HeaderWithoutName(text) + "\n";
      std::string name = EchoedName(line);
      if (!name.empty()) read.names.push_back(std::move(name));
      continue;
    }
    if (std::string name = OpenedPartName(line); !name.empty()) {
      read.names.push_back(std::move(name));
      continue;
    }
    if (block != Block::Output && line.complete && !read.duration &&
        StartsWith(text, kDurationLineStart)) {
      read.duration = TextBetween(text, kDurationStart, kDurationEnd);
      read.describes_input = true;
    }
    if (text[0] == ' ' && block != Block::None) {
      if (block == Block::Input && first_input && IsStreamLine(text)) {
        read.streams.Add(text);
        read.description += std::string(text) + "\n";
      }
      continue;
    }
    if (text[0] != ' ' && text[0] != '[') block = Block::None;
    read.messages.push_back(text);
  }
  return read;
}

std::string CutNames(std::string_view message, const std::vector<std::string>& names) {
  std::string text(message);
  // Until the name no longer occurs: cutting one may join the text around it into another.
  for (const std::string& name : names) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.erase(at, name.size());
    }
  }
  return text;
}

// The stream a codec-parameters warning names, or nullopt for any other message.
std::optional<int> WarnedStream(std::string_view message) {
  const std::size_t at = message.find(kStreamWarning);
  if (at == std::string_view::npos) return std::nullopt;
  return LeadingNumber(message.substr(at + kStreamWarning.size()));
}

std::vector<std::string> MessagesOf(const ReadLog& read) {
  std::vector<std::string> messages;
  messages.reserve(read.messages.size());
  for (std::string_view line : read.messages) {
    std::string message = CutNames(line, read.names);
    const std::optional<int> stream = WarnedStream(message);
    if (stream && read.describes_input && !read.streams.Takes(*stream)) continue;
    messages.push_back(std::move(message));
  }
  return messages;
}

}  // namespace

std::optional<std::string> InputDurationText(std::string_view log) { return Read(log).duration; }

std::string_view SettledLog(std::string_view log) {
  const std::size_t last_break = log.find_last_of("\r\n");
  const std::string_view complete =
      last_break == std::string_view::npos ? std::string_view() : log.substr(0, last_break + 1);
  for (const LogLine& line : SplitLines(complete)) {
    if (line.name_unended) {
      return SettledLog(
          complete.substr(0, static_cast<std::size_t>(line.text.data() - complete.data())));
    }
  }
  if (Read(complete).describes_input) return complete;
  const std::size_t warning = complete.find(kStreamWarning);
  if (warning == std::string_view::npos) return complete;
  const std::size_t line_start = complete.find_last_of("\r\n", warning);
  return complete.substr(0, line_start == std::string_view::npos ? 0 : line_start + 1);
}

namespace {

// The number that the digits of `text` make, or nullopt when it is empty or holds anything else.
std::optional<std::int64_t> DigitsValue(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> ClockMilliseconds(std::string_view clock) {
  const std::size_t first = clock.find(':');
  const std::size_t second = first == std::string_view::npos ? first : clock.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view seconds_text = clock.substr(second + 1);
  std::string_view fraction;
  if (const std::size_t dot = seconds_text.find('.'); dot != std::string_view::npos) {
    fraction = seconds_text.substr(dot + 1);
    seconds_text = seconds_text.substr(0, dot);
    if (fraction.empty()) return std::nullopt;
  }
  const std::optional<std::int64_t> hours = DigitsValue(clock.substr(0, first));
  const std::optional<std::int64_t> minutes =
      DigitsValue(clock.substr(first + 1, second - first - 1));
  const std::optional<std::int64_t> seconds = DigitsValue(seconds_text);
  // Only the first three digits of the fraction count: the rest is below a millisecond.
  const std::optional<std::int64_t> fraction_digits =
      fraction.empty() ? std::optional<std::int64_t>(0) : DigitsValue(fraction);
  if (!hours || !minutes || !seconds || !fraction_digits) return std::nullopt;
  std::int64_t milliseconds = 0;
  for (std::size_t digit = 0; digit < 3; ++digit) {
    milliseconds = milliseconds * 10 + (digit < fraction.size() ? fraction[digit] - '0' : 0);
  }
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + milliseconds;
}

std::optional<std::int64_t> FurthestReportTime(const std::vector<std::string>& messages) {
  std::optional<std::int64_t> furthest;
  for (const std::string& message : messages) {
    const std::optional<std::int64_t> time =
        ClockMilliseconds(TextBetween(message, kReportTimeStart, kReportTimeEnd));
    if (time && (!furthest || *time > *furthest)) furthest = time;
  }
  return furthest;
}

std::optional<int> LastReportedFrames(const std::vector<std::string>& messages) {
  constexpr std::string_view kFrameStart = "frame=";
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    if (!message->starts_with(kFrameStart)) continue;
    std::size_t at = kFrameStart.size();
    while (at < message->size() && (*message)[at] == ' ') ++at;
    int frames = 0;
    const char* begin = message->data() + at;
    const char* end = message->data() + message->size();
    const auto [stop, error] = std::from_chars(begin, end, frames);
    if (error == std::errc() && stop != begin) return frames;
  }
  return std::nullopt;
}

std::vector<std::string> EncoderMessages(std::string_view log) { return MessagesOf(Read(log)); }

EncoderLogReading ReadEncoderLog(std::string_view log) {
  const ReadLog read = Read(log);
  return EncoderLogReading{read.duration, MessagesOf(read), read.streams.Taken(StreamKind::Video),
                           read.streams.Taken(StreamKind::Audio), read.description};
}

std::string_view WithoutBanner(std::string_view log) {
  if (!StartsWith(log, "ffmpeg version ")) return log;
  std::size_t at = 0;
  do {
    const std::size_t end = log.find('\n', at);
    if (end == std::string_view::npos) return {};
    at = end + 1;
  } while (StartsWith(log.substr(at), "  "));
  return log.substr(at);
}

}  // namespace skellivar
